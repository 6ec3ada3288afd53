# Small helpers that keep the per-folder CMakeLists.txt files to a few lines.

# Adds every folder below ROOT that has a CMakeLists.txt (ROOT's own file too).
function(qel_add_subdirectories_below root)
  if(EXISTS "${CMAKE_SOURCE_DIR}/${root}/CMakeLists.txt")
    add_subdirectory("${root}")
    return()
  endif()
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS
       RELATIVE "${CMAKE_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/${root}/*/CMakeLists.txt")
  list(SORT lists)
  foreach(list IN LISTS lists)
    get_filename_component(dir "${list}" DIRECTORY)
    add_subdirectory("${dir}")
  endforeach()
endfunction()

# qel_library(NAME <target> [DEPS <project targets>...] [SYSTEM_DEPS <imported targets or libs>...])
# A static library of every .c/.cpp file in the current folder. Every DEPS
# entry must name a project library that exists once the whole tree is read
# (checked at the end of the configure step); a folder without sources is an
# error.
function(qel_library)
  cmake_parse_arguments(ARG "" "NAME" "DEPS;SYSTEM_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
  # One side of a seam per platform: foo_posix.cpp on Linux, foo_windows.cpp
  # in the Windows build (cmake/QelWindows.cmake).
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "_windows\\.cpp$")
  endif()
  if(NOT sources)
    message(FATAL_ERROR "${ARG_NAME}: no sources in ${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  file(GLOB headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_library(${ARG_NAME} STATIC ${sources} ${headers})
  target_include_directories(${ARG_NAME} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS} ${ARG_SYSTEM_DEPS})
  set_property(GLOBAL APPEND PROPERTY QEL_PROJECT_DEPS ${ARG_DEPS})
endfunction()

