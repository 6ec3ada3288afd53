/*
 * Checks the portable start-up helpers. windowsCommandLine is checked against exact quoted lines.
 * runGuarded is checked for passing a result through, or reporting an escaping exception and
 * returning 1. The executable path must contain its folder as a prefix.
 */
#include "qel/startup/startup.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using qel::startup::windowsCommandLine;

// The exact lines; that they split back into the same arguments is tested
// under Wine by both of Windows' splitters.
TEST(WindowsCommandLine, QuotesOnlyWhatNeedsIt) {
  struct Case {
    std::vector<std::string> args;
    const char* line;
  };
  // The program name is quoted even without blanks. An empty argument becomes "". "C:\dir\" has no
  // blank and stays bare with a single backslash. "C:\my dir\" needs quotes, so its trailing
  // backslash is doubled before the closing one. Shell characters such as ; & | do not cause
  // quoting.
  const Case cases[] = {
      {{"C:\\games\\qel.exe"}, R"("C:\games\qel.exe")"},
      {{"C:\\my games\\qel.exe", "Mr.X", "30000", "127.0.0.1"},
       R"("C:\my games\qel.exe" Mr.X 30000 127.0.0.1)"},
      {{"q.exe", "Big Bob"}, R"("q.exe" "Big Bob")"},
      {{"q.exe", ""}, R"("q.exe" "")"},
      {{"q.exe", "say \"hi\""}, R"("q.exe" "say \"hi\"")"},
      {{"q.exe", "a;b&c|d"}, R"("q.exe" a;b&c|d)"},
      // Backslashes are doubled only before a quotation mark or the closing one.
      {{"q.exe", "C:\\dir\\"}, R"("q.exe" C:\dir\)"},
      {{"q.exe", "C:\\my dir\\"}, R"("q.exe" "C:\my dir\\")"},
      {{"q.exe", "a\\\"b"}, R"("q.exe" "a\\\"b")"},
      {{"q.exe", "tab\there"}, "\"q.exe\" \"tab\there\""},
      {{"q.exe", "ハンドル"}, "\"q.exe\" ハンドル"},
  };
  for (const Case& c : cases) EXPECT_EQ(windowsCommandLine(c.args), c.line) << c.line;
}

// A normal return passes 7 through and leaves the report untouched. A std::exception is reported
// by its what() text and gives 1. Any other thrown value is reported as "unknown error" and also
// gives 1.
TEST(RunGuarded, AnEscapingErrorIsReportedAndFails) {
  std::string reported;
  auto report = [&](std::string_view message) { reported = message; };
  EXPECT_EQ(qel::startup::runGuarded([] { return 7; }, report), 7);
  EXPECT_EQ(reported, "");
  EXPECT_EQ(qel::startup::runGuarded(
                []() -> int { throw std::runtime_error("couldn't open window!"); }, report),
            1);
  EXPECT_EQ(reported, "couldn't open window!");
  EXPECT_EQ(qel::startup::runGuarded([]() -> int { throw 5; }, report), 1);
  EXPECT_EQ(reported, "unknown error");
}

TEST(ExecutableFolder, HoldsTheRunningProgram) {
  std::string path = qel::startup::executablePath();
  std::string folder = qel::startup::executableFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(path.substr(0, folder.size()), folder);
  EXPECT_NE(path.find("test_qel_startup"), std::string::npos) << path;
}

}  // namespace
