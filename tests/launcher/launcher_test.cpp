/*
 * Checks the launcher's pure parts and its run against stub programs. trim, loadValues and
 * saveValues handle the values file, which holds the handle name, port and address as three lines.
 * command chooses the client or the server from the address. Launcher ties these together:
 * initialValues reads the file, ok saves the trimmed values and starts the chosen program, and
 * cancel only saves. Every test that touches files works inside the StubFolder's folder.
 */
#include "launcher/launcher.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "stub_fixture.h"

namespace {

using launcher::Values;
using launcher::test::StubFolder;
namespace fs = std::filesystem;

// The values for a missing file, or for each missing or dropped line, in the order handle, port,
// address.
const Values DEFAULT_VALUES = {"Mr.X", "30000", "127.0.0.1"};

// Binary mode keeps "\r\n" as written, with no newline translation.
void writeFile(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  // Reads the whole file as bytes, giving "" for a missing file.
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Trim, WhiteSpaceAtBothEndsOnly) {
  struct Case {
    const char* text;
    const char* trimmed;
  };
  // Only ASCII white space is stripped, and only at the ends; inner spaces and quotes stay.
  const Case cases[] = {
      {"", ""},
      {" \t\r\n\v\f", ""},
      {"  Mr.X  ", "Mr.X"},
      {"\tMr X\r\n", "Mr X"},
      {"a \"b\" c", "a \"b\" c"},
      // Bytes of multi-byte characters are never white space.
      {" ノルヴェ ", "ノルヴェ"},
      {"\xe3\x80\x80", "\xe3\x80\x80"},  // the ideographic space stays
  };
  for (const Case& c : cases) EXPECT_EQ(launcher::trim(c.text), c.trimmed) << c.text;
}

class ValuesFile : public StubFolder {};

TEST_F(ValuesFile, FileContentsGiveValuesOrDefaults) {
  struct Case {
    const char* name;
    std::string bytes;
    Values values;
  };
  std::string longName(300, 'n');
  // One byte over MAX_LINE, so this line is too long to be kept.
  std::string hugeLine(launcher::MAX_LINE + 1, 'h');
  // An empty line keeps an empty field, while a line that is absent falls back to its default; an
  // overlong line falls back to the default, yet the next line still fills the port.
  const Case cases[] = {
      {"one line", "Alice\r\n", {"Alice", "30000", "127.0.0.1"}},
      {"one line without end", "Alice", {"Alice", "30000", "127.0.0.1"}},
      {"all three", "Alice\r\n4000\r\n10.0.0.2\r\n", {"Alice", "4000", "10.0.0.2"}},
      {"trimmed", "  Al ice \t\r\n 4000 \r\n", {"Al ice", "4000", "127.0.0.1"}},
      {"empty address kept", "Alice\r\n4000\r\n\r\n", {"Alice", "4000", ""}},
      {"plain line feeds", "Alice\n4000\n", {"Alice", "4000", "127.0.0.1"}},
      // A line is read whole, never split into the following fields.
      {"long line", longName + "\r\n4000\r\n", {longName, "4000", "127.0.0.1"}},
      {"overlong line dropped", hugeLine + "\r\n4000\r\n", {"Mr.X", "4000", "127.0.0.1"}},
      {"empty file", "", DEFAULT_VALUES},
  };
  // Each case overwrites the same file before loading it.
  for (const Case& c : cases) {
    writeFile(folder / "net.txt", c.bytes);
    EXPECT_EQ(launcher::loadValues(folder / "net.txt"), c.values) << c.name;
  }
}

TEST_F(ValuesFile, NoFileGivesDefaults) {
  // A missing file, even one whose folder doesn't exist, is no error and gives the defaults.
  EXPECT_EQ(launcher::loadValues(folder / "none" / "net.txt"), DEFAULT_VALUES);
}

TEST_F(ValuesFile, SavedAsThreeCrLfLinesInItsOwnFolder) {
  // The .qel folder doesn't exist yet, so saveValues must create it.
  fs::path file = folder / ".qel" / "net.txt";
  std::string error;
  ASSERT_TRUE(launcher::saveValues(file, {"a \"b\"", "30000", ""}, error)) << error;
  EXPECT_EQ(readFile(file), "a \"b\"\r\n30000\r\n\r\n");
  EXPECT_EQ(launcher::loadValues(file), (Values{"a \"b\"", "30000", ""}));
  // Replacing leaves no temporary file behind.
  ASSERT_TRUE(launcher::saveValues(file, DEFAULT_VALUES, error)) << error;
  EXPECT_EQ(readFile(file), "Mr.X\r\n30000\r\n127.0.0.1\r\n");
  // After the replace, exactly one entry remains in the folder: the values file.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / ".qel"), fs::directory_iterator()), 1);
}

TEST_F(ValuesFile, UnwritableFolderIsAFailureAndKeepsNothingHalfWritten) {
  // A plain file where the folder should be makes saving fail, and the error names that path.
  writeFile(folder / "blocker", "x");
  std::string error;
  EXPECT_FALSE(launcher::saveValues(folder / "blocker" / "net.txt", DEFAULT_VALUES, error));
  EXPECT_NE(error.find("blocker"), std::string::npos) << error;
}

// An empty address gives qel-server with only the handle and port; any other address gives qel
// with all three values, each program name taking PROGRAM_SUFFIX.
TEST(Command, AddressChoosesClientOrServer) {
  fs::path dir = fs::path("games") / "qel";
  std::string suffix(qel::startup::PROGRAM_SUFFIX);
  EXPECT_EQ(
      launcher::command({"Mr.X", "30000", "127.0.0.1"}, dir),
      (std::vector<std::string>{(dir / ("qel" + suffix)).string(), "Mr.X", "30000", "127.0.0.1"}));
  EXPECT_EQ(launcher::command({"Mr.X", "30000", ""}, dir),
            (std::vector<std::string>{(dir / ("qel-server" + suffix)).string(), "Mr.X", "30000"}));
}

// The launcher with the real program start, against stub programs.
class LauncherRun : public StubFolder {};

TEST_F(LauncherRun, OkWithAnAddressStartsTheClientWithTheHandleIntact) {
  launcher::Launcher run = make();
  EXPECT_EQ(run.initialValues(), DEFAULT_VALUES);
  // ok returns "" on success and trims each value; a handle full of shell characters reaches the
  // client as one unchanged argument.
  EXPECT_EQ(run.ok({"  say \"hi\"; rm -rf * ", " 30000 ", "192.0.2.1\t"}), "");
  auto args = recorded("qel");
  ASSERT_TRUE(args);
  EXPECT_EQ(*args, (std::vector<std::string>{program("qel").string(), "say \"hi\"; rm -rf *",
                                             "30000", "192.0.2.1"}));
  EXPECT_FALSE(started("qel-server"));
  // initialValues now reads the values that ok saved.
  EXPECT_EQ(run.initialValues(), (Values{"say \"hi\"; rm -rf *", "30000", "192.0.2.1"}));
}

TEST_F(LauncherRun, OkWithoutAnAddressStartsTheServer) {
  // An address of only spaces trims to empty, so the server starts.
  EXPECT_EQ(make().ok({"Mr X", "4000", "  "}), "");
  auto args = recorded("qel-server");
  ASSERT_TRUE(args);
  EXPECT_EQ(*args, (std::vector<std::string>{program("qel-server").string(), "Mr X", "4000"}));
  EXPECT_FALSE(started("qel"));
}

TEST_F(LauncherRun, CancelStoresAndStartsNothing) {
  // cancel saves the trimmed values with CRLF line ends, including the empty address line.
  make().cancel({" Alice ", "4000", ""});
  EXPECT_EQ(readFile(folder / ".qel" / "net.txt"), "Alice\r\n4000\r\n\r\n");
  EXPECT_FALSE(started("qel"));
  EXPECT_FALSE(started("qel-server"));
}

TEST_F(LauncherRun, AProgramThatCannotStartIsReportedAndTheValuesAreKept) {
  fs::remove(program("qel"));
  // The failure text says "couldn't start" and names the program's path.
  std::string failure = make().ok({"Alice", "4000", "127.0.0.1"});
  EXPECT_NE(failure.find("couldn't start"), std::string::npos);
  EXPECT_NE(failure.find(program("qel").string()), std::string::npos) << failure;
  // The values are saved even though the start failed.
  EXPECT_EQ(make().initialValues(), (Values{"Alice", "4000", "127.0.0.1"}));
}

}  // namespace
