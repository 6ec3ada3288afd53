// The end requests on Linux: SIGTERM, SIGHUP and SIGINT. The handler only
// counts; SA_RESTART keeps a save being written from failing with EINTR.
#include <signal.h>

#include <array>

#include "wux/system/endrequests.h"

namespace wux::system {

namespace {

constexpr std::array<int, 3> SIGNALS = {SIGTERM, SIGHUP, SIGINT};
std::array<struct sigaction, SIGNALS.size()> before{};

void onSignal(int) { requestEnd(); }

}  // namespace

EndRequestCatcher::EndRequestCatcher() {
  struct sigaction action {};
  action.sa_handler = &onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < SIGNALS.size(); ++i) {
    ::sigaction(SIGNALS[i], &action, &before[i]);
    // A signal the program was started to ignore (nohup) stays ignored.
    if (before[i].sa_handler == SIG_IGN) ::sigaction(SIGNALS[i], &before[i], nullptr);
  }
}

EndRequestCatcher::~EndRequestCatcher() {
  for (size_t i = 0; i < SIGNALS.size(); ++i) ::sigaction(SIGNALS[i], &before[i], nullptr);
}

}  // namespace wux::system
