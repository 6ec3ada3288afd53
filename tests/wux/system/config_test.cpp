/*
 * Tests the settings store: a text file of key and value lines under the home folder, and a no-op
 * store behind the same Config interface. ConfigFile reads the file in its constructor into
 * values. Lines it cannot use, values a typed get cannot use, and failed reads or saves each print
 * one line naming the file on standard error. save writes sorted lines only when something
 * changed. Each test writes the file through the fixture's temporary layout, builds a ConfigFile,
 * and checks values, captured standard error, and the file's bytes after save.
 */
#include "wux/system/config.h"

#include "tests/wux/file/temp_layout.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using wux::file::FileError;
using wux::system::Config;
using wux::system::ConfigFile;
using wux::system::NullConfig;
using Values = std::map<std::string, std::string, std::less<>>;

namespace {

// Each test gets its own temporary layout. file is declared after layout because it is built from
// layout.home.
class ConfigTest : public ::testing::Test {
 protected:
  qeltest::TempLayout layout;
  fs::path file = layout.home / ".qel/config.txt";

  void writeFile(const std::string& text) { writeFile(file, text); }
  // Creates any missing parent folders before writing, and is static so the lambdas in the tables
  // can call it without this.
  static void writeFile(const fs::path& at, const std::string& text) {
    fs::create_directories(at.parent_path());
    qeltest::TempLayout::put(at, text);
  }

