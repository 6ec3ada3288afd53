// What the scripted client of the online runs (bot.cpp) asks of the system
// it runs on: one file per platform beside it (bot_posix.cpp on Linux,
// bot_windows.cpp in the Windows build). Test code only.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace qeltest::bot {

using Clock = std::chrono::steady_clock;

// The calling thread's time on a processor, and its time queued for one, as
// the system counts them (the queued time stays 0 where the system does not
// say).
class ThreadClock {
 public:
  ThreadClock();
  ~ThreadClock();
  ThreadClock(const ThreadClock&) = delete;
  ThreadClock& operator=(const ThreadClock&) = delete;

  static Clock::duration running();
  Clock::duration queued() const;

 private:
  intptr_t source_;  // where the queued time is read, -1 for none
};

// What the system has counted of the calling thread so far: the times it gave
// up the processor of its own accord, and its page faults (0 where the system
// does not count them).
struct ThreadCounts {
  long switches = 0;
  long minorFaults = 0;
  long majorFaults = 0;
};
ThreadCounts threadCounts();

// This process's id.
long processId();

// Readies the process for drawing, before the game opens its window.
void prepareDrawing();

// The program path the game is started as: its data folder lies beside it.
std::string gameProgram();

}  // namespace qeltest::bot
