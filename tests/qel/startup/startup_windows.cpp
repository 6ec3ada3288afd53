// The Windows start-up services under Wine: UTF-16 arguments to UTF-8, the
// executable's folder, and command lines that both of Windows' splitters read
// back into the arguments they were made from.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <thread>

#include "qel/startup/startup.h"
#include "qel/startup/startup_windows.h"
#include "tests/support/stub_record.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Each list targets a quoting rule: blanks, embedded quotes with shell characters, backslash runs
// before a quote and at the end, empty arguments, tab and newline, non-ASCII text, and names that
// end like a program. The tests put each list after a program path that itself contains a blank.
const Args TRICKY[] = {
    {"Mr.X", "30000", "127.0.0.1"},
    {"Big Bob", "30000"},
    {"say \"hi\"; del *", "30000", ""},
    {"\"", "\\", "\\\\\"", "a\\\\b c\\"},
    {"", "", "x"},
    {"tab\there", "new\nline"},
    {"ノルヴェザ", "名前 空白"},
    {"-server.exe", "qel-server.exe"},
};

// Four katakana code points convert to UTF-8 and back to the same UTF-16 string, and an empty wide
// string gives an empty string.
TEST(Utf16, RoundTripsThroughUtf8) {
  std::wstring japanese = L"\u30CE\u30EB\u30F4\u30A7";
  EXPECT_EQ(qel::startup::utf8(japanese), "ノルヴェ");
  EXPECT_EQ(qel::startup::wide("ノルヴェ"), japanese);
  EXPECT_EQ(qel::startup::utf8(L""), "");
}

// Inside quotes, \" becomes a literal quote, while backslashes in the program path stay as they
// are. arguments(0, nullptr) reads this process's own command line, whose first entry names the
// test executable.
TEST(Arguments, SplitsTheSystemCommandLineIntoUtf8) {
  Args args = qel::startup::splitCommandLine(
      L"\"C:\\my games\\qel.exe\" \"Big \\\"B\\\"\" "
      L"\u30CE\u30EB 30000");
  EXPECT_EQ(args, (Args{"C:\\my games\\qel.exe", "Big \"B\"", "ノル", "30000"}));
  Args own = qel::startup::arguments(0, nullptr);
  ASSERT_FALSE(own.empty());
  EXPECT_NE(own[0].find("test_qel_startup"), std::string::npos) << own[0];
}

// The folder is the path cut just before its last backslash. The character at folder.size() is
// that backslash, and no backslash follows it.
TEST(ExecutableFolder, IsThePathCutAtTheLastBackslash) {
  std::string path = qel::startup::executablePath();
  std::string folder = qel::startup::executableFolder();
  ASSERT_LT(folder.size(), path.size());
  EXPECT_EQ(path[folder.size()], '\\');
  EXPECT_EQ(path.find('\\', folder.size() + 1), std::string::npos) << path;
}

// For every tricky list, joining with windowsCommandLine and splitting again with splitCommandLine
// must give back exactly the arguments that were joined.
TEST(WindowsCommandLine, CommandLineToArgvWReadsTheArgumentsBack) {
  for (const Args& tail : TRICKY) {
    Args args = {"C:\\my games\\qel.exe"};
    args.insert(args.end(), tail.begin(), tail.end());
    std::string line = qel::startup::windowsCommandLine(args);
    EXPECT_EQ(qel::startup::splitCommandLine(qel::startup::wide(line).c_str()), args) << line;
  }
}

// The real program start: the started program's C runtime and
// CommandLineToArgvW both see exactly the arguments given.
TEST(StartProgram, BothSplittersSeeTheArgumentsGiven) {
  // Both folder levels contain blanks, so the started program's own path must be quoted. Removing
  // the parent first clears anything left by an earlier run.
  fs::path folder = fs::current_path() / "start program" / "with blanks";
  fs::remove_all(folder.parent_path());
  fs::create_directories(folder);
  fs::path stub = folder / "qel.exe";
  fs::copy_file(QEL_ARGV_STUB, stub);
  std::string program = qel::startup::utf8(stub.wstring());
  for (const Args& tail : TRICKY) {
    // The previous case's records are deleted, so only what this start wrote can be read below.
    fs::remove(folder / "qel.exe.crt");
    fs::remove(folder / "qel.exe.shell");
    Args args = {program};
    args.insert(args.end(), tail.begin(), tail.end());
    std::string error;
    ASSERT_TRUE(qel::startup::startProgram(args, error)) << error;
    auto crt = qeltest::readStubRecord(folder / "qel.exe.crt");
    auto shell = qeltest::readStubRecord(folder / "qel.exe.shell");
    // Wait for the second file after the first: the stub writes .crt first.
    ASSERT_TRUE(crt && shell);
    EXPECT_EQ(*crt, args);
    EXPECT_EQ(*shell, args);
  }
}

// A program path that does not exist makes startProgram return false with a non-empty error text.
TEST(StartProgram, AMissingProgramIsAFailureWithTheSystemsReason) {
  std::string error;
  EXPECT_FALSE(qel::startup::startProgram({"C:\\no such folder\\qel.exe", "x"}, error));
  EXPECT_FALSE(error.empty());
}

// What showError handed to the system, instead of a box on the screen.
struct RecordedBox {
  // Starts non-null, so the later check for nullptr shows that showError really passed no owner
  // window.
  void* owner = reinterpret_cast<void*>(1);
  std::wstring text, title;
  unsigned style = 0;
  int calls = 0;
};
// A global, because the replacement hook is a lambda that captures nothing and can only record
// here.
RecordedBox recorded;

// runGuarded without a report function shows one box. Its UTF-8 message, Japanese included,
// arrives intact as UTF-16, titled "Error", with style 0x30, which equals MB_OK |
// MB_ICONEXCLAMATION.
TEST(ShowError, AnEscapingErrorIsAnExclamationBoxTitledErrorAndTheExitCodeIsOne) {
  qel::startup::MessageBoxCall saved = qel::startup::messageBox();
  recorded = {};
  qel::startup::messageBox() = [](void* owner, const wchar_t* text, const wchar_t* title,
                                  unsigned style) {
    recorded.owner = owner;
    recorded.text = text;
    recorded.title = title;
    recorded.style = style;
    ++recorded.calls;
    return IDOK;
  };
  const int result = qel::startup::runGuarded(
      []() -> int { throw std::runtime_error("couldn't open font.ttf: ファイルがありません"); });
  // The saved hook is restored right after the call, before any check, so the tests that follow
  // see the system box again.
  qel::startup::messageBox() = saved;

  EXPECT_EQ(result, 1);
  EXPECT_EQ(recorded.calls, 1);
  EXPECT_EQ(recorded.owner, nullptr);
  EXPECT_EQ(recorded.text, L"couldn't open font.ttf: ファイルがありません");
  EXPECT_EQ(recorded.title, L"Error");
  EXPECT_EQ(recorded.style, 0x30u);
  EXPECT_EQ(recorded.style, unsigned(MB_OK | MB_ICONEXCLAMATION));
}

}  // namespace
