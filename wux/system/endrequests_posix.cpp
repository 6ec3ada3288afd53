// The end requests on Linux: SIGTERM, SIGHUP and SIGINT. The handler only
// counts; SA_RESTART keeps a save being written from failing with EINTR. It
// stays until the process ends: put back to the default action as the run
// ends, a signal of a burst still pending (or one more) would end the
// program by the signal after it had saved.
#include <signal.h>

#include <array>

#include "wux/system/endrequests.h"

namespace wux::system {

namespace {

constexpr std::array<int, 3> SIGNALS = {SIGTERM, SIGHUP, SIGINT};

void onSignal(int) { requestEnd(); }

}  // namespace

EndRequestCatcher::EndRequestCatcher() {
  struct sigaction action {};
  action.sa_handler = &onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : SIGNALS) {
    struct sigaction earlier {};
    ::sigaction(number, &action, &earlier);
    // A signal the program was started to ignore (nohup) stays ignored.
    if (earlier.sa_handler == SIG_IGN) ::sigaction(number, &earlier, nullptr);
  }
}

}  // namespace wux::system
