// wux.system.endrequests: the system's ways of asking a running program to
// end, caught so that the game ends as ESC ends it, saving first, instead of
// being cut off. On Linux SIGTERM (a log-out or shutdown, `kill`), SIGHUP
// (its terminal closed) and SIGINT (Ctrl+C); on Windows the console's Ctrl+C,
// Ctrl+Break and close, and the session's log-off and shutdown, both as
// console events and as the messages the system sends every window
// (endrequests_posix.cpp, endrequests_windows.cpp). A catcher only counts the
// request; the game loop reads the count at every frame as its quit flag
// (GameLoop::runScene). A further request while the game saves counts again
// and cuts nothing short; the scene that shows a save failed then
// (GameLoop::runLastScene) ends only on a request made while it runs. Once
// begun, the catching lasts until the process ends: a request that comes as
// the program ends after its run (a burst of signals, one still pending) is
// counted for nothing and cuts nothing off. Where the system ends the
// program as soon as it has told it (Windows' console close, log-off and
// shutdown), the catcher holds the system back until the program has ended
// by itself, or as long as the system allows.
#pragma once

#include <cstdint>

namespace wux::system {

// The requests caught since the program started; only ever grows.
uint32_t endRequests();
// Counts one request, as a catcher does (async-signal-safe).
void requestEnd();

// Catches the end requests from its making until the process ends (its end
// lets nothing go: the program is ending then). One at a time (the client's
// run); a later one catches as the first did.
class EndRequestCatcher {
 public:
  EndRequestCatcher();
  EndRequestCatcher(const EndRequestCatcher&) = delete;
  EndRequestCatcher& operator=(const EndRequestCatcher&) = delete;

  // endRequests() just before it began to catch: the requests counted past
  // it are the run's, from its first instant on (before its game loop was
  // made too).
  uint32_t before() const { return countBefore; }

 private:
  const uint32_t countBefore = endRequests();
};

}  // namespace wux::system
