// The Windows side of the scripted client (bot_platform.h). Windows counts no
// thread's voluntary switches nor its time queued for a processor: no socket
// call is seen to sleep, and the client reports no wait. The data folder lies
// beside the executable, as qel.exe's does.
#include "qel/startup/startup.h"
#include "tests/qel/scenes/online/bot_platform.h"

#include <windows.h>

namespace qeltest::bot {

ThreadClock::ThreadClock() : source_(-1) {}

ThreadClock::~ThreadClock() = default;

Clock::duration ThreadClock::running() {
  FILETIME created{}, ended{}, kernel{}, user{};
  if (!::GetThreadTimes(::GetCurrentThread(), &created, &ended, &kernel, &user)) return {};
  auto ticks = [](const FILETIME& t) {
    return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  // In units of 100 ns.
  return std::chrono::nanoseconds((ticks(kernel) + ticks(user)) * 100);
}

Clock::duration ThreadClock::queued() const { return {}; }

ThreadCounts threadCounts() { return {}; }

long processId() { return long(::GetCurrentProcessId()); }

void prepareDrawing() {}

std::string gameProgram() { return qel::startup::executablePath(); }

}  // namespace qeltest::bot
