// Stands in for the game in the log tests: a window program, as qel.exe is,
// that logs under the name given as its first argument, prints a line to
// each output through C and C++, and ends. Started without a console (as the
// relay server starts the host's game) its lines must still reach the log.
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "qel/startup/startup.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  std::vector<std::string> args = qel::startup::arguments(0, nullptr);
  if (args.size() < 2) return 2;
  qel::startup::startLog(args[1], "1.0");
  std::fprintf(stdout, "a line of the standard output\n");
  std::fprintf(stderr, "a line of the error output\n");
  std::cerr << "the closing line, through the C++ stream\n";
  qel::startup::stopLog();
  return 0;
}
