// wux.system.endrequests: the system's ways of asking a running program to
// end, caught so that the game ends as ESC ends it, saving first, instead of
// being cut off. On Linux SIGTERM (a log-out or shutdown, `kill`), SIGHUP
// (its terminal closed) and SIGINT (Ctrl+C); on Windows the console's Ctrl+C,
// Ctrl+Break and close, and the session's log-off and shutdown, both as
// console events and as the messages the system sends every window
// (endrequests_posix.cpp, endrequests_windows.cpp). A catcher only counts the
// request; the game loop reads the count at every frame as its quit flag
// (GameLoop::runScene). A further request while the game saves counts again
// and cuts nothing short. Where the system ends the program as soon as it
// has told it (Windows' console close, log-off and shutdown), the catcher
// holds the system back until the program has ended by itself, or as long as
// the system allows.
#pragma once

#include <cstdint>

namespace wux::system {

// Catches the end requests for as long as it lives; the handlers the process
// had before come back at its end. One at a time (the client's run).
class EndRequestCatcher {
 public:
  EndRequestCatcher();
  ~EndRequestCatcher();
  EndRequestCatcher(const EndRequestCatcher&) = delete;
  EndRequestCatcher& operator=(const EndRequestCatcher&) = delete;
};

// The requests caught since the program started; only ever grows.
uint32_t endRequests();
// Counts one request, as a catcher does (async-signal-safe).
void requestEnd();

}  // namespace wux::system
