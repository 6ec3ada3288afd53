// The Windows log of a run (startLog): what the game prints reaches the file
// in ".qel" even though a window program's outputs go nowhere, the lines name
// files in the system's form, only the last runs are kept, and a second game
// started from the same folder neither renames nor takes the first one's log.
// A window program started without a console (the host's game, started by
// the relay server) logs every line it prints, its closing line too.
#include <windows.h>

#include <gtest/gtest.h>

#include <io.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "qel/startup/startup.h"
#include "qel/startup/startup_windows.h"
#include "qel/state/player.h"
#include "wux/file/path.h"
#include "wux/system/config.h"
#include "wux/text/tree.h"
#include "wuxsys/wide.h"

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// How many times `line` stands in `log`.
size_t occurrences(const std::string& log, const std::string& line) {
  size_t count = 0;
  for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + line.size()))
    ++count;
  return count;
}

struct Log : testing::Test {
  void SetUp() override {
    settings = fs::path(wuxsys::userFolder().value().folder) / ".qel";
    fs::create_directories(settings);
    for (const char* file :
         {"logtest.log", "logtest.1.log", "logtest.2.log", "logtest.3.log", "logtest-2.log",
          "logtest-2.1.log", "logstub.log", "logstub.1.log", "logstub.2.log"})
      fs::remove(settings / file);
    wux::file::Path::resetRoots();
  }
  fs::path settings;
};

