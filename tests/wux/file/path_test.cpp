#include "wux/file/path.h"

#include "tests/wux/file/temp_layout.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using qeltest::TempLayout;
using wux::file::FileError;
using wux::file::Path;

namespace {

class PathTest : public ::testing::Test {
 protected:
  TempLayout layout;
};

// Each root names its own folder, and the resolved name works from there.
TEST_F(PathTest, RootsReadAndWriteTheirOwnFolders) {
  fs::create_directory(layout.home / ".qel");
  fs::create_directory(layout.start / "data");
  struct Case {
    const char* text;
    fs::path folder;
    const char* resolved;
    fs::path file;
  } cases[] = {
      {"$LIB/font.ttf", layout.program, "./font.ttf", layout.program / "font.ttf"},
      {"$HOME/.qel/save1.txt", layout.home, "./.qel/save1.txt", layout.home / ".qel/save1.txt"},
      {"data/x.txt", layout.start, "data/x.txt", layout.start / "data/x.txt"},
      {"$LIB", layout.start, "$LIB", layout.start / "$LIB"},  // no prefix without its slash
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Path path(c.text);
    EXPECT_EQ(path.realPath(), c.resolved);
    EXPECT_EQ(TempLayout::cwd(), c.folder.string());
    EXPECT_FALSE(path.exists());
    path.write(std::string("bytes of ") + c.text);
    EXPECT_TRUE(path.exists());
    EXPECT_EQ(TempLayout::slurp(c.file), std::string("bytes of ") + c.text);
    EXPECT_EQ(path.read(), std::string("bytes of ") + c.text);
  }
  // An absolute name works whatever folder was entered last.
  Path absolute((layout.root / "abs.txt").string());
  Path("$HOME/x").realPath();
  absolute.write("abs");
  EXPECT_EQ(TempLayout::slurp(layout.root / "abs.txt"), "abs");
}

TEST_F(PathTest, RelativeNamesFollowTheStartFolderAfterOtherRoots) {
  TempLayout::put(layout.start / "x.txt", "start");
  TempLayout::put(layout.program / "x.txt", "program");
  TempLayout::put(layout.home / "x.txt", "home");
  EXPECT_EQ(Path("$LIB/x.txt").read(), "program");
  EXPECT_EQ(Path("x.txt").read(), "start");
  EXPECT_EQ(Path("$HOME/x.txt").read(), "home");
  EXPECT_EQ(Path("x.txt").read(), "start");
}

// The working directory is entered only when the root changes: a folder
// change made behind Path's back is not undone by a second access.
TEST_F(PathTest, ConsecutiveAccessesToOneRootEnterItOnce) {
  Path("$LIB/a").realPath();
  EXPECT_EQ(TempLayout::cwd(), layout.program.string());
  fs::current_path(layout.root);
  Path("$LIB/b").realPath();
  EXPECT_EQ(TempLayout::cwd(), layout.root.string());
  Path("$HOME/c").realPath();
  Path("$LIB/d").realPath();
  EXPECT_EQ(TempLayout::cwd(), layout.program.string());
}

TEST_F(PathTest, DataFolderIsTheProgramFolder) {
  fs::create_directory(layout.start / "bin");
  struct Case {
    std::string program;
    fs::path folder;
  } cases[] = {
      {"./qel", layout.start},
      {"bin/qel", layout.start / "bin"},
      {(layout.program / "qel").string(), layout.program},
      {"../program/qel", layout.program},
      // Found on PATH: the folder of the running executable, not the start folder.
      {"qel", fs::canonical(QEL_TEST_BINARY_DIR)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    Path("$HOME/x").realPath();  // relative program names still start at the start folder
    Path::initialize(c.program);
    EXPECT_EQ(Path::libDir().directory, c.folder.string());
    EXPECT_EQ(TempLayout::cwd(), layout.home.string())
        << "initialize must restore the working directory";
    Path("$LIB/x").realPath();
    EXPECT_EQ(TempLayout::cwd(), c.folder.string());
  }
  std::string before = TempLayout::cwd();
  EXPECT_THROW(Path::initialize("missing/qel"), FileError);
  EXPECT_EQ(TempLayout::cwd(), before);
  EXPECT_EQ(Path::libDir().directory, fs::canonical(QEL_TEST_BINARY_DIR).string());
}

TEST_F(PathTest, ARelativeHomeIsMadeAbsolute) {
  fs::create_directory(layout.start / "relhome");
  ::setenv("HOME", "relhome", 1);
  Path::resetRoots();
  EXPECT_EQ(Path::homeDir().directory, (layout.start / "relhome").string());
  EXPECT_EQ(Path::homeProblem(), "");
  Path("$LIB/x").realPath();
  Path("$HOME/y.txt").write("y");
  EXPECT_EQ(TempLayout::slurp(layout.start / "relhome/y.txt"), "y");
}

// A home folder the game cannot use (HOME unset or empty, naming nothing, a
// file, or a folder that may not be entered) is found once: the game then
// plays without it. Its paths do not exist and are not storable, reading or
// writing them fails naming the reason, and nothing is made anywhere; the
// other roots work as before.
TEST_F(PathTest, AnUnusableHomeKeepsNothingAndLeavesTheOtherRootsAlone) {
  TempLayout::put(layout.root / "plain", "a file");
  fs::create_directory(layout.root / "locked");
  TempLayout::put(layout.start / "data.txt", "start");
  struct Case {
    const char* name;
    std::optional<std::string> home;  // nothing: unset
    std::string problem;
  } cases[] = {
      {"unset", std::nullopt, "HOME is not set"},
      {"empty", "", "HOME is not set"},
      {"missing", (layout.root / "gone").string(),
       (layout.root / "gone").string() + ": No such file or directory"},
      {"missing and relative", "gone", layout.start.string() + "/gone: No such file or directory"},
      {"a file", (layout.root / "plain").string(),
       (layout.root / "plain").string() + ": Not a directory"},
      {"may not be entered", (layout.root / "locked").string(),
       (layout.root / "locked").string() + ": Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.home)
      ::setenv("HOME", c.home->c_str(), 1);
    else
      ::unsetenv("HOME");
    fs::permissions(layout.root / "locked", fs::perms(0));
    {
      qeltest::WithoutFileOverride asAUser;
      Path::resetRoots();
      EXPECT_EQ(Path::homeProblem(), c.problem);
      const Path config("$HOME/.qel/config.txt");
      EXPECT_FALSE(config.storable());
      EXPECT_FALSE(config.exists());
      EXPECT_FALSE(config.replaceable());
      for (const std::function<void()>& use : std::initializer_list<std::function<void()>>{
               [&] { config.read(); }, [&] { config.write("x"); },
               [] { Path("$HOME/.qel").mkdir(); }}) {
        try {
          use();
          ADD_FAILURE() << "no exception";
        } catch (const FileError& e) {
          const std::string message = e.what();
          EXPECT_TRUE(message.starts_with("$HOME/.qel") && message.ends_with(": " + c.problem))
              << message;
        }
      }
      EXPECT_TRUE(Path("data.txt").storable());
      EXPECT_EQ(Path("data.txt").read(), "start");
      Path("$LIB/made.txt").write("lib");
    }
    fs::permissions(layout.root / "locked", fs::perms(0755));
    EXPECT_TRUE(fs::is_empty(layout.root / "locked"));
    EXPECT_FALSE(fs::exists(layout.root / "gone"));
    EXPECT_FALSE(fs::exists(layout.start / "gone"));
    EXPECT_EQ(TempLayout::slurp(layout.start / "made.txt"), "lib");
  }
}

// What write() may replace: nothing yet, or a regular file the user may
// write (also through a link); never a folder, a device or a read-only file,
// even for a user whom the system lets write anything.
TEST_F(PathTest, OnlyAbsentOrWritableRegularFilesAreReplaceable) {
  fs::create_directory(layout.home / "folder");
  TempLayout::put(layout.home / "file", "x");
  TempLayout::put(layout.home / "readonly", "x");
  fs::permissions(layout.home / "readonly", fs::perms(0444));
  fs::create_symlink(layout.home / "file", layout.home / "link");
  fs::create_symlink(layout.home / "readonly", layout.home / "readonly-link");
  const struct {
    const char* path;
    bool replaceable;
  } cases[] = {
      {"$HOME/absent", true},         {"$HOME/file", true},    {"$HOME/link", true},
      {"$HOME/folder", false},        {"$HOME/readonly", false}, {"$HOME/readonly-link", false},
      {"/dev/null", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Path(c.path).replaceable(), c.replaceable) << c.path;
}

TEST(PathText, DirnameAndJoin) {
  struct Case {
    const char* text;
    const char* dirname;
  } dirnames[] = {
      {"x.txt", ""},
      {"a/b/c.txt", "a/b"},
      {"$HOME/.qel/config.txt", "$HOME/.qel"},
      {"$LIB/x.wuxt", "$LIB/"},
      {"$HOME/x", "$HOME/"},
      {"/x", "/"},
      {"", ""},
  };
  for (const auto& c : dirnames) EXPECT_EQ(Path(c.text).dirname().path, c.dirname) << c.text;

  struct Join {
    const char* base;
    const char* name;
    const char* joined;
  } joins[] = {{"a/b", "c", "a/b/c"}, {"a/", "c", "a/c"}, {"", "c", "c"}, {"$LIB/", "x", "$LIB/x"}};
  for (const auto& c : joins) EXPECT_EQ(Path(c.base).join(c.name).path, c.joined) << c.base;
  // A file directly in the data folder stays in it after dirname and join.
  EXPECT_EQ(Path("$LIB/x").dirname().join("y").path, "$LIB/y");
}

TEST_F(PathTest, FailedOperationsNameTheFileAndTheReason) {
  fs::create_directory(layout.home / "folder");
  struct Case {
    const char* name;
    std::function<void()> operation;
    const char* message;
  } cases[] = {
      {"read missing", [] { Path("$HOME/missing.txt").read(); },
       "$HOME/missing.txt: No such file or directory"},
      {"read folder", [] { Path("$HOME/folder").read(); }, "$HOME/folder: Is a directory"},
      {"write into missing folder", [] { Path("$HOME/none/x").write("x"); },
       "$HOME/none/x: No such file or directory"},
      {"mkdir existing", [] { Path("$HOME/folder").mkdir(); }, "$HOME/folder: File exists"},
      {"mkdir without parent", [] { Path("$HOME/a/b").mkdir(); },
       "$HOME/a/b: No such file or directory"},
      {"remove missing", [] { Path("$LIB/gone").remove(); },
       "$LIB/gone: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.operation();
      ADD_FAILURE() << "no exception";
    } catch (const FileError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  Path made("$HOME/made");
  made.mkdir();
  EXPECT_TRUE(fs::is_directory(layout.home / "made"));
  Path file("$HOME/made/f");
  file.write("f");
  file.remove();
  EXPECT_FALSE(file.exists());
}

TEST_F(PathTest, ReadIsBounded) {
  TempLayout::put(layout.home / "ten.bin", "0123456789");
  EXPECT_EQ(Path("$HOME/ten.bin").read(10), "0123456789");
  EXPECT_THROW(Path("$HOME/ten.bin").read(9), FileError);
  // A device never ends; the limit stops it.
  try {
    Path("/dev/zero").read(1 << 20);
    FAIL() << "no exception";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("/dev/zero: file too large"), std::string::npos)
        << e.what();
  }
}

std::vector<std::string> folderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(PathTest, WriteReplacesWholeFilesAndKeepsLinks) {
  Path save("$HOME/save1.txt");
  save.write("first version, rather long");
  save.write("second");
  EXPECT_EQ(TempLayout::slurp(layout.home / "save1.txt"), "second");
  fs::permissions(layout.home / "save1.txt", fs::perms(0640));
  save.write("third");
  EXPECT_EQ(fs::status(layout.home / "save1.txt").permissions(), fs::perms(0640)) << "mode kept";
  EXPECT_EQ(folderEntries(layout.home), std::vector<std::string>{"save1.txt"})
      << "no temporary left";

  // A linked configuration (kept elsewhere) is updated through the link.
  fs::create_directory(layout.root / "dotfiles");
  TempLayout::put(layout.root / "dotfiles/config.txt", "old");
  fs::create_symlink(layout.root / "dotfiles/config.txt", layout.home / "config.txt");
  Path("$HOME/config.txt").write("new");
  EXPECT_TRUE(fs::is_symlink(layout.home / "config.txt"));
  EXPECT_EQ(TempLayout::slurp(layout.root / "dotfiles/config.txt"), "new");
}

// A slot or settings file that is a link stays one whatever it points to: a
// link to a file that does not exist yet is written through, making it.
TEST_F(PathTest, WriteThroughADanglingLinkMakesItsTarget) {
  fs::create_directory(layout.root / "kept");
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link in HOME -> its text
    fs::path made;                                           // the file the write makes
  } cases[] = {
      {"absolute", {{"a.txt", (layout.root / "kept/a.txt").string()}}, layout.root / "kept/a.txt"},
      {"relative", {{"b.txt", "../kept/b.txt"}}, layout.root / "kept/b.txt"},
      {"a chain", {{"c.txt", "c2.txt"}, {"c2.txt", "../kept/c.txt"}}, layout.root / "kept/c.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [link, text] : c.links) fs::create_symlink(text, layout.home / link);
    Path("$HOME/" + c.links.front().first).write("through");
    for (const auto& [link, text] : c.links) {
      EXPECT_TRUE(fs::is_symlink(layout.home / link)) << link;
      EXPECT_EQ(fs::read_symlink(layout.home / link).string(), text);
    }
    EXPECT_EQ(TempLayout::slurp(c.made), "through");
  }
  // A loop of links is no file: the write fails and leaves the links.
  fs::create_symlink("loop2.txt", layout.home / "loop1.txt");
  fs::create_symlink("loop1.txt", layout.home / "loop2.txt");
  EXPECT_THROW(Path("$HOME/loop1.txt").write("never"), FileError);
  EXPECT_TRUE(fs::is_symlink(layout.home / "loop1.txt"));
}

// A write that fails part-way (a full disk) or cannot start (a folder that
// cannot be written) leaves the old file as it was and no temporary behind.
TEST_F(PathTest, FailedWriteKeepsTheOldFile) {
  for (auto failure : {qeltest::WriteFailure::FullDisk, qeltest::WriteFailure::ReadOnlyFolder}) {
    Path save("$HOME/save2.txt");
    save.write("old contents");
    std::string message, reason;
    {
      qeltest::BrokenWrites broken(failure, layout.home);
      reason = broken.reason;
      try {
        save.write(std::string(4096, 'n'));
      } catch (const FileError& e) {
        message = e.what();
      }
    }
    EXPECT_EQ(message, "$HOME/save2.txt: " + reason);
    EXPECT_EQ(TempLayout::slurp(layout.home / "save2.txt"), "old contents");
    EXPECT_EQ(folderEntries(layout.home), std::vector<std::string>{"save2.txt"});
  }
}

}  // namespace
