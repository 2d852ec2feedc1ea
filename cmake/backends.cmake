# The libraries behind the engine layer's backends. Only the backend folders include their
# headers (platform/physics/bullet, platform/navigation/recast, platform/render/gl,
# platform/audio/openal, platform/app/sdl, platform/prefs/sqlite); everything links here.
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

target_include_directories(bh_objects SYSTEM PUBLIC ${BH_RECAST_INCLUDE})
target_link_libraries(bh_objects PUBLIC
  PkgConfig::BH_BULLET PkgConfig::BH_STB PkgConfig::BH_OPENAL PkgConfig::BH_SDL2
  PkgConfig::BH_EGL PkgConfig::BH_GLES PkgConfig::BH_TINYGLTF
  ${BH_DETOUR_CROWD_LIB} ${BH_DETOUR_LIB} ${BH_RECAST_LIB})