TEST_F(Log, AReplacedSettingAndAFailedSaveAreLoggedWithWindowsNames) {
  std::ofstream(settings / "logtest-config.txt") << "fsaa lots\n";
  // The save cannot take its place: a folder holds its name.
  const fs::path slot = settings / "save7.txt";
  fs::remove_all(slot);
  fs::create_directories(slot / "in the way");

  qel::startup::startLog("logtest", "1.0");
  wux::system::ConfigFile config(wux::file::Path("$HOME/.qel/logtest-config.txt"));
  EXPECT_EQ(config.get("fsaa", int32_t{0}, 0, 16), 0);
  auto save = qel::SaveData::create(7, wux::text::Tree());
  EXPECT_FALSE(save->save());
  std::cerr << "the last line, through the C++ stream\n";
  qel::startup::stopLog();
  fs::remove_all(slot);

  const std::string log = readAll(settings / "logtest.log");
  const std::string folder = wuxsys::utf8(settings.wstring());
  EXPECT_EQ(log.rfind("logtest 1.0, started ", 0), 0u) << log;
  EXPECT_NE(log.find(folder + "\\logtest-config.txt: fsaa \"lots\" cannot be used; the default 0 "
                              "takes its place\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("couldn't save " + folder + "\\save7.txt\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("the last line, through the C++ stream\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("$HOME"), std::string::npos) << log;
  // Printing after the log is stopped still works.
  EXPECT_GE(std::fprintf(stderr, "after the log\n"), 0);
}

TEST_F(Log, OnlyTheLastThreeRunsAreKept) {
  for (int run = 1; run <= 4; ++run) {
    qel::startup::startLog("logtest", "1.0");
    std::fprintf(stderr, "run %d\n", run);
    qel::startup::stopLog();
  }
  EXPECT_NE(readAll(settings / "logtest.log").find("run 4\r\n"), std::string::npos);
  EXPECT_NE(readAll(settings / "logtest.1.log").find("run 3\r\n"), std::string::npos);
  EXPECT_NE(readAll(settings / "logtest.2.log").find("run 2\r\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(settings / "logtest.3.log"));
}

// The other game of the test below, run as a program of its own: it logs,
// says it is ready, and stops when told. (No fixture: the files it would
// clear are the test's.)
TEST(LogOfAnotherGame, DISABLED_AnotherGameOfTheFolder) {
  qel::startup::startLog("logtest", "1.0");
  std::fprintf(stderr, "the other game's line\n");
  HANDLE ready = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, L"Local\\qel-logtest-ready");
  HANDLE end = ::OpenEventW(SYNCHRONIZE, FALSE, L"Local\\qel-logtest-end");
  ASSERT_NE(ready, nullptr);
  ASSERT_NE(end, nullptr);
  ::SetEvent(ready);
  ::WaitForSingleObject(end, 60000);
  std::fprintf(stderr, "the other game's last line\n");
  qel::startup::stopLog();
  ::CloseHandle(ready);
  ::CloseHandle(end);
}

TEST_F(Log, ASecondGameOfTheFolderLogsBesideTheFirst) {
  fs::path previous = settings / "logtest.log";
  std::ofstream(previous, std::ios::binary) << "a run before both\n";
  HANDLE ready = ::CreateEventW(nullptr, TRUE, FALSE, L"Local\\qel-logtest-ready");
  HANDLE end = ::CreateEventW(nullptr, TRUE, FALSE, L"Local\\qel-logtest-end");
  wchar_t self[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring line = L"\"" + std::wstring(self) +
                      L"\" --gtest_filter=LogOfAnotherGame.DISABLED_AnotherGameOfTheFolder "
                      L"--gtest_also_run_disabled_tests";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION other{};
  ASSERT_TRUE(::CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &other));
  EXPECT_EQ(::WaitForSingleObject(ready, 60000), WAIT_OBJECT_0) << "the other game never logged";

  qel::startup::startLog("logtest", "1.0");
  std::fprintf(stderr, "this game's line\n");
  qel::startup::stopLog();
  ::SetEvent(end);
  EXPECT_EQ(::WaitForSingleObject(other.hProcess, 60000), WAIT_OBJECT_0);
  DWORD code = 1;
  ::GetExitCodeProcess(other.hProcess, &code);
  EXPECT_EQ(code, 0u);
  ::CloseHandle(other.hThread);
  ::CloseHandle(other.hProcess);
  ::CloseHandle(ready);
  ::CloseHandle(end);

  // The first game's log is whole under its own name, the run before it
  // rotated once; the second game's log lies beside it.
  const std::string first = readAll(settings / "logtest.log");
  EXPECT_NE(first.find("the other game's line\r\n"), std::string::npos) << first;
  EXPECT_NE(first.find("the other game's last line\r\n"), std::string::npos) << first;
  EXPECT_EQ(first.find("this game's line"), std::string::npos) << first;
  EXPECT_EQ(readAll(settings / "logtest.1.log"), "a run before both\n");
  const std::string second = readAll(settings / "logtest-2.log");
  EXPECT_NE(second.find("this game's line\r\n"), std::string::npos) << second;
}

// Another holder of the error output's writing end (under Wine every program
// started meanwhile gets one, the desktop process too) keeps the pipe open:
// stopping the log still ends, with every line printed before it written.
TEST_F(Log, StopsWhileAnotherHolderKeepsTheOutputOpen) {
  const int console = ::_dup(2);
  qel::startup::startLog("logtest", "1.0");
  HANDLE kept = nullptr;
  ASSERT_TRUE(::DuplicateHandle(::GetCurrentProcess(), HANDLE(::_get_osfhandle(2)),
                                ::GetCurrentProcess(), &kept, 0, FALSE, DUPLICATE_SAME_ACCESS));
  std::fprintf(stderr, "printed before the stop\n");
  HANDLE stopped = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread stopper([stopped] {
    qel::startup::stopLog();
    ::SetEvent(stopped);
  });
  if (::WaitForSingleObject(stopped, 60000) != WAIT_OBJECT_0) {
    // The stop hangs: say so on the output the test had and end here.
    const char message[] = "log_windows: stopLog still waits after 60 s for the pipe to close\n";
    ::_write(console, message, sizeof message - 1);
    ::TerminateProcess(::GetCurrentProcess(), 1);
  }
  stopper.join();
  ::CloseHandle(stopped);
  ::CloseHandle(kept);
  ::_close(console);
  EXPECT_NE(readAll(settings / "logtest.log").find("printed before the stop\r\n"),
            std::string::npos);
}

// The relay server's part in the test below, run as a program of its own in
// a console of its own: starts the logging window program without a
// console, as the server starts the host's game, and ends with its code.
TEST(LogOfADetachedGame, DISABLED_StartTheGameDetached) {
  std::string error;
  HANDLE game = qel::startup::startWatchedProgram({QEL_LOG_STUB, "logstub"}, error,
                                                  qel::startup::Console::none);
  ASSERT_NE(game, nullptr) << error;
  ASSERT_EQ(::WaitForSingleObject(game, 60000), WAIT_OBJECT_0);
  DWORD code = 1;
  ::GetExitCodeProcess(game, &code);
  ::CloseHandle(game);
  EXPECT_EQ(code, 0u);
}

// A window program started detached, by a program with a console of its own
// (the launcher's relay server) or without one, has no output of its own:
// what it prints still reaches its log, up to the closing line.
TEST_F(Log, AGameStartedWithoutAConsoleLogsEveryLine) {
  wchar_t self[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  struct Case {
    const char* name;
    DWORD flags;  // how the first program is started
    std::wstring line;
  } cases[] = {
      {"by a program in a console of its own", CREATE_NEW_CONSOLE,
       L"\"" + std::wstring(self) +
           L"\" --gtest_filter=LogOfADetachedGame.DISABLED_StartTheGameDetached "
           L"--gtest_also_run_disabled_tests"},
      {"by a program without a console", DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP,
       L"\"" + wuxsys::wide(QEL_LOG_STUB).value() + L"\" logstub"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(settings / "logstub.log");
    const std::wstring program =
        c.flags == CREATE_NEW_CONSOLE ? std::wstring(self) : wuxsys::wide(QEL_LOG_STUB).value();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(::CreateProcessW(program.c_str(), c.line.data(), nullptr, nullptr, FALSE, c.flags,
                                 nullptr, nullptr, &startup, &started));
    EXPECT_EQ(::WaitForSingleObject(started.hProcess, 90000), WAIT_OBJECT_0);
    DWORD code = 1;
    ::GetExitCodeProcess(started.hProcess, &code);
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    EXPECT_EQ(code, 0u);

    const std::string log = readAll(settings / "logstub.log");
    EXPECT_EQ(log.rfind("logstub 1.0, started ", 0), 0u) << log;
    // Each line once: none missing, none written twice.
    for (const char* line : {"a line of the standard output\r\n", "a line of the error output\r\n",
                             "the closing line, through the C++ stream\r\n"})
      EXPECT_EQ(occurrences(log, line), 1u) << line << " in:\n" << log;
  }
}

}  // namespace
