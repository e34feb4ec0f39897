# Configure-time checks of the tree's shape: libraries link only downward,
# and every test source is built.
#
# Layers, bottom up. A folder takes the layer of the longest entry of
# MVX_LAYER_FOLDERS that it starts with, so new folders (filters/psmuxer,
# platform/imagekit, app/ui/skin, app/mpegdvd/ifo) need no entry of their
# own. An entry ending in "/*" stands for a family: each of its sub-folders
# is a module of its own (platform/afx, filters/mpgsplitter); any other
# entry is one module with all its sub-folders (snipwise/core and
# snipwise/dll are both snipwise).
#
# A target may link
#   - targets of its own module;
#   - targets of a lower layer;
#   - targets of another module of its own layer, as long as that module
#     does not link back (directly or through others of the layer);
#   - targets outside the table (the cross-built dependencies of
#     cmake/Morvantix.cmake, folders no entry names).
# A library's exported include folders lie inside its own module: one that
# exported app/ would put every other library's headers on its users' path
# and let them include what they do not link.
# Tests are checked as the folder they test (tests/app/foundation as
# app/foundation); test folders that mirror no module (tests/support,
# tests/filterkit, tests/harness) are test kits outside the check, and no
# target outside tests/ may link anything under tests/.
set(MVX_LAYERS platform mpegcore engines ui mediagraph convert discproject shell)
set(MVX_LAYER_FOLDERS
  "platform/*=platform"
  "mpegcore=mpegcore"
  "snipwise=engines"
  "app/foundation=engines"
  "app/mpegdvd=engines"
  "filters/*=engines"
  # A stand-in built on the system's own MPEG code (the slice tables of
  # mpegcore), so it sits with the engines rather than the platform.
  "platform/mpegrequant=engines"
  # Likewise the ".m2v" push source (mpegcore's start codes and sequence
  # header fields).
  "platform/m2vsource=engines"
  # And the AVI splitter, a filter of the MPEG splitter's base.
  "platform/avisplit=engines"
  "app/ui=ui"
  "app/mediagraph=mediagraph"
  "app/convert=convert"
  "app/discproject=discproject"
  "app/shell=shell")

# Module and layer of a folder relative to the source root; both empty
# when no entry names it.
function(mvx_layer_of_folder folder module_out layer_out)
  set(best_len -1)
  set(module "")
  set(layer "")
  foreach(entry IN LISTS MVX_LAYER_FOLDERS)
    string(REPLACE "=" ";" kv "${entry}")
    list(GET kv 0 key)
    list(GET kv 1 value)
    set(family FALSE)
    if(key MATCHES "/\\*$")
      string(REGEX REPLACE "/\\*$" "" key "${key}")
      set(family TRUE)
    endif()
    string(LENGTH "${key}" len)
    if(len LESS_EQUAL best_len)
      continue()
    endif()
    if(family)
      if(NOT folder MATCHES "^${key}/([^/]+)")
        continue()
      endif()
      set(module "${key}/${CMAKE_MATCH_1}")
    elseif(folder STREQUAL key OR folder MATCHES "^${key}/")
      set(module "${key}")
    else()
      continue()
    endif()
    set(layer "${value}")
    set(best_len ${len})
  endforeach()
  set(${module_out} "${module}" PARENT_SCOPE)
  set(${layer_out} "${layer}" PARENT_SCOPE)
endfunction()

# Every build-system target below a directory.
function(mvx_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    mvx_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The targets a target names in its link items (generator expressions such
# as $<LINK_LIBRARY:WHOLE_ARCHIVE,x> and $<LINK_ONLY:x> unwrapped; plain
# system libraries are no targets and drop out).
function(mvx_linked_targets target out)
  get_target_property(type ${target} TYPE)
  set(items)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${target} LINK_LIBRARIES)
    if(direct)
      list(APPEND items ${direct})
    endif()
  endif()
  get_target_property(iface ${target} INTERFACE_LINK_LIBRARIES)
  if(iface)
    list(APPEND items ${iface})
  endif()
  set(found)
  foreach(item IN LISTS items)
    string(REGEX REPLACE "\\$<[A-Z_]+:" "" item "${item}")
    string(REPLACE ">" "" item "${item}")
    string(REPLACE "," ";" parts "${item}")
    foreach(p IN LISTS parts)
      if(p MATCHES "^::@" OR p STREQUAL "")
        continue()
      endif()
      if(TARGET ${p})
        list(APPEND found ${p})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Folder (relative to the root), module, layer and whether it is test code.
function(mvx_target_place target folder_out module_out layer_out test_out)
  get_target_property(dir ${target} SOURCE_DIR)
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${dir})
  set(test FALSE)
  set(subject "${folder}")
  if(folder MATCHES "^tests(/(.*))?$")
    set(test TRUE)
    set(subject "${CMAKE_MATCH_2}")
  endif()
  mvx_layer_of_folder("${subject}" module layer)
  set(${folder_out} "${folder}" PARENT_SCOPE)
  set(${module_out} "${module}" PARENT_SCOPE)
  set(${layer_out} "${layer}" PARENT_SCOPE)
  set(${test_out} ${test} PARENT_SCOPE)
endfunction()