# qel_program(NAME <target> SOURCES <files>... [LIBS ...] [INSTALL])
# An executable placed in the program folder, beside the data folder. With
# INSTALL it is one of the programs the install target ships (cmake/QelInstall.cmake).
function(qel_program)
  cmake_parse_arguments(ARG "INSTALL" "NAME;OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS})
  set_target_properties(${ARG_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${QEL_PROGRAM_DIR}")
  if(ARG_OUTPUT_NAME)
    set_target_properties(${ARG_NAME} PROPERTIES OUTPUT_NAME "${ARG_OUTPUT_NAME}")
  endif()
  if(ARG_INSTALL)
    set_property(GLOBAL APPEND PROPERTY QEL_INSTALLED_PROGRAMS ${ARG_NAME})
  endif()
endfunction()

# qel_test(NAME <name> LIBS <targets>... [SOURCES ...] [LABELS ...] [TIMEOUT <seconds>])
# GoogleTest executables from the .cpp files of the current folder (or SOURCES),
# each case a ctest test. Files ending in _gl.cpp, _audio.cpp, _net.cpp and
# _game.cpp build separate executables labelled gl, audio, net and game
# (test.sh runs every label: gl under Xvfb, audio on OpenAL Soft's null
# device, net on loopback; a game test starts an X server of its own, so the
# whole-game runs go side by side instead of one at a time).
# Tests find the generated data folder through QEL_PROGRAM_DIR. Each case
# may take 300 seconds unless TIMEOUT (with SOURCES) says otherwise.
function(qel_test)
  cmake_parse_arguments(ARG "" "NAME;TIMEOUT" "LIBS;LABELS;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    set(labels ${ARG_LABELS})
    if(NOT labels)
      set(labels unit)
    endif()
    _qel_test_executable(test_${ARG_NAME} "${ARG_SOURCES}" "${ARG_LIBS}" "${labels}" ${ARG_TIMEOUT})
    return()
  endif()
  file(GLOB all CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  # Files ending in _windows.cpp belong to the Windows build (cmake/QelWindows.cmake).
  list(FILTER all EXCLUDE REGEX "_windows\\.cpp$")
  set(unit ${all})
  foreach(kind gl audio net game)
    set(${kind} ${all})
    list(FILTER ${kind} INCLUDE REGEX "_${kind}\\.cpp$")
    list(FILTER unit EXCLUDE REGEX "_${kind}\\.cpp$")
    if(${kind})
      _qel_test_executable(test_${ARG_NAME}_${kind} "${${kind}}" "${ARG_LIBS}" "${kind}")
    endif()
  endforeach()
  if(unit)
    _qel_test_executable(test_${ARG_NAME} "${unit}" "${ARG_LIBS}" unit)
  endif()
endfunction()

# qel_test_counts_heap(<test program>...)
# Links the benchmarks' counting operator new and delete
# (bench/alloc_count.cpp) into test programs whose tests read the live heap
# through tests/support/heap_bytes.h.
function(qel_test_counts_heap)
  foreach(target IN LISTS ARGN)
    target_sources(${target} PRIVATE "${CMAKE_SOURCE_DIR}/bench/alloc_count.cpp")
  endforeach()
endfunction()

# The folders a test or benchmark program reads (QEL_PROGRAM_DIR, QEL_SOURCE_DIR,
# QEL_TEST_BINARY_DIR) come from one generated source per program through
# tests/support/build_paths.h, not from compile definitions: the objects then hold no
# path of this checkout and the compiler cache shares them between checkouts.
function(_qel_build_paths target)
  set(file "${CMAKE_CURRENT_BINARY_DIR}/${target}_build_paths.cpp")
  file(CONFIGURE OUTPUT "${file}" CONTENT [=[
#include "tests/support/build_paths.h"
const char* qeltest::programDir() { return "@QEL_PROGRAM_DIR@"; }
const char* qeltest::sourceDir() { return "@CMAKE_SOURCE_DIR@"; }
const char* qeltest::testBinaryDir() { return "@CMAKE_CURRENT_BINARY_DIR@"; }
]=] @ONLY)
  target_sources(${target} PRIVATE "${file}")
  target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}")
  target_compile_options(${target} PRIVATE -include "${CMAKE_SOURCE_DIR}/tests/support/build_paths.h")
endfunction()

function(_qel_test_executable target sources libs labels)
  set(timeout 300)
  if(ARGN)
    set(timeout ${ARGN})
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${libs} GTest::gtest GTest::gmock GTest::gtest_main)
  _qel_build_paths(${target})
  # A drawing test takes one of the X servers ./test.sh starts for its run
  # (tests/support/ctest_display.cpp), so each window has its display alone.
  set(lock "")
  if("gl" IN_LIST labels)
    target_sources(${target} PRIVATE "${CMAKE_SOURCE_DIR}/tests/support/ctest_display.cpp")
    set(lock RESOURCE_GROUPS displays:1)
  endif()
  # Listing a large drawing-test program takes seconds under ASan on a busy
  # machine; a listing cut off at the default 5 s would end the whole run.
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    PROPERTIES LABELS "${labels}" TIMEOUT ${timeout} ${lock})
endfunction()

# qel_fuzz_target(NAME <name> SOURCE <file> LIBS <targets>... CORPUS <folder>)
# With QEL_BUILD_FUZZ a libFuzzer binary fuzz_<name>; always a replay test
# that feeds every file of the committed corpus through the same entry point.
function(qel_fuzz_target)
  cmake_parse_arguments(ARG "" "NAME;SOURCE;CORPUS" "LIBS" ${ARGN})
  if(QEL_BUILD_FUZZ)
    add_executable(fuzz_${ARG_NAME} ${ARG_SOURCE})
    target_link_libraries(fuzz_${ARG_NAME} PRIVATE ${ARG_LIBS})
    target_link_options(fuzz_${ARG_NAME} PRIVATE -fsanitize=fuzzer)
  endif()
  add_executable(replay_${ARG_NAME} ${ARG_SOURCE} "${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp")
  target_link_libraries(replay_${ARG_NAME} PRIVATE ${ARG_LIBS})
  add_test(NAME fuzz_replay.${ARG_NAME}
           COMMAND replay_${ARG_NAME} "${ARG_CORPUS}")
  set_tests_properties(fuzz_replay.${ARG_NAME} PROPERTIES LABELS "fuzz" TIMEOUT 300)
endfunction()

# qel_bench(NAME <name> SOURCES <files>... LIBS <targets>...)
function(qel_bench)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(bench_${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(bench_${ARG_NAME} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  _qel_build_paths(bench_${ARG_NAME})
  # Benchmarks include their shared helpers (bench/...) by their path from the top.
  target_include_directories(bench_${ARG_NAME} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

# Fails the configure step on a DEPS entry that names no target (a misspelled
# library would otherwise reach the linker as "-l<name>").
function(qel_check_project_deps)
  get_property(deps GLOBAL PROPERTY QEL_PROJECT_DEPS)
  list(REMOVE_DUPLICATES deps)
  foreach(dep IN LISTS deps)
    if(NOT TARGET ${dep})
      message(FATAL_ERROR "qel_library: DEPS names \"${dep}\", which is no target of the project")
    endif()
  endforeach()
endfunction()

# qel_install_data(<folder>)
# Installs the data files into <folder> below the install prefix: the path
# (second word) of every line of the manifest that starts in column 0, but
# the tests' fixtures under "test/".
function(qel_install_data destination)
  # UTF-8: without it file(STRINGS) cuts lines at the bytes of non-ASCII names.
  file(STRINGS "${QEL_DATA_MANIFEST}" entries REGEX "^[a-z]" ENCODING UTF-8)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${QEL_DATA_MANIFEST}")
  foreach(entry IN LISTS entries)
    string(REGEX MATCH "^[a-z]+[ \t]+([^ \t]+)" _ "${entry}")
    set(path "${CMAKE_MATCH_1}")
    if(path MATCHES "^test/")
      continue()
    endif()
    get_filename_component(folder "${path}" DIRECTORY)
    install(FILES "${QEL_PROGRAM_DIR}/${path}" DESTINATION "${destination}/${folder}")
  endforeach()
endfunction()
