# Small helpers that keep the per-folder CMakeLists.txt files to a few lines.

function(qel_add_subdirectories)
  foreach(dir IN LISTS ARGN)
    if(EXISTS "${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt")
      add_subdirectory("${dir}")
    endif()
  endforeach()
endfunction()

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

# qel_library(NAME <target> [DEPS <targets or libraries>...] [PRIVATE_DEPS ...])
# A static library of every .c/.cpp file in the current folder.
function(qel_library)
  cmake_parse_arguments(ARG "" "NAME" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c"
       "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_library(${ARG_NAME} STATIC ${sources})
  target_include_directories(${ARG_NAME} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# qel_program(NAME <target> SOURCES <files>... [LIBS ...])
# An executable placed in the program folder, beside the data folder.
function(qel_program)
  cmake_parse_arguments(ARG "" "NAME;OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS})
  set_target_properties(${ARG_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${QEL_PROGRAM_DIR}")
  if(ARG_OUTPUT_NAME)
    set_target_properties(${ARG_NAME} PROPERTIES OUTPUT_NAME "${ARG_OUTPUT_NAME}")
  endif()
endfunction()

# qel_test(NAME <name> LIBS <targets>... [LABELS gl|audio|net ...] [SOURCES ...])
# One GoogleTest executable test_<name> from every .cpp in the current folder
# (or SOURCES); each case becomes a ctest test carrying LABELS.
# Tests find the generated data folder through QEL_PROGRAM_DIR.
function(qel_test)
  cmake_parse_arguments(ARG "" "NAME" "LIBS;LABELS;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  endif()
  add_executable(test_${ARG_NAME} ${sources})
  target_link_libraries(test_${ARG_NAME} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(test_${ARG_NAME} PRIVATE
    QEL_PROGRAM_DIR="${QEL_PROGRAM_DIR}"
    QEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    QEL_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  set(labels ${ARG_LABELS})
  if(NOT labels)
    set(labels unit)
  endif()
  gtest_discover_tests(test_${ARG_NAME}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    PROPERTIES LABELS "${labels}" TIMEOUT 300)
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
  target_compile_definitions(bench_${ARG_NAME} PRIVATE QEL_PROGRAM_DIR="${QEL_PROGRAM_DIR}")
endfunction()
