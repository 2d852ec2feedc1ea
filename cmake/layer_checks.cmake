# Tests that the layers hold: probe files compiled with exactly the include folders a module's own
# files get. A probe of a header the module may not use must fail to find it; a probe of a header
# it may use must compile (so the probes themselves are known to work).
#
#   bh_layer_probe(NAME MODULE HEADER FAILS|BUILDS)
function(bh_layer_probe name module header expect)
  set(src ${CMAKE_BINARY_DIR}/layer_probes/${name}.cpp)
  file(WRITE ${src} "// Probe: may ${module}/ include ${header}?\n#include ${header}\n")
  set(dirs "$<FILTER:$<TARGET_PROPERTY:bh_${module},INCLUDE_DIRECTORIES>,EXCLUDE,^/usr/include$>")
  add_test(NAME LayerProbe.${name}
           COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only "-I$<JOIN:${dirs},;-I>" ${src}
           COMMAND_EXPAND_LISTS)
  if(expect STREQUAL "FAILS")
    string(REGEX REPLACE "[<>\"]" "" bare "${header}")
    string(REPLACE "." "\\." bare "${bare}")
    # GCC: "x.h: No such file or directory"; clang: "'x.h' file not found".
    set_tests_properties(LayerProbe.${name} PROPERTIES PASS_REGULAR_EXPRESSION "${bare}(: No such file|' file not found)")
  endif()
endfunction()

bh_layer_probe(PlayerSeesCombatAndItsServices player "\"combat/gun.h\"" BUILDS)
bh_layer_probe(PlayerSeesTheGui player "\"platform/gui/gui.h\"" BUILDS)
bh_layer_probe(PlayerCannotIncludeBullet player "<btBulletDynamicsCommon.h>" FAILS)
bh_layer_probe(PlayerCannotIncludeTheTroops player "\"troops/ai.h\"" FAILS)
bh_layer_probe(PlayerCannotIncludeAPhysicsBackend player "\"platform/physics/bullet/bullet_world.h\"" FAILS)
bh_layer_probe(CombatCannotIncludeThePlayer combat "\"player/player_controller.h\"" FAILS)
bh_layer_probe(TroopsCannotIncludeSdl troops "<SDL.h>" FAILS)
bh_layer_probe(CoreCannotIncludeScenes core "\"platform/scene/scene_manager.h\"" FAILS)
bh_layer_probe(InputCannotIncludeTheGui input "\"platform/gui/gui.h\"" FAILS)
bh_layer_probe(ServicesCannotIncludeTheGame render "\"combat/gun.h\"" FAILS)

# Library headers that sit in the compiler's own include folder (nlohmann, SQLite, OpenAL, GL,
# EGL, ...) cannot be kept out by include folders: a scan checks that no file outside a backend
# folder includes one (the engine layer's services may use nlohmann's JSON; game code may not).
add_test(NAME LayerProbe.LibraryHeadersOnlyInBackends
         COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR}/src -P ${CMAKE_SOURCE_DIR}/cmake/check_library_includes.cmake)
