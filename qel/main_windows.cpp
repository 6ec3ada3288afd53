// The game client's Windows entry point: the UTF-16 command line is split by
// the system's rule (CommandLineToArgvW) into UTF-8 arguments for the client,
// what the client prints goes to ".qel\qel.log" as well (startLog), and an
// error that ends the run is shown in a message box titled "Error", in the
// game's language with the error's own text kept after "詳細: "; the program
// then ends with status 1. A file missing from the game's folder, a data file
// or a DLL the game loads itself, is told as such: which one, and that the
// folder must be unpacked again. Every DLL of the folder is checked first,
// and those the program links are loaded late, from the folder, by the game
// itself: a missing one gets the same box. Data lie beside the executable, settings and
// saves in ".qel" beside it or in the local application data folder
// (wux/file/path_windows.cpp).
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "qel/scenes/client.h"
#include "qel/startup/startup.h"
#include "qel/startup/startup_windows.h"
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

// The DLLs of the game's folder, and those of them the program loads late:
// the system would report a missing one before the game could.
constexpr const char* FOLDER_DLLS[] = {QEL_FOLDER_DLLS};
constexpr const char* DELAYED_DLLS[] = {QEL_DELAYED_DLLS};

// Every DLL is in the folder, and the late ones are loaded from there before
// anything of theirs is used; a missing one is a missing file of the folder.
void loadProgramLibraries() {
  const std::string folder = qel::startup::executableFolder();
  for (const char* name : FOLDER_DLLS) {
    const std::string file = folder + "\\" + name;
    if (::GetFileAttributesW(qel::startup::wide(file).c_str()) == INVALID_FILE_ATTRIBUTES)
      throw wux::file::MissingFile(
          file, "couldn't load it: " + qel::startup::systemMessage(::GetLastError()));
  }
  for (const char* name : DELAYED_DLLS) {
    const std::string file = folder + "\\" + name;
    if (::LoadLibraryExW(qel::startup::wide(file).c_str(), nullptr,
                         LOAD_WITH_ALTERED_SEARCH_PATH) == nullptr)
      throw std::runtime_error("couldn't load " + file + ": " +
                               qel::startup::systemMessage(::GetLastError()));
  }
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
        // A window program has no console on Windows; Wine gives it the one
        // it was started from, and ends it unsaved when that is closed. What
        // it prints is kept in the log.
        ::FreeConsole();
        qel::startup::startLog("qel", QEL_VERSION);
        try {
          loadProgramLibraries();
        } catch (const wux::file::MissingFile& error) {
          explained = true;
          throw std::runtime_error(missingFileMessage(error));
        }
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
