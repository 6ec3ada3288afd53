# The Windows build (cmake/mingw-w64.cmake): the relay server, the launcher
# and the start-up layer of the client with the engine parts beneath them that
# have a Windows side (paths, sockets). The rest of the engine and the client
# need OpenGL, Bullet, libpng, FreeType and OpenAL built for Windows, which
# Debian does not ship; they are not part of this build.
# Tests are GoogleTest programs built from Debian's googletest sources and run
# by ctest under Wine.

add_library(qel_mail STATIC qel/online/mailheader.cpp)
target_include_directories(qel_mail PUBLIC "${CMAKE_SOURCE_DIR}")

add_library(qel_startup STATIC qel/startup/startup.cpp qel/startup/startup_windows.cpp)
target_include_directories(qel_startup PUBLIC "${CMAKE_SOURCE_DIR}")
target_link_libraries(qel_startup PUBLIC shell32)

add_library(wux_path STATIC wux/file/path.cpp wux/file/path_windows.cpp)
target_include_directories(wux_path PUBLIC "${CMAKE_SOURCE_DIR}")

add_library(yab STATIC yab/yab.cpp yab/yab_windows.cpp)
target_include_directories(yab PUBLIC "${CMAKE_SOURCE_DIR}")
target_link_libraries(yab PUBLIC ws2_32)

add_subdirectory(server)
add_subdirectory(launcher)

if(NOT QEL_BUILD_TESTS)
  return()
endif()
enable_testing()
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)

# qel_windows_test(NAME <name> SOURCES <files>... LIBS <targets>...)
# One GoogleTest program, run whole by ctest under Wine in its build folder.
function(qel_windows_test)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(test_${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(test_${ARG_NAME} PRIVATE ${ARG_LIBS} gtest gtest_main)
  target_compile_definitions(test_${ARG_NAME} PRIVATE
    QEL_PROGRAM_DIR="${QEL_PROGRAM_DIR}"
    QEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    QEL_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  add_test(NAME windows.${ARG_NAME} COMMAND test_${ARG_NAME}
           WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  set_tests_properties(windows.${ARG_NAME} PROPERTIES TIMEOUT 300)
endfunction()

# Records how a started program saw its command line: by the C runtime and by
# CommandLineToArgvW.
add_executable(qel_argv_stub tests/qel/startup/argv_stub_windows.cpp)
target_link_libraries(qel_argv_stub PRIVATE qel_startup)
target_link_options(qel_argv_stub PRIVATE -municode)

qel_windows_test(NAME qel_startup
  SOURCES tests/qel/startup/startup_test.cpp tests/qel/startup/startup_windows.cpp
  LIBS qel_startup)
add_dependencies(test_qel_startup qel_argv_stub)
target_compile_definitions(test_qel_startup PRIVATE
  QEL_ARGV_STUB="$<TARGET_FILE:qel_argv_stub>")

qel_windows_test(NAME path_windows SOURCES tests/wux/file/path_windows.cpp LIBS wux_path)

add_executable(qel_launcher_stub tests/launcher/stub_program.cpp)
qel_windows_test(NAME launcher_windows SOURCES tests/launcher/launcher_test.cpp
  LIBS qel_launcher)
add_dependencies(test_launcher_windows qel_launcher_stub)
target_compile_definitions(test_launcher_windows PRIVATE
  QEL_STUB_PROGRAM="$<TARGET_FILE:qel_launcher_stub>")

qel_windows_test(NAME server_windows SOURCES tests/server/relay_windows.cpp
  LIBS yab qel_mail qel_startup)
add_dependencies(test_server_windows qel-server qel_argv_stub)
target_compile_definitions(test_server_windows PRIVATE
  QEL_SERVER_PROGRAM="$<TARGET_FILE:qel-server>"
  QEL_ARGV_STUB="$<TARGET_FILE:qel_argv_stub>")

# The dialog needs a display: Wine draws it on the X server of the run.
qel_windows_test(NAME launcher_dialog_windows SOURCES tests/launcher/dialog_windows.cpp
  LIBS qel_launcher_dialog)
target_sources(test_launcher_dialog_windows PRIVATE launcher/launcher.rc)
add_dependencies(test_launcher_dialog_windows qel_launcher_stub)
target_compile_definitions(test_launcher_dialog_windows PRIVATE
  QEL_STUB_PROGRAM="$<TARGET_FILE:qel_launcher_stub>")