  // Where a settings file lies and how its lines name it: the game's, in the
  // home folder, and one at a path of its own whose folder holds a backslash
  // (a character of a Linux file name, the separator of a Windows one),
  // named as it is.
  struct Place {
    fs::path file;
    std::string shown;
  };
  // The odd place has a backslash in its folder name and is named by its own full path. The home
  // place is named with the $HOME prefix.
  std::vector<Place> places() const {
    const fs::path odd = layout.root / "back\\slash" / "config.txt";
    return {{file, "$HOME/.qel/config.txt"}, {odd, odd.string()}};
  }
  // The text with each "{file}" replaced by the place's name.
  static std::string naming(std::string text, const Place& place) {
    // Finds each "{file}" in turn and replaces its 6 characters. For the home place, "{file}: x"
    // becomes "$HOME/.qel/config.txt: x".
    for (size_t at; (at = text.find("{file}")) != std::string::npos;)
      text.replace(at, 6, place.shown);
    return text;
  }
};

// Lines may end in LF, CR or CR LF. Spaces, tabs, vertical tabs and form feeds around the key and
// value are trimmed, while those inside the value are kept. Lines with a key only are skipped, the
// last duplicate wins, and bytes are kept as they are. A UTF-8 byte-order mark is dropped only at
// the very start. Reading alone never marks the configuration as changed.
TEST_F(ConfigTest, ReadsLinesOfKeyAndValue) {
  struct Case {
    const char* name;
    std::string text;
    Values values;
  } cases[] = {
      {"LF", "a 1\nb 2\n", {{"a", "1"}, {"b", "2"}}},
      {"CR", "a 1\rb 2", {{"a", "1"}, {"b", "2"}}},
      {"CR LF", "a 1\r\nb 2\r\n", {{"a", "1"}, {"b", "2"}}},
      {"blanks around key and value", "  window.size.x   800  \n", {{"window.size.x", "800"}}},
      {"inner blanks kept", "greeting hello world\n", {{"greeting", "hello world"}}},
      {"tabs, form feed and vertical tab are blanks", "\tk\t\v v \t w\f\r\n", {{"k", "v \t w"}}},
      {"key alone, empty and blank lines ignored",
       "lonely\n\n   \nx y\nlonely2   \n",
       {{"x", "y"}}},
      {"later duplicate wins", "fsaa 0\nvsync 1\nfsaa 2\n", {{"fsaa", "2"}, {"vsync", "1"}}},
      {"no line end at the end", "k v", {{"k", "v"}}},
      {"bytes are taken as they are",
       std::string("k\xff \x01value\0x\n", 13),
       {{"k\xff", std::string("\x01value\0x", 8)}}},
      {"empty file", "", {}},
      {"byte-order mark before the first key", "\xEF\xBB\xBF" "fsaa 2\nvsync 1\n",
       {{"fsaa", "2"}, {"vsync", "1"}}},
      {"byte-order mark alone", "\xEF\xBB\xBF", {}},
      {"a mark later on is part of the key", "a 1\n\xEF\xBB\xBF" "b 2\n",
       {{"a", "1"}, {"\xEF\xBB\xBF" "b", "2"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(c.text);
    ConfigFile config("qel");
    EXPECT_EQ(config.values, c.values);
    EXPECT_FALSE(config.isConfigChanged());
  }
}

// Each line the reader cannot use is named once, by its number, and the
// rest of the file is read as usual.
TEST_F(ConfigTest, LinesThatCannotBeUsedAreNamedOnce) {
  const std::string file = "$HOME/.qel/config.txt: ";
  struct Case {
    const char* name;
    std::string text;
    Values values;
    std::string errors;
  } cases[] = {
      {"a key without a value", "fsaa 2\nvsync\nzz 1\n", {{"fsaa", "2"}, {"zz", "1"}},
       file + "line 2: vsync has no value and is left out\n"},
      {"a key and blanks", "   fullscreen \t \r\n", {},
       file + "line 1: fullscreen has no value and is left out\n"},
      {"a key given twice", "fsaa 0\nvsync 1\nfsaa 2\n", {{"fsaa", "2"}, {"vsync", "1"}},
       file + "fsaa is given on lines 1 and 3; the last, \"2\", is used\n"},
      {"a key given three times, one line without value",
       "k a\nk\nk b b\n\nk c\n",
       {{"k", "c"}},
       file + "line 2: k has no value and is left out\n" + file +
           "k is given on lines 1, 3 and 5; the last, \"c\", is used\n"},
      {"the mark before a lone key", "\xEF\xBB\xBFvsync\n", {},
       file + "line 1: vsync has no value and is left out\n"},
      {"control bytes in a key are shown escaped", "\x1B[2J\nq\"\\ 1\nq\"\\ 2\n",
       {{"q\"\\", "2"}},
       file + "line 1: \\x1B[2J has no value and is left out\n" + file +
           "q\\x22\\x5C is given on lines 2 and 3; the last, \"2\", is used\n"},
      {"empty and blank lines are not named", "\n  \n\t\nx y\n", {{"x", "y"}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(c.text);
    // Capture starts before the constructor, because the reading and its messages happen there.
    testing::internal::CaptureStderr();
    ConfigFile config("qel");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.errors);
    EXPECT_EQ(config.values, c.values);
  }
}

// A file that cannot be read gives every default, with one line naming it
// and the reason, and is never written over, whatever is set afterwards.
TEST_F(ConfigTest, AFileThatCannotBeReadGivesTheDefaultsAndIsKept) {
  ConfigFile missing("qel");
  EXPECT_TRUE(missing.values.empty());
  EXPECT_EQ(missing.path.path, "$HOME/.qel/config.txt");

  // 14 bytes of "window.size.x ", then MAX_SIZE digits, then a newline: MAX_SIZE + 15 bytes, over
  // the limit.
  const std::string large = "window.size.x " + std::string(ConfigFile::MAX_SIZE, '7') + "\n";
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::string reason;
  } cases[] = {
      {"a folder",
       [](const fs::path& at) {
         fs::create_directories(at);
         qeltest::TempLayout::put(at / "inside", "kept");
       },
       "Is a directory"},
      {"a line of a megabyte", [&](const fs::path& at) { writeFile(at, large); },
       "file too large (" + std::to_string(large.size()) + " bytes, at most " +
           std::to_string(ConfigFile::MAX_SIZE) + ")"},
      {"no permission to read",
       [](const fs::path& at) {
         writeFile(at, "fsaa 2\n");
         fs::permissions(at, fs::perms(0));
       },
       "Permission denied"},
  };
  // Each unreadable kind is tried at both places. After a failed read, get gives the default, set
  // still works in memory and save returns false, with exactly one line giving the reason.
  for (const Place& place : places())
    for (const auto& c : cases) {
      SCOPED_TRACE(place.shown + ": " + c.name);
      const fs::path& at = place.file;
      // The whole folder is removed so that each case starts with nothing at its place.
      fs::remove_all(at.parent_path());
      c.make(at);
      const auto snapshot = [&] {
        return fs::is_directory(at) ? qeltest::TempLayout::slurp(at / "inside")
                                    : qeltest::TempLayout::slurp(at);
      };
      std::string before, errors;
      {
        qeltest::WithoutFileOverride asAUser;
        // Only the folder case is snapshotted in advance, since its contents are what must stay
        // unchanged.
        before = fs::is_directory(at) ? snapshot() : "";
        testing::internal::CaptureStderr();
        ConfigFile config{wux::file::Path(place.shown)};
        EXPECT_TRUE(config.values.empty());
        EXPECT_EQ(config.get("fsaa", 0), 0);
        config.set("fsaa", 4);
        EXPECT_FALSE(config.save());
        errors = testing::internal::GetCapturedStderr();
      }
      EXPECT_EQ(errors, place.shown + ": " + c.reason +
                            "; every setting takes its default, and the file is left as it is\n");
      // Read permission is put back so the permission case's file can be read for the check; for
      // the other cases it changes nothing that is checked.
      fs::permissions(at, fs::perms::owner_read, fs::perm_options::add);
      if (fs::is_directory(at))
        EXPECT_EQ(snapshot(), before);
      else
        EXPECT_EQ(snapshot(), c.name == std::string("a line of a megabyte") ? large : "fsaa 2\n");
      // Exactly one entry, the file or the folder itself; a temporary file left beside it would
      // make two.
      EXPECT_EQ(std::distance(fs::directory_iterator(at.parent_path()), fs::directory_iterator()),
                1)
          << "something was left beside the file";
    }
}

// Without a usable home folder the file is neither read nor written, and
// nothing is said: the application says once that nothing is kept.
TEST_F(ConfigTest, WithoutAHomeFolderNothingIsReadOrWritten) {
  ::setenv("HOME", (layout.root / "gone").c_str(), 1);
  wux::file::Path::resetRoots();
  testing::internal::CaptureStderr();
  ConfigFile config("qel");
  EXPECT_TRUE(config.values.empty());
  config.set("fullscreen", true);
  EXPECT_TRUE(config.get("fullscreen", false));
  EXPECT_FALSE(config.save());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(fs::exists(layout.root / "gone"));
}

// The unsigned 3000000000 is stored as its 32-bit signed reading, 3000000000 - 4294967296 =
// -1294967296, and the unsigned get turns it back. One million is stored as 1e+06.
TEST_F(ConfigTest, TypedSetsStoreTextAndGetsConvertBack) {
  ConfigFile config("qel");
  config.set("text", "hello world");
  config.set("int", -5);
  config.set("uint", 3000000000u);
  config.set("half", 0.5f);
  config.set("million", 1000000.0f);
  config.set("yes", true);
  config.set("no", false);
  EXPECT_EQ(config.values, (Values{{"text", "hello world"},
                                   {"int", "-5"},
                                   {"uint", "-1294967296"},
                                   {"half", "0.5"},
                                   {"million", "1e+06"},
                                   {"yes", "true"},
                                   {"no", "false"}}));
  EXPECT_EQ(config.get("text", ""), "hello world");
  EXPECT_EQ(config.get("int", 0), -5);
  EXPECT_EQ(config.get("uint", 0u), 3000000000u);
  EXPECT_EQ(config.get("half", 0.0f), 0.5f);
  EXPECT_EQ(config.get("million", 0.0f), 1e6f);
  EXPECT_TRUE(config.get("yes", false));
  EXPECT_FALSE(config.get("no", true));

  // Absent keys give the default and store nothing.
  Values before = config.values;
  EXPECT_EQ(config.get("window.size.x", 640), 640);
  EXPECT_EQ(config.get("refreshrate", 60u), 60u);
  EXPECT_EQ(config.get("volume", 0.25f), 0.25f);
  EXPECT_TRUE(config.get("fullscreen", true));
  EXPECT_EQ(config.get("name", "Mr.X"), "Mr.X");
  EXPECT_EQ(config.values, before);
}

// 4294967295, the largest 32-bit unsigned value, reads back whole. A float too large, such as
// 1e999, gives infinity rather than the default. 3.4028235e38 rounds to the largest float, while
// 3.4028236e38, past that half step, gives infinity.
TEST_F(ConfigTest, ValuesReadFromTheFileConvert) {
  writeFile(
      "flag true\nbig 4294967295\nreal 2.5e1\nhuge 1e999\n"
      "edge 3.4028235e38\nedgeneg -3.4028235e38\npast 3.4028236e38\n");
  ConfigFile config("qel");
  EXPECT_TRUE(config.get("flag", false));
  EXPECT_EQ(config.get("big", 0u), 4294967295u);
  EXPECT_EQ(config.get("real", 0.0f), 25.0f);
  EXPECT_EQ(config.get("huge", 0.0f), std::numeric_limits<float>::infinity());
  // Within half a step of the largest float the value rounds to it.
  EXPECT_EQ(config.get("edge", 0.0f), std::numeric_limits<float>::max());
  EXPECT_EQ(config.get("edgeneg", 0.0f), -std::numeric_limits<float>::max());
  EXPECT_EQ(config.get("past", 0.0f), std::numeric_limits<float>::infinity());
}

// A value its reader cannot use (it does not convert, or a ranged get finds
// it outside its range) gives the default, which takes its place in the file,
// with one line naming the file, the key and the value; the other settings
// stay as they were.
TEST_F(ConfigTest, UnusableValuesGiveWayToTheDefaultWithOneLine) {
  struct Case {
    const char* name;
    std::string line;  // the bad line, between two good ones
    std::function<std::string(const Config&)> get;
    std::string expected;  // what the get gives
    std::string stored;    // the value the file then holds
    std::string message;
  } cases[] = {
      {"int", "window.size.x abc", [](const Config& c) { return std::to_string(c.get("window.size.x", 640)); },
       "640", "640", "window.size.x \"abc\" cannot be used; the default 640 takes its place"},
      {"int past int32", "window.size.x 99999999999",
       [](const Config& c) { return std::to_string(c.get("window.size.x", 640)); }, "640", "640",
       "window.size.x \"99999999999\" cannot be used; the default 640 takes its place"},
      {"int of a real", "refreshrate 2.5e1",
       [](const Config& c) { return std::to_string(c.get("refreshrate", 60)); }, "60", "60",
       "refreshrate \"2.5e1\" cannot be used; the default 60 takes its place"},
      {"uint", "pad0.button3 12x",
       [](const Config& c) { return std::to_string(c.get("pad0.button3", 3u)); }, "3", "3",
       "pad0.button3 \"12x\" cannot be used; the default 3 takes its place"},
      {"float", "volume 1.2.3", [](const Config& c) { return std::to_string(c.get("volume", 0.5f)); },
       std::to_string(0.5f), "0.5", "volume \"1.2.3\" cannot be used; the default 0.5 takes its place"},
      {"below the range", "volume.bgm -1",
       [](const Config& c) { return std::to_string(c.get("volume.bgm", 2, 0, 5)); }, "2", "2",
       "volume.bgm \"-1\" cannot be used; the default 2 takes its place"},
      {"above the range", "window.size.x 99999",
       [](const Config& c) { return std::to_string(c.get("window.size.x", 640, 1, 1920)); },
       "640", "640", "window.size.x \"99999\" cannot be used; the default 640 takes its place"},
      {"not a number for a ranged get", "volume.se loud",
       [](const Config& c) { return std::to_string(c.get("volume.se", 2, 0, 5)); }, "2", "2",
       "volume.se \"loud\" cannot be used; the default 2 takes its place"},
      {"a flag neither true nor false", "fullscreen maybe",
       [](const Config& c) { return std::to_string(c.get("fullscreen", false)); }, "0", "false",
       "fullscreen \"maybe\" cannot be used; the default false takes its place"},
      {"a flag in capitals", "fullscreen True",
       [](const Config& c) { return std::to_string(c.get("fullscreen", true)); }, "1", "true",
       "fullscreen \"True\" cannot be used; the default true takes its place"},
      {"control bytes are shown escaped", "window.size.y \x1b[2J\"",
       [](const Config& c) { return std::to_string(c.get("window.size.y", 480)); }, "480", "480",
       "window.size.y \"\\x1B[2J\\x22\" cannot be used; the default 480 takes its place"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("a.first 1\n" + c.line + "\nz.last 2\n");
    // Reading these files prints nothing, because every line has a value. The messages checked
    // below come from get alone.
    ConfigFile config("qel");
    testing::internal::CaptureStderr();
    // get is called through a const Config, yet the save below writes the default, so the
    // replacement happens inside get.
    EXPECT_EQ(c.get(config), c.expected);
    EXPECT_EQ(c.get(config), c.expected) << "a second read";
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "$HOME/.qel/config.txt: " + c.message + "\n")
        << "one line, once";
    // The key is the text of the bad line before its first space.
    const std::string key = c.line.substr(0, c.line.find(' '));
    config.save();
    EXPECT_EQ(qeltest::TempLayout::slurp(file),
              "a.first 1\n" + key + " " + c.stored + "\nz.last 2\n");
  }
  // Within the range the value stands, the ends included.
  writeFile("volume.bgm 0\nvolume.se 5\n");
  // Values at the range ends stand, a missing key gives its default without a message, and none of
  // these gets marks the configuration as changed.
  ConfigFile config("qel");
  testing::internal::CaptureStderr();
  EXPECT_EQ(config.get("volume.bgm", 2, 0, 5), 0);
  EXPECT_EQ(config.get("volume.se", 2, 0, 5), 5);
  EXPECT_EQ(config.get("missing", 2, 0, 5), 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(config.isConfigChanged());
}

// The file's time is set back a day, so any rewrite would show. Setting vsync to the text it
// already has must not count as a change, so the file keeps its original unsorted order. After
// real changes, lines are sorted bytewise: "a" < "a.b" < "ab", because '.' comes before 'b'.
TEST_F(ConfigTest, SaveWritesSortedLinesOnlyWhenChanged) {
  writeFile("vsync 1\nfsaa 0\n");
  auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
  fs::last_write_time(file, old);
  {
    ConfigFile config("qel");
    config.save();
    config.set("vsync", 1);  // the same text as read
    config.save();
    EXPECT_EQ(fs::last_write_time(file), old) << "unchanged configuration is not written";
    EXPECT_EQ(qeltest::TempLayout::slurp(file), "vsync 1\nfsaa 0\n");

    config.set("fsaa", 4);
    config.set("a.b", "x");
    config.set("a", "y");
    config.set("ab", "z");
    config.save();
  }
  EXPECT_EQ(qeltest::TempLayout::slurp(file), "a y\na.b x\nab z\nfsaa 4\nvsync 1\n");
  // Reading the file back shows the saved text parses to the same value.
  ConfigFile reread("qel");
  EXPECT_EQ(reread.values.at("fsaa"), "4");
}

// Nothing exists under home at first, so save must create the .qel folder before writing.
TEST_F(ConfigTest, SaveCreatesTheMissingFolder) {
  ConfigFile config("qel");
  config.set("window.size.x", 800);
  config.save();
  EXPECT_EQ(qeltest::TempLayout::slurp(file), "window.size.x 800\n");
  EXPECT_TRUE(fs::is_directory(layout.home / ".qel"));
}

// Standard error gathered through a pipe while it lives: the full disk of
// the tests is a limit on file sizes, which would cut a file that holds it.
class ErrorPipe {
 public:
  ErrorPipe() {
    // Flushes buffered stdio output so that earlier text does not end up in the pipe.
    std::fflush(stderr);
    // If pipe fails, saved stays -1: stderr is left alone and take returns an empty string.
    if (::pipe(fds) == 0) saved = ::dup(2), ::dup2(fds[1], 2);
  }
  ~ErrorPipe() { take(); }
  // What was written since; short messages only (they must fit the pipe).
  std::string take() {
    if (saved < 0) return "";
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(fds[1]);
    // Marks the pipe as undone, so a take by the destructor after an explicit take does nothing.
    saved = -1;
    std::string text;
    char buffer[4096];
    // Reads until end of file or an error, both of which give a count of 0 or less.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    ::close(fds[0]);
    return text;
  }

 private:
  int fds[2] = {-1, -1};
  int saved = -1;
};

// A save that cannot complete (a full disk, a folder that cannot be written)
// or must not (a read-only file) fails softly: one line on standard error,
// naming the file as it is, false, and the old configuration exactly as it
// was.
TEST_F(ConfigTest, FailedSaveKeepsTheOldFileAndSaysSoOnce) {
  struct Case {
    const char* name;
    std::optional<qeltest::WriteFailure> failure;  // nothing: the file is read-only
    std::string message;
  } cases[] = {
      {"full disk", qeltest::WriteFailure::FullDisk,
       "couldn't save the settings: {file}: File too large; the file stays as it was\n"},
      {"read-only folder", qeltest::WriteFailure::ReadOnlyFolder,
       "couldn't save the settings: {file}: Permission denied; the file stays as it was\n"},
      {"read-only file", std::nullopt,
       "{file}: couldn't save the settings: the file is read-only or no regular file; it stays "
       "as it was\n"},
  };
  for (const Place& place : places())
    for (const auto& c : cases) {
      SCOPED_TRACE(place.shown + ": " + c.name);
      const fs::path& at = place.file;
      fs::remove_all(at.parent_path());
      writeFile(at, "fsaa 0\nvsync 1\n");
      ConfigFile config{wux::file::Path(place.shown)};
      config.set("fsaa", "a value long enough to pass the size limit");
      ErrorPipe pipe;
      bool saved = true;
      {
        // Held in an optional so the broken writes exist only during save and are undone at the
        // closing brace, before the file is read back.
        std::optional<qeltest::BrokenWrites> broken;
        if (c.failure)
          broken.emplace(*c.failure, at.parent_path());
        else
          fs::permissions(at, fs::perms(0444));
        saved = config.save();
      }
      // Taken before the checks, so standard error is restored before any expectation runs.
      const std::string errors = pipe.take();
      EXPECT_FALSE(saved);
      EXPECT_EQ(errors, naming(c.message, place));
      EXPECT_EQ(qeltest::TempLayout::slurp(at), "fsaa 0\nvsync 1\n");
      EXPECT_EQ(std::distance(fs::directory_iterator(at.parent_path()), fs::directory_iterator()),
                1);
    }
}

// Used through a Config reference: every set is dropped, and every get, including a flag, gives
// the caller's default.
TEST(NullConfigTest, StoresNothing) {
  NullConfig config;
  Config& settings = config;
  settings.set("window.size.x", 800);
  settings.set("fullscreen", true);
  settings.set("name", "x");
  EXPECT_EQ(settings.get("window.size.x", 640), 640);
  EXPECT_EQ(settings.get("refreshrate", 60u), 60u);
  EXPECT_EQ(settings.get("volume", 0.5f), 0.5f);
  EXPECT_FALSE(settings.get("fullscreen", false));
  EXPECT_EQ(settings.get("name", "Mr.X"), "Mr.X");
}

}  // namespace
