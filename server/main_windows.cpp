// The relay server's Windows entry point: the C runtime splits the UTF-16
// command line, and the arguments reach the server in UTF-8. What the server
// prints goes to its console and to ".qel\qel-server.log" (startLog), which
// keeps the last line when the console closes with the server.
#include <cstdio>
#include <string>
#include <vector>

#include "qel/startup/startup.h"
#include "qel/startup/startup_windows.h"
#include "qel_version.h"
#include "server/server.h"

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
  if (args.size() >= 3) qel::startup::startLog("qel-server", QEL_VERSION);
  int status = server::main(int(args.size()), pointers.data());
  qel::startup::stopLog();
  return status;
}
