// A virtual X server of this test process alone, for the whole-game runs
// that ctest starts side by side: each starts its own Xvfb (the server picks
// a free display number itself and tells it through -displayfd, so parallel
// starts never race for one) and points DISPLAY at it before the first
// window opens. The server is this process's child and is ended, by its pid,
// when the process ends. The drawing tests instead each take one of the
// servers ./test.sh starts (tests/support/ctest_display.cpp).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

extern char** environ;

namespace qeltest {

class OwnDisplay {
 public:
  // Starts the server; raises when it does not answer within a minute (a
  // loaded machine can keep a starting Xvfb from its display for many seconds).
  OwnDisplay() {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("OwnDisplay: no pipe");
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb",   "-displayfd", fd.c_str(),  "-screen", "0",
                          "1280x1024x24", "-nolisten", "tcp", "-noreset", nullptr};
    // Its notes on the display numbers it tries go nowhere.
    posix_spawn_file_actions_t quiet;
    ::posix_spawn_file_actions_init(&quiet);
    ::posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = ::posix_spawnp(&pid_, "Xvfb", &quiet, nullptr,
                                       const_cast<char* const*>(argv), environ);
    ::posix_spawn_file_actions_destroy(&quiet);
    ::close(fds[1]);
    if (spawned != 0) {
      ::close(fds[0]);
      throw std::runtime_error("OwnDisplay: Xvfb could not be started");
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (::poll(&p, 1, 60000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) {
      stop();
      throw std::runtime_error("OwnDisplay: Xvfb gave no display number");
    }
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
  }
  ~OwnDisplay() { stop(); }
  OwnDisplay(const OwnDisplay&) = delete;
  OwnDisplay& operator=(const OwnDisplay&) = delete;

 private:
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = 0;
  }
  pid_t pid_ = 0;
};

}  // namespace qeltest
