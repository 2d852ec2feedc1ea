# The WebAssembly build (scripts/web.sh configures it with emcmake): the libraries come from the
# cache folder that scripts/web.sh fills from Debian's source packages (BH_WEB_PREFIX), the
# header-only ones from their Debian packages through a folder of links to just their headers,
# OpenAL, EGL and WebGL 2 from emscripten itself. Only the game is built: no tests, no benchmarks.
set(BH_WEB_PREFIX "" CACHE PATH "the libraries built for the web by scripts/web.sh")
set(web_inc ${BH_WEB_PREFIX}/include)

function(bh_web_lib name)
  cmake_parse_arguments(L "" "" "INCLUDES;LIBS;OPTIONS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  if(L_INCLUDES)
    set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${L_INCLUDES}")
    set_target_properties(${name} PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${L_INCLUDES}")
  endif()
  if(L_LIBS)
    set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${L_LIBS}")
  endif()
  if(L_OPTIONS)
    set_target_properties(${name} PROPERTIES INTERFACE_LINK_OPTIONS "${L_OPTIONS}")
  endif()
endfunction()

bh_web_lib(Threads::Threads)
bh_web_lib(nlohmann_json::nlohmann_json INCLUDES ${web_inc})
bh_web_lib(CLI11::CLI11 INCLUDES ${web_inc})
bh_web_lib(SQLite::SQLite3 INCLUDES ${web_inc} LIBS ${BH_WEB_PREFIX}/lib/libsqlite3.a)
bh_web_lib(PkgConfig::BH_BULLET INCLUDES ${web_inc}/bullet
           LIBS "${BH_WEB_PREFIX}/lib/libBulletDynamics.a;${BH_WEB_PREFIX}/lib/libBulletCollision.a;${BH_WEB_PREFIX}/lib/libLinearMath.a")
bh_web_lib(PkgConfig::BH_STB INCLUDES ${web_inc}/stb)
bh_web_lib(PkgConfig::BH_TINYGLTF INCLUDES ${web_inc} LIBS ${BH_WEB_PREFIX}/lib/libtinygltf.a)
bh_web_lib(PkgConfig::BH_OPENAL LIBS -lopenal)
bh_web_lib(PkgConfig::BH_EGL LIBS -lEGL)
bh_web_lib(PkgConfig::BH_GLES LIBS -lGL OPTIONS "-sMAX_WEBGL_VERSION=2;-sMIN_WEBGL_VERSION=2")
# Recast/Detour, when its source package could be built; else the straight-line stand-in of
# platform/navigation/straight (src/CMakeLists.txt).
if(EXISTS ${BH_WEB_PREFIX}/lib/libRecast.a)
  set(BH_WEB_RECAST ON)
  bh_web_lib(bh_recast_libs INCLUDES ${web_inc}/recastnavigation
             LIBS "${BH_WEB_PREFIX}/lib/libDetourCrowd.a;${BH_WEB_PREFIX}/lib/libDetour.a;${BH_WEB_PREFIX}/lib/libRecast.a")
else()
  set(BH_WEB_RECAST OFF)
  message(STATUS "web: no Recast/Detour in ${BH_WEB_PREFIX}: agents walk straight lines")
endif()

# The routines compile against std::experimental's coroutine types here.
add_compile_options(-Wno-deprecated-experimental-coroutine "SHELL:-include ${CMAKE_SOURCE_DIR}/cmake/web/compat.h")

include(${CMAKE_SOURCE_DIR}/cmake/modules.cmake)
add_subdirectory(src)
# clang 14's optimiser crashes on this file's routines at -O3.
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/troops/ai.cpp DIRECTORY ${CMAKE_SOURCE_DIR}/src PROPERTIES COMPILE_OPTIONS -O1)
# Emscripten leaves C++ exceptions uncatchable unless told: a refused command line (CLI11) or a
# data file that does not parse (nlohmann-json) would stop the page instead of giving the error
# line. The files that catch them, and the last-resort guard, catch here too; the rest of the game
# stays without exception support, which costs speed and size in the browser.
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/platform/data/data_file.cpp
                            ${CMAKE_SOURCE_DIR}/src/platform/cli/cli11/cli11_command_line.cpp
                            ${CMAKE_SOURCE_DIR}/src/main/guard.cpp
                            DIRECTORY ${CMAKE_SOURCE_DIR}/src PROPERTIES COMPILE_OPTIONS -fexceptions)

add_executable(bridgehead src/main/main.cpp)
bh_link_all_modules(bridgehead)
set_target_properties(bridgehead PROPERTIES SUFFIX ".js")
# The content folder becomes a package the loader fetches before main(); the preferences live in
# IndexedDB under /prefs (mounted by the page's pre-run script).
# The link packs the content and the pre-run script: a change to either links again.
file(GLOB_RECURSE BH_WEB_CONTENT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*)
set_target_properties(bridgehead PROPERTIES LINK_DEPENDS "${CMAKE_SOURCE_DIR}/scripts/web/pre.js;${BH_WEB_CONTENT}")
target_link_options(bridgehead PRIVATE
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/scripts/web/pre.js"
  -fexceptions -lidbfs.js -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sENVIRONMENT=web
  -sEXPORTED_RUNTIME_METHODS=callMain,ccall -sFORCE_FILESYSTEM=1)
