# The Windows build's tests: GoogleTest programs built from Debian's
# googletest sources and run by ctest under Wine (scripts/windows-check.sh).
enable_testing()
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)

# Wine's own line when a program crashes (it then starts its debugger). The
# program's exit code need not show it (a crash on the way out keeps the code
# it was ending with), so a test whose output holds it fails: the programs a
# test starts write to the test's output too.
set(QEL_WINE_CRASH "wine: Unhandled")

# qel_windows_test(NAME <name> SOURCES <files>... LIBS <targets>...
#                  [IN_PROGRAM_FOLDER] [RUN_BY_SCRIPT])
# One GoogleTest program, run whole by ctest under Wine in its build folder
# (unless a script of its own runs it: RUN_BY_SCRIPT). IN_PROGRAM_FOLDER puts
# it beside the programs, their DLLs and the data folder, which it then reads
# as the client does.
function(qel_windows_test)
  cmake_parse_arguments(ARG "IN_PROGRAM_FOLDER;RUN_BY_SCRIPT" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(test_${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(test_${ARG_NAME} PRIVATE ${ARG_LIBS} gtest gtest_main)
  target_compile_definitions(test_${ARG_NAME} PRIVATE
    QEL_PROGRAM_DIR="${QEL_PROGRAM_DIR}"
    QEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    QEL_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  if(ARG_IN_PROGRAM_FOLDER)
    set_target_properties(test_${ARG_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${QEL_PROGRAM_DIR}")
    add_dependencies(test_${ARG_NAME} qel_data qel_dlls)
  endif()
  if(NOT ARG_RUN_BY_SCRIPT)
    add_test(NAME windows.${ARG_NAME} COMMAND test_${ARG_NAME}
             WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
    set_tests_properties(windows.${ARG_NAME} PROPERTIES TIMEOUT 300
      FAIL_REGULAR_EXPRESSION "${QEL_WINE_CRASH}")
  endif()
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

qel_windows_test(NAME path_windows SOURCES tests/wux/file/path_windows.cpp LIBS wux_file)

add_executable(qel_launcher_stub tests/launcher/stub_program.cpp)
qel_windows_test(NAME launcher_windows SOURCES tests/launcher/launcher_test.cpp
  LIBS qel_launcher)
add_dependencies(test_launcher_windows qel_launcher_stub)
target_compile_definitions(test_launcher_windows PRIVATE
  QEL_STUB_PROGRAM="$<TARGET_FILE:qel_launcher_stub>")

# A host's client that ends while a program of its own keeps its connection.
add_executable(qel_host_stub tests/server/host_stub_windows.cpp)
target_link_libraries(qel_host_stub PRIVATE ws2_32)
target_link_options(qel_host_stub PRIVATE -municode)
qel_windows_test(NAME server_windows SOURCES tests/server/relay_windows.cpp
  LIBS yab qel_mail qel_startup)
add_dependencies(test_server_windows qel-server qel_argv_stub qel_host_stub)
target_compile_definitions(test_server_windows PRIVATE
  QEL_SERVER_PROGRAM="$<TARGET_FILE:qel-server>"
  QEL_ARGV_STUB="$<TARGET_FILE:qel_argv_stub>"
  QEL_HOST_STUB="$<TARGET_FILE:qel_host_stub>")

# The dialog needs a display: Wine draws it on the X server of the run.
qel_windows_test(NAME launcher_dialog_windows SOURCES tests/launcher/dialog_windows.cpp
  LIBS qel_launcher_dialog PNG::PNG gdi32)
target_sources(test_launcher_dialog_windows PRIVATE launcher/launcher.rc)
add_dependencies(test_launcher_dialog_windows qel_launcher_stub)
add_dependencies(test_launcher_dialog_windows launcher)
target_compile_definitions(test_launcher_dialog_windows PRIVATE
  QEL_STUB_PROGRAM="$<TARGET_FILE:qel_launcher_stub>"
  QEL_LAUNCHER_PROGRAM="$<TARGET_FILE:launcher>")
# The dialog draws with the game's font beside the programs when the system
# has no Japanese font: shown in a prefix without one, under code page 1252.
add_dependencies(test_launcher_dialog_windows qel_data)
add_test(NAME windows.launcher_western
  COMMAND bash "${CMAKE_SOURCE_DIR}/tests/launcher/western_windows.sh" "${CMAKE_CURRENT_BINARY_DIR}")
set_tests_properties(windows.launcher_western PROPERTIES TIMEOUT 600
  FAIL_REGULAR_EXPRESSION "${QEL_WINE_CRASH}")

# The whole client in this process, beside the data folder, on a scripted
# joystick: the title, the camp, the first floor, a fight and the save in
# ".qel" beside the executable. Run from other folders below (folders_*).
qel_windows_test(NAME playthrough_windows IN_PROGRAM_FOLDER RUN_BY_SCRIPT
  SOURCES tests/qel/scenes/playthrough_windows.cpp LIBS qel_scenes qel_startup qel_version)
# The C libraries open the data files by whole UTF-8 names through any folder.
qel_windows_test(NAME wide_names_windows SOURCES tests/wuxsys/wide_names_windows.cpp
  LIBS wuxsys wuxfont ovn)
add_dependencies(test_wide_names_windows qel_data qel_test_dlls)
# The log of a run, its lines and its last runs.
qel_windows_test(NAME log_windows SOURCES tests/qel/startup/log_windows.cpp
  LIBS qel_startup qel_state wux_system)
# A window program that logs, as the game does, started without a console.
add_executable(qel_log_stub WIN32 tests/qel/startup/log_stub_windows.cpp)
target_link_libraries(qel_log_stub PRIVATE qel_startup)
add_dependencies(test_log_windows qel_log_stub)
target_compile_definitions(test_log_windows PRIVATE
  QEL_LOG_STUB="$<TARGET_FILE:qel_log_stub>")
# The playthrough again from a folder of Latin-1 and Japanese characters and
# blanks under the ANSI code pages 1252 and 932, and from a read-only folder
# (its settings and saves then in the local application data folder).
foreach(mode IN ITEMS 1252 932 read-only)
  add_test(NAME windows.folders_${mode}
    COMMAND bash "${CMAKE_SOURCE_DIR}/tests/qel/scenes/folders_windows.sh" ${mode}
            "${QEL_PROGRAM_DIR}" "${CMAKE_BINARY_DIR}")
  set_tests_properties(windows.folders_${mode} PROPERTIES TIMEOUT 600
    RESOURCE_LOCK qel_program_folder FAIL_REGULAR_EXPRESSION "${QEL_WINE_CRASH}")
endforeach()
# Wine sets the dialog font anew for the Japanese run's code page: the
# dialog's Japanese font is back only after that run.
set_tests_properties(windows.folders_932 PROPERTIES
  RESOURCE_LOCK "qel_program_folder;wine_code_page")
set_tests_properties(windows.launcher_dialog_windows PROPERTIES RESOURCE_LOCK wine_code_page)
# Wine's server opens the files: it must run inside the read-only view, as
# the only Wine program of the time.
set_tests_properties(windows.folders_read-only PROPERTIES RUN_SERIAL TRUE)
# The programs themselves: qel.exe's error box and exit code, and qel.exe
# started by the relay server as the launcher starts it, joining as its
# handle name.
qel_windows_test(NAME programs_windows SOURCES tests/qel/main_windows.cpp
  LIBS yab qel_mail qel_launcher qel_startup qel_scenes wux_text PNG::PNG gdi32)
# It reads the screen into PNG files: libpng's DLL beside it too.
add_custom_target(qel_test_dlls
  COMMAND "${CMAKE_COMMAND}" -E copy_if_different ${QEL_WINDOWS_DLLS} "${CMAKE_CURRENT_BINARY_DIR}"
  VERBATIM)
add_dependencies(test_programs_windows qel qel-server qel_data qel_dlls qel_test_dlls)
add_dependencies(test_launcher_dialog_windows qel_test_dlls)
# It starts the whole client too: one client run at a time.
set_tests_properties(windows.programs_windows PROPERTIES RESOURCE_LOCK qel_program_folder)
# Its two games of one folder online, a run of its own under each code
# page (932 as a Japanese Windows starts it).
set(_online_one_folder
  --gtest_filter=QelExe.DISABLED_TwoGamesOfOneFolderPlayOnlineAndSeeEachOther
  --gtest_also_run_disabled_tests)
add_test(NAME windows.online_one_folder_1252 COMMAND test_programs_windows ${_online_one_folder}
  WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
add_test(NAME windows.online_one_folder_932
  COMMAND bash "${CMAKE_SOURCE_DIR}/tests/qel/codepage_windows.sh" "${CMAKE_BINARY_DIR}"
          "$<TARGET_FILE:test_programs_windows>" ${_online_one_folder})
set_tests_properties(windows.online_one_folder_1252 windows.online_one_folder_932 PROPERTIES
  TIMEOUT 600 FAIL_REGULAR_EXPRESSION "${QEL_WINE_CRASH}")
set_tests_properties(windows.online_one_folder_1252 PROPERTIES RESOURCE_LOCK qel_program_folder)
set_tests_properties(windows.online_one_folder_932 PROPERTIES
  RESOURCE_LOCK "qel_program_folder;wine_code_page")

# The game asked to end by its close box or a log-off, and the console it
# was started from closed: runs of their own, each starting the whole client.
set(_endings "QelExe.DISABLED_TheCloseBoxAndALogOffEndTheGameSavingItsSlot"
             "QelExe.DISABLED_ClosingTheConsoleItWasStartedFromLeavesTheGamePlaying")
foreach(_name IN ITEMS close_box console_close)
  list(POP_FRONT _endings _filter)
  add_test(NAME windows.end_${_name}
    COMMAND test_programs_windows --gtest_filter=${_filter} --gtest_also_run_disabled_tests
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  set_tests_properties(windows.end_${_name} PROPERTIES TIMEOUT 600
    RESOURCE_LOCK qel_program_folder FAIL_REGULAR_EXPRESSION "${QEL_WINE_CRASH}")
endforeach()

# The scripted client of the online runs, built for Windows beside the data
# folder: it joins the relay server and the scripted host of the Linux build
# (QEL_HOST_BUILD) as a guest, and they fight on the first floor together.
add_executable(qel_online_bot tests/qel/scenes/online/bot.cpp
  tests/qel/scenes/online/bot_windows.cpp)
target_link_libraries(qel_online_bot PRIVATE qel_scenes qel_startup PNG::PNG)
target_compile_definitions(qel_online_bot PRIVATE
  QEL_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
set_target_properties(qel_online_bot PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${QEL_PROGRAM_DIR}")
add_dependencies(qel_online_bot qel_data qel_dlls)
add_test(NAME windows.online_with_linux
  COMMAND bash "${CMAKE_SOURCE_DIR}/tests/qel/scenes/online/twoclients_windows.sh"
          "${QEL_PROGRAM_DIR}" "${CMAKE_BINARY_DIR}" "${QEL_HOST_BUILD}")
set_tests_properties(windows.online_with_linux PROPERTIES TIMEOUT 600
  FAIL_REGULAR_EXPRESSION "${QEL_WINE_CRASH}")

# The folder players get (scripts/windows-package.sh), installed stripped: a
# licence beside every DLL and every library linked into a program, no DLL
# missing, no symbols left.
add_test(NAME windows.package
  COMMAND "${CMAKE_SOURCE_DIR}/tests/scripts/check-windows-package.sh" "${CMAKE_BINARY_DIR}")
set_tests_properties(windows.package PROPERTIES TIMEOUT 300)

# Each program's icon, version information and application manifest.
get_property(_programs GLOBAL PROPERTY QEL_INSTALLED_PROGRAMS)
set(_files "")
foreach(_program IN LISTS _programs)
  list(APPEND _files "$<TARGET_FILE:${_program}>")
endforeach()
list(JOIN _files "|" _files)
qel_windows_test(NAME resources_windows SOURCES tests/install/resources_windows.cpp
  LIBS qel_startup qel_version version)
add_dependencies(test_resources_windows ${_programs})
target_compile_definitions(test_resources_windows PRIVATE QEL_PROGRAMS="${_files}")
