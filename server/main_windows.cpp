// The relay server's Windows entry point: the C runtime splits the UTF-16
// command line, and the arguments reach the server in UTF-8. What the server
// prints goes to its console and to ".qel\qel-server.log" (startLog, which
// shows the console handle names as typed, whatever its code page). When the
// console is closed, Ctrl+C is pressed in it or the user's session ends, the
// log gets a last line saying so before the system ends the server.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "qel/startup/startup.h"
#include "qel/startup/startup_windows.h"
#include "qel_version.h"
#include "server/server.h"

namespace {

const char* endedBy(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT: return "Ctrl+C was pressed in its console";
    case CTRL_BREAK_EVENT: return "Ctrl+Break was pressed in its console";
    case CTRL_CLOSE_EVENT: return "its console was closed";
    case CTRL_LOGOFF_EVENT: return "the user is logging off";
    case CTRL_SHUTDOWN_EVENT: return "the system is shutting down";
    default: return nullptr;
  }
}

// Runs on a thread of its own; the system's default handling then ends the
// process. The line reaches the console (if still there) and the log.
BOOL WINAPI onConsoleEvent(DWORD event) {
  if (const char* why = endedBy(event)) {
    std::fprintf(stderr, "qel-server: session ended: %s\n", why);
    qel::startup::stopLog();
  }
  return FALSE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  try {
    for (int i = 0; i < argc; ++i) args.push_back(qel::startup::utf8(argv[i]));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Error: %s\n", error.what());
    return 1;
  }
  std::vector<char*> pointers;
  for (std::string& arg : args) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  // Only a run that serves has something to keep.
  if (args.size() >= 3) {
    qel::startup::startLog("qel-server", QEL_VERSION);
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
  }
  int status = server::main(int(args.size()), pointers.data());
  qel::startup::stopLog();
  return status;
}
