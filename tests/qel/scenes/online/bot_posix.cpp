// The Linux side of the scripted client (bot_platform.h): the kernel's
// per-thread counts and clocks, and the data folder of the build.
#include <fcntl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/qel/scenes/online/bot_platform.h"
#include "tests/support/mesa_pin.h"

namespace qeltest::bot {

ThreadClock::ThreadClock() : source_(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}

ThreadClock::~ThreadClock() {
  if (source_ >= 0) ::close(int(source_));
}

Clock::duration ThreadClock::running() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// "<running> <queued> <time slices>", in nanoseconds.
Clock::duration ThreadClock::queued() const {
  char text[128];
  const ssize_t n = source_ >= 0 ? ::pread(int(source_), text, sizeof text - 1, 0) : -1;
  if (n <= 0) return {};
  text[n] = '\0';
  char* second = nullptr;
  std::strtoull(text, &second, 10);
  return std::chrono::nanoseconds(std::strtoull(second, nullptr, 10));
}

ThreadCounts threadCounts() {
  rusage usage{};
  ::getrusage(RUSAGE_THREAD, &usage);
  return {usage.ru_nvcsw, usage.ru_minflt, usage.ru_majflt};
}

long processId() { return long(::getpid()); }

void prepareDrawing() { (void)MESA_DRIVER_PINNED; }

// The build's own data folder: the client lies elsewhere (beside a copy of
// the relay server, as "qel").
std::string gameProgram() { return std::string(QEL_PROGRAM_DIR) + "/qel"; }

}  // namespace qeltest::bot
