// The relay server's entry point on Linux and other POSIX systems. When Ctrl+C
// is pressed in its terminal (SIGINT), the terminal is closed (SIGHUP) or the
// system asks it to end (SIGTERM: kill, a log-out or shutdown), the server
// says so in a last line, then ends by that signal as it would without the
// line. The handler writes a fixed text: nothing else is safe there.
#include <signal.h>
#include <unistd.h>

#include <string_view>

#include "server/server.h"

namespace {

constexpr std::string_view endedBy(int signal) {
  switch (signal) {
    case SIGINT: return "qel-server: session ended: Ctrl+C was pressed in its terminal\n";
    case SIGHUP: return "qel-server: session ended: its terminal was closed\n";
    case SIGTERM: return "qel-server: session ended: it was asked to end (SIGTERM)\n";
    default: return {};
  }
}

constexpr int ENDING_SIGNALS[] = {SIGINT, SIGHUP, SIGTERM};

// Runs with the other ending signals blocked, so one line at most is written.
// The signal is then delivered again with its default action, which ends the
// server.
void onEndingSignal(int signal) {
  const std::string_view line = endedBy(signal);
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
  ::signal(signal, SIG_DFL);
  ::raise(signal);
  sigset_t own;
  sigemptyset(&own);
  sigaddset(&own, signal);
  ::sigprocmask(SIG_UNBLOCK, &own, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  // Only a run that serves has a session to end. A signal the server was
  // started ignoring (nohup's SIGHUP) stays ignored.
  if (argc >= 3) {
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : ENDING_SIGNALS) sigaddset(&action.sa_mask, signal);
    for (int signal : ENDING_SIGNALS) {
      struct sigaction before {};
      if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
        ::sigaction(signal, &action, nullptr);
    }
  }
  return server::main(argc, argv);
}
