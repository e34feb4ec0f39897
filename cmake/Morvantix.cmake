# Build helpers shared by every module.

set(MVX_TOOLS_DIR ${CMAKE_SOURCE_DIR}/tools)
set(MVX_EMULATOR ${CMAKE_BINARY_DIR}/wine-emulator)
set(MVX_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
# The prefix of the program-level suite: a user of its own (documents,
# videos, registry), apart from the prefix every other test shares.
set(MVX_PROGRAM_PREFIX ${CMAKE_BINARY_DIR}/programprefix)
# The launcher that gives a window test a Wine desktop of its own
# (tests/support/desktop).
set(MVX_DESKTOP_RUN ${CMAKE_BINARY_DIR}/mvx_desktop_run.exe)
configure_file(${MVX_TOOLS_DIR}/wine-emulator.in ${MVX_EMULATOR} @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${MVX_EMULATOR})

# Where tests put generated fixtures (host side); tests read it from
# MVX_FIXTURE_DIR (a Unix path; Wine maps it through Z:).
set(MVX_FIXTURE_DIR ${CMAKE_BINARY_DIR}/fixtures)
file(MAKE_DIRECTORY ${MVX_FIXTURE_DIR})

add_compile_options(-Wall -Wextra -mms-bitfields)
add_compile_definitions(WIN32 _WIN32_WINNT=0x0601 WINVER=0x0601 _WIN32_IE=0x0800 _CRT_SECURE_NO_WARNINGS)
# ANSI Win32 throughout: never UNICODE.
add_compile_options(-UUNICODE -U_UNICODE)
# A dynamically linked exe does not start under Wine without the MinGW
# runtime DLLs beside it.
add_link_options(-static -static-libgcc -static-libstdc++)

add_library(mvx_tinyxml INTERFACE)
target_include_directories(mvx_tinyxml SYSTEM INTERFACE ${MVX_DEPS_PREFIX}/include)
target_compile_definitions(mvx_tinyxml INTERFACE TIXML_USE_STL)
target_link_libraries(mvx_tinyxml INTERFACE ${MVX_DEPS_PREFIX}/lib/libtinyxml.a)

add_library(mvx_gtest INTERFACE)
target_include_directories(mvx_gtest SYSTEM INTERFACE ${MVX_DEPS_PREFIX}/include)
target_link_libraries(mvx_gtest INTERFACE
  ${MVX_DEPS_PREFIX}/lib/libgmock.a ${MVX_DEPS_PREFIX}/lib/libgtest.a)
# Our own main (tests/support/main/GTestMain.cpp): gtest's, and an exit on the
# way through the cases fails the exe.
add_library(mvx_gtest_main STATIC ${CMAKE_SOURCE_DIR}/tests/support/main/GTestMain.cpp)
target_link_libraries(mvx_gtest_main PUBLIC mvx_gtest)

# The media libraries of tools/setup.d, all static, so that a program or DLL
# built on them imports only Windows' own DLLs.
set(mvx_media_lib ${MVX_DEPS_PREFIX}/lib)
foreach(lib avformat avcodec swresample swscale avutil x264 opencore-amrnb mplex2 mjpegutils SDL2 SDL2_image)
  if(NOT EXISTS ${mvx_media_lib}/lib${lib}.a)
    message(FATAL_ERROR "lib${lib}.a not found in '${mvx_media_lib}': run tools/setup")
  endif()
endforeach()

add_library(mvx_x264 INTERFACE)
target_include_directories(mvx_x264 SYSTEM INTERFACE ${MVX_DEPS_PREFIX}/include)
target_link_libraries(mvx_x264 INTERFACE ${mvx_media_lib}/libx264.a)

# Static libraries link in the order that resolves them: users first.
add_library(mvx_ffmpeg INTERFACE)
target_include_directories(mvx_ffmpeg SYSTEM INTERFACE ${MVX_DEPS_PREFIX}/include)
target_link_libraries(mvx_ffmpeg INTERFACE
  ${mvx_media_lib}/libavformat.a ${mvx_media_lib}/libavcodec.a
  ${mvx_media_lib}/libx264.a ${mvx_media_lib}/libopencore-amrnb.a
  ${mvx_media_lib}/libswresample.a ${mvx_media_lib}/libswscale.a ${mvx_media_lib}/libavutil.a
  ole32 user32 bcrypt m atomic)

# mplex with the mjpegtools utilities it calls; its headers include their
# neighbours and the package's config.h by bare name.
add_library(mvx_mplex INTERFACE)
target_include_directories(mvx_mplex SYSTEM INTERFACE
  ${MVX_DEPS_PREFIX}/include/mjpegtools ${MVX_DEPS_PREFIX}/include/mjpegtools/mplex)
target_link_libraries(mvx_mplex INTERFACE ${mvx_media_lib}/libmplex2.a ${mvx_media_lib}/libmjpegutils.a)

# SDL2 with SDL2_image; the program keeps its own main.
add_library(mvx_sdl2 INTERFACE)
target_include_directories(mvx_sdl2 SYSTEM INTERFACE ${MVX_DEPS_PREFIX}/include/SDL2)
target_compile_definitions(mvx_sdl2 INTERFACE SDL_MAIN_HANDLED)
target_link_libraries(mvx_sdl2 INTERFACE ${mvx_media_lib}/libSDL2_image.a ${mvx_media_lib}/libSDL2.a
  m kernel32 user32 gdi32 winmm imm32 ole32 oleaut32 version uuid advapi32 setupapi shell32)

include(GoogleTest)
include(${CMAKE_CURRENT_LIST_DIR}/MorvantixLayers.cmake)

# The ctest label of a test folder: tests/app/foundation -> foundation,
# tests/filters/mpgsplitter -> mpgsplitter, tests/platform/asfreader ->
# platform and asfreader.
function(mvx_folder_label out)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" ";" parts "${rel}")
  list(GET parts 0 first)
  if(first STREQUAL "platform")
    # Both the layer and the module: -L platform runs every stand-in,
    # -L asfreader one of them.
    list(LENGTH parts n)
    if(n GREATER 1)
      list(GET parts 1 module)
      set(${out} "platform;${module}" PARENT_SCOPE)
    else()
      set(${out} platform PARENT_SCOPE)
    endif()
  else()
    list(GET parts -1 last)
    set(${out} ${last} PARENT_SCOPE)
  endif()
endfunction()

# mvx_gtest(NAME n SOURCES ... [LIBS ...] [LABELS ...] [FIXTURES ...]
#           [TIMEOUT s] [WINDOW] [NO_MAIN] [SERIAL] [CRASHES] [RESOURCES x.rc ...]
#           [RESOURCE_LOCK r ...] [SETUP f] [ENVIRONMENT VAR=value ...] [SMALL_DRIVE])
# A GoogleTest exe run under Wine; each test case becomes a ctest test
# labelled after its folder (and "window" with WINDOW, which runs each case
# on a desktop of its own); SERIAL runs each
# case alone (for state the prefix shares, such as one registry value).
# Cases of exes that name a common RESOURCE_LOCK never run at the same time;
# with SETUP every case sets up fixture f (host checks of their outputs
# then run after them); ENVIRONMENT adds variables to the Unix side of
# its processes (and of the programs they start). A case whose process (or a
# program it started) dies of an unhandled exception fails, whatever exit
# code Wine's debugger leaves; CRASHES marks an exe whose cases start
# programs that crash on purpose. SMALL_DRIVE gives the cases drive S:, the
# small disk of SmallDrive.h, one case at a time.
function(mvx_gtest)
  cmake_parse_arguments(T "WINDOW;NO_MAIN;SERIAL;CRASHES;SMALL_DRIVE" "NAME;TIMEOUT;SETUP" "SOURCES;LIBS;LABELS;FIXTURES;RESOURCES;ENVIRONMENT;RESOURCE_LOCK" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  mvx_folder_label(label)
  set(labels ${label} ${T_LABELS})
  set(environment "MVX_FIXTURE_DIR=${MVX_FIXTURE_DIR};MVX_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(T_WINDOW)
    list(APPEND labels window)
    # Each case on a display and a Wine desktop of its own (wine-emulator).
    string(APPEND environment ";MVX_OWN_DESKTOP=1")
  endif()
  add_executable(${T_NAME} ${T_SOURCES} ${T_RESOURCES})
  if(T_WINDOW)
    add_dependencies(${T_NAME} mvx_desktop_run)
  endif()
  if(T_NO_MAIN)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} mvx_gtest)
  else()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} mvx_gtest_main)
  endif()
  set(fixtures mvx_com_registered ${T_FIXTURES})
  if(T_SMALL_DRIVE)
    list(APPEND fixtures mvx_small_drive)
    list(APPEND T_RESOURCE_LOCK mvx_small_drive)
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    TEST_LIST ${T_NAME}_TESTS)
  # gtest_discover_tests flattens list-valued PROPERTIES, so the labels,
  # fixtures and environment are set by a script ctest reads after the
  # discovered tests.
  set(extra "")
  if(T_SERIAL)
    string(APPEND extra " RUN_SERIAL TRUE")
  endif()
  if(T_RESOURCE_LOCK)
    string(APPEND extra " RESOURCE_LOCK \"${T_RESOURCE_LOCK}\"")
  endif()
  if(T_SETUP)
    string(APPEND extra " FIXTURES_SETUP ${T_SETUP}")
  endif()
  if(NOT T_CRASHES)
    string(APPEND extra " FAIL_REGULAR_EXPRESSION \"wine: Unhandled \"")
  endif()
  foreach(e IN LISTS T_ENVIRONMENT)
    string(APPEND environment ";${e}")
  endforeach()
  set(props ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_props.cmake)
  file(GENERATE OUTPUT ${props} CONTENT
"if(${T_NAME}_TESTS)
  set_tests_properties(\${${T_NAME}_TESTS} PROPERTIES
    LABELS \"${labels}\" TIMEOUT ${T_TIMEOUT}
    FIXTURES_REQUIRED \"${fixtures}\"
    ENVIRONMENT \"${environment}\"${extra})
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props})
endfunction()

