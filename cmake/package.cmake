# Installing and packaging the game: `cmake --install BUILD --prefix PREFIX` puts the executable
# in PREFIX/bin, its content in PREFIX/share/bridgehead/content (where the executable looks for
# it) and the licence files in PREFIX/share/doc/bridgehead; `cpack` (scripts/package.sh) makes a
# Debian package of the same tree.
include(GNUInstallDirs)
install(TARGETS bridgehead RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/content/ DESTINATION ${CMAKE_INSTALL_DATADIR}/bridgehead/content
        PATTERN "*.py" EXCLUDE PATTERN "__pycache__" EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/NOTICE ${CMAKE_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME bridgehead)
set(CPACK_PACKAGE_VENDOR "the bridgehead developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "First-person Second World War action game")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "bridgehead developers <bridgehead@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A touch-screen shooter and the engine it runs on. It plays in a window (the mouse is the first touch) or headless.")
# The shared libraries the executable links give most dependencies; the GL drivers are loaded
# at run time (a window's context, or the offscreen software rasteriser of screenshots).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libegl-mesa0, libgl1-mesa-dri")
include(CPack)

# The installed game runs from its own prefix, with nothing of the build tree around it.
add_test(NAME InstalledGameRunsHeadless
         COMMAND sh ${CMAKE_SOURCE_DIR}/tests/package/install_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(InstalledGameRunsHeadless PROPERTIES TIMEOUT 120)

# The Debian package: made from this build, unpacked, and its game run headless. No install on
# the machine itself (that needs root and changes the system); scripts/package.sh makes the same
# package for installing.
add_test(NAME DebianPackageUnpacksAndRuns
         COMMAND sh ${CMAKE_SOURCE_DIR}/tests/package/deb_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(DebianPackageUnpacksAndRuns PROPERTIES TIMEOUT 180)
