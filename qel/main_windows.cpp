// The game client's Windows entry point: the UTF-16 command line is split by
// the system's rule (CommandLineToArgvW) into UTF-8 arguments for the client,
// what the client prints goes to ".qel\qel.log" as well (startLog), and an
// error that ends the run is shown in a message box titled "Error", in the
// game's language with the error's own text kept after "詳細: "; the program
// then ends with status 1. A file missing from the game's folder, a data file
// or a DLL the game loads itself, is told as such: which one, and that the
// folder must be unpacked again. Data lie beside the executable, settings and
// saves in ".qel" beside it or in the local application data folder
// (wux/file/path_windows.cpp).
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "qel/scenes/client.h"
#include "qel/startup/startup.h"
#include "qel_version.h"
#include "wux/file/path.h"

// Last: windows.h defines near and far, names the engine's headers use.
#include <windows.h>

namespace {

// A file of the game's folder is missing: what to do about it is ours to say.
std::string missingFileMessage(const wux::file::MissingFile& error) {
  return "ゲームのファイルが見つからないよ: " + error.file() +
         "\n\nゲームのフォルダがそろっていないみたい。フォルダをまるごと展開しなおして、"
         "そこから qel.exe を起動してね。\n\n詳細: " +
         error.what();
}

void report(std::string_view message, bool explained) {
  if (explained) {
    qel::startup::showError(message);
    return;
  }
  qel::startup::showError("エラーが起きたので、ゲームを終了するよ。\n\n詳細: " +
                          std::string(message));
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  bool explained = false;
  int status = qel::startup::runGuarded(
      [&explained] {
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
          if (!error.file().starts_with(folder)) throw;
          explained = true;
          throw std::runtime_error(missingFileMessage(error));
        }
      },
      [&explained](std::string_view message) { report(message, explained); });
  qel::startup::stopLog();
  return status;
}
