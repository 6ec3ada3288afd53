// POSIX side of the start-up services (Linux: the program's path from /proc).
#include "qel/startup/startup.h"

#include <spawn.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace qel::startup {

const std::string_view PROGRAM_SUFFIX = "";

std::vector<std::string> arguments(int argc, char** argv) { return {argv, argv + argc}; }

std::string executablePath() {
  // Grows until the link fits: readlink does not say when it cut the name.
  for (size_t size = 256;; size *= 2) {
    std::string buffer(size, '\0');
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) throw std::runtime_error(std::string("/proc/self/exe: ") + std::strerror(errno));
    if (size_t(n) < buffer.size()) {
      buffer.resize(size_t(n));
      return buffer;
    }
  }
}

std::string executableFolder() {
  std::string path = executablePath();
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool startProgram(const std::vector<std::string>& args, std::string& error) {
  if (args.empty()) {
    error = "no program to start";
    return false;
  }
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  // glibc's posix_spawn reports a failed exec as its result, so a missing or
  // unrunnable program is a failure here, not a silent child exit.
  int rc = ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    error = std::strerror(rc);
    return false;
  }
  return true;
}

void showError(std::string_view message) {
  std::fprintf(stderr, "Error: %.*s\n", int(message.size()), message.data());
}

// The error output is the terminal's (or the service journal's): no log file.
void startLog(std::string_view, std::string_view) {}
void stopLog() {}

}  // namespace qel::startup
