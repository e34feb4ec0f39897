# Damage targets: one per reader of outside data (tests/support/fuzz/FuzzTarget.h).
#
# mvx_fuzz_target(NAME n SOURCES ... [LIBS ...] [SEEDS glob ...] [FIXTURES f ...]
#                 [MAX_LEN bytes] [RUNS n] [HOST_MODULE m] [HOST_RUNS n] [HOST_SOURCES ...])
#   Builds fuzz_<n>.exe (the Wine-side loop) and registers the target for
#   tools/fuzz. SEEDS are globs under the fixture folder; every file they
#   match, cut to MAX_LEN bytes (default 262144), seeds the target. ctest
#   runs fuzz.<n>: RUNS inputs (default 1500) from seed number 1.
#   HOST_MODULE names a reader library that cmake/fuzzhost builds for the
#   host; the target is then also built with clang's libFuzzer,
#   AddressSanitizer and UndefinedBehaviorSanitizer (from SOURCES, or
#   HOST_SOURCES when given), and ctest runs fuzz.<n>.host as well, with
#   HOST_RUNS inputs (default RUNS: the host build runs many times faster).

set(MVX_FUZZ_DIR ${CMAKE_BINARY_DIR}/fuzz)
file(MAKE_DIRECTORY ${MVX_FUZZ_DIR})
find_program(MVX_HOST_CLANGXX NAMES clang++ clang++-14)
find_program(MVX_HOST_CLANG NAMES clang clang-14)

function(mvx_fuzz_target)
  cmake_parse_arguments(F "" "NAME;MAX_LEN;RUNS;HOST_RUNS;HOST_MODULE" "SOURCES;LIBS;SEEDS;FIXTURES;HOST_SOURCES" ${ARGN})
  if(NOT F_MAX_LEN)
    set(F_MAX_LEN 262144)
  endif()
  if(NOT F_RUNS)
    set(F_RUNS 1500)
  endif()
  if(NOT F_HOST_RUNS)
    set(F_HOST_RUNS ${F_RUNS})
  endif()
  mvx_folder_label(label)
  set(exe fuzz_${F_NAME})
  add_executable(${exe} ${F_SOURCES})
  target_link_libraries(${exe} PRIVATE ${F_LIBS} mvx_fuzzloop)
  target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR}/tests)

  set(host "-")
  if(F_HOST_MODULE AND MVX_HOST_CLANGXX)
    set(host ${MVX_FUZZ_DIR}/host/fuzz_${F_NAME})
    set(hsrc ${F_SOURCES})
    if(F_HOST_SOURCES)
      set(hsrc ${F_HOST_SOURCES})
    endif()
    set(abs)
    foreach(s IN LISTS hsrc)
      get_filename_component(a ${s} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      list(APPEND abs ${a})
    endforeach()
    set_property(GLOBAL APPEND_STRING PROPERTY MVX_HOST_FUZZERS
      "mvx_host_fuzzer(NAME ${F_NAME} MODULE ${F_HOST_MODULE} SOURCES ${abs})\n")
  endif()
  string(REPLACE ";" "," seeds "${F_SEEDS}")
  string(REPLACE ";" "," fixtures "${F_FIXTURES}")
  if(NOT seeds)
    set(seeds "-")
  endif()
  if(NOT fixtures)
    set(fixtures "-")
  endif()
  set_property(GLOBAL APPEND_STRING PROPERTY MVX_FUZZ_TARGETS
    "${F_NAME}\t${label}\t${CMAKE_CURRENT_BINARY_DIR}/${exe}.exe\t${host}\t${fixtures}\t${seeds}\t${F_MAX_LEN}\t${F_RUNS}\t${F_HOST_RUNS}\n")

  set(env "MVX_BUILD_DIR=${CMAKE_BINARY_DIR};MVX_FIXTURE_DIR=${MVX_FIXTURE_DIR};MVX_EMULATOR=${MVX_EMULATOR}")
  add_test(NAME fuzz.${F_NAME} COMMAND bash ${MVX_TOOLS_DIR}/fuzz --brief ${F_NAME})
  set_tests_properties(fuzz.${F_NAME} PROPERTIES LABELS "${label};fuzz" TIMEOUT 240
    FIXTURES_REQUIRED "mvx_com_registered;${F_FIXTURES}" ENVIRONMENT "${env}")
  if(NOT host STREQUAL "-")
    add_test(NAME fuzz.${F_NAME}.host COMMAND bash ${MVX_TOOLS_DIR}/fuzz --brief --host ${F_NAME})
    set_tests_properties(fuzz.${F_NAME}.host PROPERTIES LABELS "${label};fuzz" TIMEOUT 240
      FIXTURES_REQUIRED "${F_FIXTURES}" ENVIRONMENT "${env}")
  endif()
endfunction()

# Runs once the whole tree is read: the target list for tools/fuzz and the
# host build of the libFuzzer targets.
function(mvx_finish_fuzz)
  get_property(targets GLOBAL PROPERTY MVX_FUZZ_TARGETS)
  file(WRITE ${MVX_FUZZ_DIR}/targets.tsv "${targets}")
  get_property(hosts GLOBAL PROPERTY MVX_HOST_FUZZERS)
  if(NOT hosts)
    return()
  endif()
  file(WRITE ${MVX_FUZZ_DIR}/host_targets.cmake "${hosts}")
  include(ExternalProject)
  # Few jobs: the host build runs beside the cross build.
  ExternalProject_Add(mvx_fuzz_host
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/cmake/fuzzhost
    BINARY_DIR ${MVX_FUZZ_DIR}/host
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=${MVX_HOST_CLANGXX} -DCMAKE_C_COMPILER=${MVX_HOST_CLANG}
               -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMVX_SOURCE_DIR=${CMAKE_SOURCE_DIR}
               -DMVX_HOST_TARGETS=${MVX_FUZZ_DIR}/host_targets.cmake
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${MVX_FUZZ_DIR}/host -j 3
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL mvx_finish_fuzz)
