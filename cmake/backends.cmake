# The libraries behind the engine layer's backends. Only the backend folders include their
# headers (platform/physics/bullet, platform/navigation/recast, platform/render/gl,
# platform/render/stb, platform/gui/stb, platform/audio/openal, platform/app/sdl,
# platform/prefs/sqlite); src/CMakeLists.txt links each to its backend alone.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BH_BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(BH_STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(BH_OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(BH_SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(BH_EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(BH_GLES REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(BH_TINYGLTF REQUIRED IMPORTED_TARGET tinygltf)

find_path(BH_RECAST_INCLUDE Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
find_library(BH_RECAST_LIB Recast REQUIRED)
find_library(BH_DETOUR_LIB Detour REQUIRED)
find_library(BH_DETOUR_CROWD_LIB DetourCrowd REQUIRED)
add_library(bh_recast_libs INTERFACE)
target_include_directories(bh_recast_libs SYSTEM INTERFACE ${BH_RECAST_INCLUDE})
target_link_libraries(bh_recast_libs INTERFACE ${BH_DETOUR_CROWD_LIB} ${BH_DETOUR_LIB} ${BH_RECAST_LIB})
