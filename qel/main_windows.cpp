// The game client's Windows entry point: the UTF-16 command line is split by
// the system's rule (CommandLineToArgvW) into UTF-8 arguments for the client,
// what the client prints goes to ".qel\qel.log" as well (startLog), and an
// error that ends the run is shown in a message box titled "Error"; the
// program then ends with status 1. A file missing from the game's folder is
// told as such: which one, and that the folder must be unpacked again. Data
// lie beside the executable, settings and saves in ".qel" beside it or in the
// local application data folder (wux/file/path_windows.cpp).
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "qel/scenes/client.h"
#include "qel/startup/startup.h"
#include "qel_version.h"
#include "wux/file/path.h"

// Last: windows.h defines near and far, names the engine's headers use.
#include <windows.h>

namespace {

// The box's first sentences for a file the game's folder should hold.
std::string missingFileMessage(const wux::file::MissingFile& error) {
  return "A file of the game is missing: " + error.file() +
         "\n\nThe game's folder is incomplete. Unpack the whole game folder again and start "
         "qel.exe from it.\n\nDetail: " +
         error.what();
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  int status = qel::startup::runGuarded([] {
    std::vector<std::string> args = qel::startup::arguments(0, nullptr);
    if (args.size() == 2 && args[1] == "--version") {
      std::printf("qel %s\n", QEL_VERSION);
      return 0;
    }
    qel::startup::startLog("qel", QEL_VERSION);
    try {
      qel::installClientParts();
      return qel::mymain(args);
    } catch (const wux::file::MissingFile& error) {
      const std::string& folder = wux::file::Path::libDir().directory;
      if (error.file().starts_with(folder)) throw std::runtime_error(missingFileMessage(error));
      throw;
    }
  });
  qel::startup::stopLog();
  return status;
}