function(mvx_check_layers)
  mvx_collect_targets(${CMAKE_SOURCE_DIR} targets)
  set(errors)
  set(same_layer_edges)   # "from-module|to-module|from-target|to-target"
  foreach(t IN LISTS targets)
    get_target_property(imported ${t} IMPORTED)
    if(imported)
      continue()
    endif()
    mvx_target_place(${t} folder module layer test)
    if(NOT test AND NOT module STREQUAL "")
      get_target_property(includes ${t} INTERFACE_INCLUDE_DIRECTORIES)
      foreach(inc IN LISTS includes)
        string(REGEX REPLACE "^\\$<BUILD_INTERFACE:(.*)>$" "\\1" inc "${inc}")
        cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${inc}" NORMALIZE inside)
        cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${inc}" NORMALIZE generated)
        if(NOT inside OR generated)
          continue()
        endif()
        file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${inc})
        if(NOT rel STREQUAL module AND NOT rel MATCHES "^${module}/")
          list(APPEND errors "${t} (${folder}) exports '${rel}' as an include folder, which reaches beyond its module ${module}.")
        endif()
      endforeach()
    endif()
    mvx_linked_targets(${t} linked)
    list(FIND MVX_LAYERS "${layer}" rank)
    foreach(l IN LISTS linked)
      mvx_target_place(${l} lfolder lmodule llayer ltest)
      if(ltest AND NOT test)
        list(APPEND errors "${t} (${folder}) links the test target ${l} (${lfolder}).")
        continue()
      endif()
      if(module STREQUAL "" OR lmodule STREQUAL "" OR module STREQUAL lmodule)
        continue()
      endif()
      list(FIND MVX_LAYERS "${llayer}" lrank)
      if(lrank GREATER rank)
        list(APPEND errors
          "${t} (${folder}, layer ${layer}) links ${l} (${lfolder}, layer ${llayer}), a higher layer.")
      elseif(lrank EQUAL rank AND NOT test)
        list(APPEND same_layer_edges "${module}|${lmodule}|${t}|${l}")
      endif()
    endforeach()
  endforeach()

  # Modules of one layer may lean on each other, but only one way round.
  set(modules)
  foreach(e IN LISTS same_layer_edges)
    string(REPLACE "|" ";" f "${e}")
    list(GET f 0 from)
    list(GET f 1 to)
    string(MAKE_C_IDENTIFIER "${from}" id)
    list(APPEND next_${id} "${to}")
    list(APPEND modules "${from}")
  endforeach()
  foreach(e IN LISTS same_layer_edges)
    string(REPLACE "|" ";" f "${e}")
    list(GET f 0 from)
    list(GET f 1 to)
    list(GET f 2 t)
    list(GET f 3 l)
    # Is `from` reachable from `to`?
    set(seen "${to}")
    set(work "${to}")
    set(cycle FALSE)
    while(work AND NOT cycle)
      list(POP_FRONT work m)
      string(MAKE_C_IDENTIFIER "${m}" id)
      foreach(n IN LISTS next_${id})
        if(n STREQUAL from)
          set(cycle TRUE)
        elseif(NOT n IN_LIST seen)
          list(APPEND seen "${n}")
          list(APPEND work "${n}")
        endif()
      endforeach()
    endwhile()
    if(cycle)
      list(APPEND errors
        "${t} (${from}) links ${l} (${to}), which links back to ${from}: modules of one layer may depend on each other one way only.")
    endif()
  endforeach()

  if(errors)
    list(REMOVE_DUPLICATES errors)
    string(REPLACE ";" "\n  " text "${errors}")
    string(REPLACE ";" " < " order "${MVX_LAYERS}")
    message(FATAL_ERROR "Libraries link only downward and export only their own headers (layers ${order}; the table of folders is in cmake/MorvantixLayers.cmake):\n  ${text}\nMove the code that needs the higher library up to it, or what it needs down; export only folders of the library's own module.")
  endif()
endfunction()

# Sources that define test cases are named *_test.cpp, and every one of
# them is part of a test target: a file named otherwise, or one no target
# lists, would never run.
function(mvx_check_test_sources)
  # Misnamed: any other source of tests/ that defines a test case.
  file(GLOB_RECURSE sources_of_tests RELATIVE ${CMAKE_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*.cpp)
  set(misnamed)
  foreach(f IN LISTS sources_of_tests)
    if(f MATCHES "_test\\.cpp$")
      continue()
    endif()
    file(STRINGS ${CMAKE_SOURCE_DIR}/${f} cases REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\(" LIMIT_COUNT 1)
    if(cases)
      list(APPEND misnamed ${f})
    endif()
  endforeach()
  file(GLOB_RECURSE named CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*_test.cpp)
  mvx_collect_targets(${CMAKE_SOURCE_DIR} targets)
  set(built)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    get_target_property(dir ${t} SOURCE_DIR)
    if(type STREQUAL "INTERFACE_LIBRARY" OR NOT dir MATCHES "^${CMAKE_SOURCE_DIR}/tests(/|$)")
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    foreach(s IN LISTS sources)
      if(NOT IS_ABSOLUTE "${s}")
        set(s "${dir}/${s}")
      endif()
      cmake_path(NORMAL_PATH s)
      list(APPEND built "${s}")
    endforeach()
  endforeach()
  set(errors)
  foreach(f IN LISTS misnamed)
    list(APPEND errors "${f}: test sources are named Name_test.cpp")
  endforeach()
  foreach(f IN LISTS named)
    cmake_path(NORMAL_PATH f)
    if(NOT f IN_LIST built)
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
      list(APPEND errors "${rel}: no test target builds it")
    endif()
  endforeach()
  if(errors)
    string(REPLACE ";" "\n  " text "${errors}")
    message(FATAL_ERROR "Test sources that would never run:\n  ${text}")
  endif()
endfunction()
