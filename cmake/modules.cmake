# One build target per module, so that the layers are kept by the compiler rather than by habit.
#
#   bh_module(NAME DIR FOLDER [DEPS module...] [LIBS target...] [EXCLUDE file...])
#   bh_backend(NAME OF SERVICE DIR FOLDER [DEPS module...] [LIBS target...])
#
# A module is the .cpp files of one folder of src/ (not its subfolders) as an OBJECT library
# `bh_NAME`, so that components registering themselves from static initialisers are always
# linked in. Its headers are seen by others only through a folder of the build tree that holds
# links to that folder's .h files alone: a file compiles against the headers of its own module
# and of the modules it names in DEPS (and theirs), and of nothing else. Includes stay written
# from src/ ("platform/core/engine.h", "troops/ai.h").
#
# LIBS are libraries the module's own files use; they are linked PRIVATE, so their headers stay
# out of reach of the modules above. A backend is the subfolder of a service that alone includes a
# library's headers: it sees its service's headers and its DEPS, and the service links it PRIVATE.
#
# A folder without sources yet gets an empty target (headers only, or nothing), so the lines of
# modules still to come can stand in src/CMakeLists.txt before their folders do. Every .cpp file
# of src/ must belong to a module: configuring fails naming any that does not.

set(BH_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/bh_include)
set_property(GLOBAL PROPERTY BH_MODULES "")
set_property(GLOBAL PROPERTY BH_MODULE_SOURCES "")
set_property(GLOBAL PROPERTY BH_BACKEND_LIBS "")

# The include folder of module NAME, with links to the headers of src/FOLDER.
function(_bh_header_tree name folder out)
  set(tree ${BH_INCLUDE_ROOT}/${name})
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree}/${folder})
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.h)
  foreach(h IN LISTS headers)
    get_filename_component(leaf ${h} NAME)
    file(CREATE_LINK ${h} ${tree}/${folder}/${leaf} SYMBOLIC)
  endforeach()
  set(${out} ${tree} PARENT_SCOPE)
endfunction()

function(_bh_add name folder kind)
  cmake_parse_arguments(M "" "" "DEPS;LIBS;EXCLUDE" ${ARGN})
  set(target bh_${name})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  foreach(x IN LISTS M_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/src/${folder}/${x})
  endforeach()
  _bh_header_tree(${name} ${folder} tree)
  set(deps "")
  foreach(d IN LISTS M_DEPS)
    list(APPEND deps bh_${d})
  endforeach()
  if(sources)
    add_library(${target} OBJECT ${sources})
    target_include_directories(${target} PUBLIC ${tree})
    target_link_libraries(${target} PUBLIC ${deps} PRIVATE ${M_LIBS})
    set_property(GLOBAL APPEND PROPERTY BH_MODULE_SOURCES ${sources})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${tree})
    target_link_libraries(${target} INTERFACE ${deps} ${M_LIBS})
  endif()
  set_property(GLOBAL APPEND PROPERTY BH_MODULES ${target})
  set_property(GLOBAL APPEND PROPERTY BH_BACKEND_LIBS ${M_LIBS})
endfunction()

function(bh_module name)
  cmake_parse_arguments(M "" "DIR" "" ${ARGN})
  _bh_add(${name} ${M_DIR} module ${M_UNPARSED_ARGUMENTS})
endfunction()

function(bh_backend name)
  cmake_parse_arguments(M "" "OF;DIR" "DEPS" ${ARGN})
  # The backend sees its service's headers and what the service sees; the service links it
  # PRIVATE (for the libraries it brings), so nothing above the service reaches the backend.
  get_target_property(service_deps bh_${M_OF} INTERFACE_LINK_LIBRARIES)
  _bh_add(${name} ${M_DIR} backend DEPS ${M_DEPS} ${M_UNPARSED_ARGUMENTS})
  target_include_directories(bh_${name} PRIVATE ${BH_INCLUDE_ROOT}/${M_OF})
  if(service_deps)
    target_link_libraries(bh_${name} PRIVATE ${service_deps})
  endif()
  get_target_property(kind bh_${M_OF} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(bh_${M_OF} INTERFACE $<LINK_ONLY:bh_${name}>)
  else()
    target_link_libraries(bh_${M_OF} PRIVATE bh_${name})
  endif()
endfunction()

# Links every module into an executable (the objects of OBJECT libraries reach only the targets
# that name them directly).
function(bh_link_all_modules target)
  get_property(modules GLOBAL PROPERTY BH_MODULES)
  target_link_libraries(${target} PRIVATE ${modules})
endfunction()

# Fails when a source of src/ belongs to no module.
function(bh_check_module_sources)
  cmake_parse_arguments(M "" "" "EXCEPT" ${ARGN})
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
  get_property(owned GLOBAL PROPERTY BH_MODULE_SOURCES)
  foreach(f IN LISTS all)
    list(FIND owned ${f} at)
    list(FIND M_EXCEPT ${f} skipped)
    if(at EQUAL -1 AND skipped EQUAL -1)
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
      message(FATAL_ERROR "${rel} belongs to no module: add a bh_module line for its folder in src/CMakeLists.txt")
    endif()
  endforeach()
endfunction()
