// Windows roots of Path under Wine: the data folder and the home folder are
// the executable's folder, whatever the program path says and wherever the
// program was started from.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "wux/file/path.h"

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

TEST(WindowsRoots, MissingFilesRaiseFileErrorsNamingThem) {
  Path::resetRoots();
  try {
    Path(std::string("$LIB/no such file.txt")).read();
    FAIL() << "no error";
  } catch (const wux::file::FileError& error) {
    EXPECT_EQ(std::string(error.what()).rfind("$LIB/no such file.txt: ", 0), 0u) << error.what();
  }
  EXPECT_FALSE(Path(std::string("$LIB/no such file.txt")).exists());
}

}  // namespace
