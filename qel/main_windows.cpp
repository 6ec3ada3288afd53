// The game client's Windows entry point: the UTF-16 command line is split by
// the system's rule (CommandLineToArgvW) into UTF-8 arguments for the client,
// and an error that ends the run is shown in a message box titled "Error";
// the program then ends with status 1. Data, settings and saves lie beside
// the executable (wux/file/path_windows.cpp).
#include <cstdio>
#include <string>
#include <vector>

#include "qel/scenes/client.h"
#include "qel/startup/startup.h"
#include "qel_version.h"

// Last: windows.h defines near and far, names the engine's headers use.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  return qel::startup::runGuarded([] {
    std::vector<std::string> args = qel::startup::arguments(0, nullptr);
    if (args.size() == 2 && args[1] == "--version") {
      std::printf("qel %s\n", QEL_VERSION);
      return 0;
    }
    qel::installClientParts();
    return qel::mymain(args);
  });
}
