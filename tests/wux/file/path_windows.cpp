// Windows roots of Path under Wine: the data folder and the home folder are
// the executable's folder, whatever the program path says and wherever the
// program was started from.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "wux/file/path.h"
#include "wuxsys/wide.h"

namespace {

namespace fs = std::filesystem;
using wux::file::Directory;
using wux::file::Path;

fs::path executableFolder() {
  wchar_t buffer[32768];
  DWORD length = ::GetModuleFileNameW(nullptr, buffer, 32768);
  return fs::path(std::wstring(buffer, length)).parent_path();
}

TEST(WindowsRoots, DataAndHomeAreTheExecutablesFolderFromAnywhere) {
  fs::path exe = executableFolder();
  fs::path elsewhere = fs::current_path() / "started elsewhere";
  fs::create_directories(elsewhere);
  fs::current_path(elsewhere);
  Path::resetRoots();
  Path::initialize("C:/some/other/place/qel.exe");

  EXPECT_TRUE(fs::equivalent(fs::u8path(Path::libDir().directory), exe));
  EXPECT_TRUE(fs::equivalent(fs::u8path(Path::homeDir().directory), exe));
  EXPECT_TRUE(fs::equivalent(fs::u8path(Path::iniDir().directory), elsewhere));
  EXPECT_TRUE(fs::equivalent(fs::u8path(Directory(true).directory), exe));
  EXPECT_EQ(Directory(false).directory, Path::iniDir().directory);

  // Saves go to ".qel" beside the executable.
  fs::remove_all(exe / ".qel");
  Path(std::string("$HOME/.qel")).mkdir();
  Path save(std::string("$HOME/.qel/save1.txt"));
  save.write("slot 1\n");
  EXPECT_TRUE(fs::exists(exe / ".qel" / "save1.txt"));
  EXPECT_EQ(save.read(), "slot 1\n");
  save.write("slot 1 again\n");
  EXPECT_EQ(Path(std::string("$LIB/.qel/save1.txt")).read(), "slot 1 again\n");

  // Relative names still come from the start folder.
  Path(std::string("local.txt")).write("here");
  EXPECT_TRUE(fs::exists(elsewhere / "local.txt"));
  fs::remove_all(exe / ".qel");
}

// A player reads the missing file's whole Windows name (backslashes, the
// drive), not the engine's "$LIB" or "$HOME".
TEST(WindowsRoots, MissingFilesRaiseFileErrorsNamingThemInWindowsForm) {
  Path::resetRoots();
  Path::initialize("qel.exe");
  const std::string exe = wuxsys::utf8(executableFolder().wstring());
  for (const char* name : {"$LIB/no such file.txt", "$HOME/.qel/no such/file.txt"}) {
    SCOPED_TRACE(name);
    const std::string rest = std::string(name).substr(std::string(name).find('/') + 1);
    std::string shown = exe + "\\" + rest;
    std::replace(shown.begin(), shown.end(), '/', '\\');
    try {
      Path(std::string(name)).read();
      ADD_FAILURE() << "no error";
    } catch (const wux::file::MissingFile& error) {
      EXPECT_EQ(std::string(error.what()).rfind(shown + ": ", 0), 0u) << error.what();
      EXPECT_EQ(std::string(error.what()).find('$'), std::string::npos) << error.what();
    }
    EXPECT_FALSE(Path(std::string(name)).exists());
  }
}

// A lock file is held by one holder at a time, in this process too, and goes
// with its last holder.
TEST(WindowsRoots, ALockFileHasOneHolderAndGoesWithIt) {
  wux::file::Path::resetRoots();
  const wux::file::Path path("$HOME/.qel/locktest.lock");
  std::unique_ptr<wux::file::FileLock> first = wux::file::FileLock::tryLock(path);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(wux::file::FileLock::tryLock(path), nullptr);
  first.reset();
  EXPECT_FALSE(path.exists());
  EXPECT_NE(wux::file::FileLock::tryLock(path), nullptr);
}

}  // namespace