# mvx_host_fixture(NAME n SCRIPT path [ARGS ...] [DEPENDS_FIXTURES ...])
# A host-side (Linux) step that makes test data before the tests that name
# it in FIXTURES; runs once per ctest run.
function(mvx_host_fixture)
  cmake_parse_arguments(F "" "NAME;SCRIPT" "ARGS;DEPENDS_FIXTURES" ${ARGN})
  mvx_folder_label(label)
  add_test(NAME fixture_${F_NAME}
    COMMAND bash ${F_SCRIPT} ${MVX_FIXTURE_DIR} ${F_ARGS}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(fixture_${F_NAME} PROPERTIES
    FIXTURES_SETUP ${F_NAME} LABELS "${label}" TIMEOUT 300
    FIXTURES_REQUIRED "${F_DEPENDS_FIXTURES}")
endfunction()

# mvx_host_test(NAME n COMMAND ... [FIXTURES ...] [LABELS ...] [TIMEOUT s])
# A host-side check (ffprobe, libdvdread tools, isoinfo) of outputs that
# Wine-side tests leave behind.
function(mvx_host_test)
  cmake_parse_arguments(H "" "NAME;TIMEOUT" "COMMAND;FIXTURES;LABELS" ${ARGN})
  if(NOT H_TIMEOUT)
    set(H_TIMEOUT 300)
  endif()
  mvx_folder_label(label)
  add_test(NAME ${H_NAME} COMMAND ${H_COMMAND} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${H_NAME} PROPERTIES LABELS "${label};${H_LABELS}" TIMEOUT ${H_TIMEOUT}
    FIXTURES_REQUIRED "${H_FIXTURES}"
    ENVIRONMENT "MVX_FIXTURE_DIR=${MVX_FIXTURE_DIR};MVX_EMULATOR=${MVX_EMULATOR}")
endfunction()

# mvx_wine_outputs(NAME n COMMAND exe [args ...] SETUP f [FIXTURES ...]
#                  [TIMEOUT s] CHECK c cmd [args ...])
# A Wine-side program (test n) writes outputs into the fixture folder and
# sets up fixture f; the host-side check c then judges them with outside
# tools. Both need the fixtures listed, the check f as well.
function(mvx_wine_outputs)
  cmake_parse_arguments(W "" "NAME;SETUP;TIMEOUT" "COMMAND;FIXTURES;CHECK" ${ARGN})
  if(NOT W_TIMEOUT)
    set(W_TIMEOUT 120)
  endif()
  mvx_folder_label(label)
  add_test(NAME ${W_NAME} COMMAND ${W_COMMAND})
  set_tests_properties(${W_NAME} PROPERTIES
    LABELS "${label}" TIMEOUT ${W_TIMEOUT}
    FIXTURES_SETUP ${W_SETUP}
    FIXTURES_REQUIRED "mvx_com_registered;${W_FIXTURES}"
    ENVIRONMENT "MVX_FIXTURE_DIR=${MVX_FIXTURE_DIR}")
  list(POP_FRONT W_CHECK check)
  mvx_host_test(NAME ${check} COMMAND ${W_CHECK} FIXTURES ${W_FIXTURES} ${W_SETUP})
endfunction()

# mvx_com_dll(NAME n DEF file.def SOURCES ... [LIBS ...] [NO_REGISTER])
# An in-process COM server; unless NO_REGISTER it is registered with
# regsvr32 into the test prefix before any test runs.
function(mvx_com_dll)
  cmake_parse_arguments(D "NO_REGISTER" "NAME;DEF;OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${D_NAME} SHARED ${D_SOURCES} ${D_DEF})
  set_target_properties(${D_NAME} PROPERTIES PREFIX "")
  if(D_OUTPUT_NAME)
    set_target_properties(${D_NAME} PROPERTIES OUTPUT_NAME ${D_OUTPUT_NAME})
  endif()
  target_link_options(${D_NAME} PRIVATE -Wl,--enable-stdcall-fixup -Wl,--kill-at)
  target_link_libraries(${D_NAME} PRIVATE ${D_LIBS} ole32 oleaut32 uuid strmiids advapi32 user32 gdi32 winmm)
  if(NOT D_NO_REGISTER)
    set_property(GLOBAL APPEND PROPERTY MVX_COM_DLLS ${D_NAME})
  endif()
endfunction()

# One setup test registers every COM server of the build; every Wine test
# needs it, so ctest runs it first even for a single label.
function(mvx_finish_com_registration)
  get_property(dlls GLOBAL PROPERTY MVX_COM_DLLS)
  set(files)
  foreach(d IN LISTS dlls)
    list(APPEND files $<TARGET_FILE:${d}>)
  endforeach()
  add_test(NAME register_com_servers
    COMMAND bash ${MVX_TOOLS_DIR}/register-com ${MVX_EMULATOR} ${files})
  set_tests_properties(register_com_servers PROPERTIES
    FIXTURES_SETUP mvx_com_registered TIMEOUT 300 LABELS setup)
  # The same servers in the program suite's prefix (fixture mvx_program_prefix).
  add_test(NAME register_com_servers_program
    COMMAND bash ${MVX_TOOLS_DIR}/register-com ${MVX_EMULATOR} ${files})
  set_tests_properties(register_com_servers_program PROPERTIES
    FIXTURES_SETUP mvx_program_prefix TIMEOUT 300 LABELS setup
    ENVIRONMENT "MVX_WINEPREFIX=${MVX_PROGRAM_PREFIX}")
endfunction()

# mvx_glob_library(NAME n [LIBS ...] [INCLUDE dir])
# A static library of every .cpp/.c in the folder (so that several people
# can add files without touching this list); header-only while it has none.
function(mvx_glob_library)
  cmake_parse_arguments(G "" "NAME;INCLUDE" "LIBS" ${ARGN})
  if(NOT G_INCLUDE)
    set(G_INCLUDE ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(src)
    add_library(${G_NAME} STATIC ${src})
    target_include_directories(${G_NAME} PUBLIC ${G_INCLUDE})
    target_link_libraries(${G_NAME} PUBLIC ${G_LIBS})
  else()
    add_library(${G_NAME} INTERFACE)
    target_include_directories(${G_NAME} INTERFACE ${G_INCLUDE})
    target_link_libraries(${G_NAME} INTERFACE ${G_LIBS})
  endif()
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/MorvantixFuzz.cmake)

# mvx_beside_burn_engine(target)
# Puts the burn library vexaBurn.dll (platform/burnengine) beside the
# target's file after each build, where LoadBurnEngineDll finds it.
function(mvx_beside_burn_engine target)
  add_dependencies(${target} vexaBurn)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:vexaBurn> $<TARGET_FILE_DIR:${target}>/)
endfunction()

# mvx_beside_burn_program(target)
# Puts the burn program VexaBurn.exe (platform/burnengine/recorder) beside
# the target's file after each build, where RunBurnProgram starts it.
function(mvx_beside_burn_program target)
  add_dependencies(${target} VexaBurnProgram)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:VexaBurnProgram> $<TARGET_FILE_DIR:${target}>/)
endfunction()

# mvx_beside_dvbtodvd(target)
# Links the target against dvbtodvd.dll's import library (platform/dvbtodvd)
# and puts the DLL beside the target's file, without which it does not start.
function(mvx_beside_dvbtodvd target)
  target_link_libraries(${target} PRIVATE dvbtodvd mvx_sdk)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:dvbtodvd> $<TARGET_FILE_DIR:${target}>/)
endfunction()

# mvx_beside_realvidenc(target)
# Puts the RealVideo converter realvidenc.dll (platform/realvidenc) beside
# the target's file, where the DLL search path finds it.
function(mvx_beside_realvidenc target)
  add_dependencies(${target} realvidenc)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:realvidenc> $<TARGET_FILE_DIR:${target}>/)
endfunction()
