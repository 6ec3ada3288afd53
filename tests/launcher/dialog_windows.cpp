// The Windows dialog (resource 101) under Wine on the virtual X server: its
// real controls filled and pressed as a user would.
#include "launcher/dialog.h"

#include <windows.h>

#include "qel/startup/startup_windows.h"
#include "stub_fixture.h"

namespace {

using launcher::Values;
using launcher::test::StubFolder;
namespace fs = std::filesystem;

class DialogRun : public StubFolder {};

std::string controlText(HWND dialog, int id) {
  wchar_t text[256] = {};
  ::GetDlgItemTextW(dialog, id, text, 256);
  return qel::startup::utf8(text);
}

TEST_F(DialogRun, ShowsTheStoredValuesAndStartsTheClientOnOk) {
  launcher::Launcher run = make();
  launcher::Dialog dialog(run);
  // The resource's texts survive the resource compiler as UTF-16.
  HWND window =
      ::FindWindowW(nullptr, qel::startup::wide("ノルヴェザグランオンラインモード").c_str());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(controlText(window, IDOK), "開始");
  EXPECT_EQ(controlText(window, IDCANCEL), "キャンセル");
  EXPECT_EQ(dialog.field(launcher::handleName), "Mr.X");
  EXPECT_EQ(dialog.field(launcher::port), "30000");
  EXPECT_EQ(dialog.field(launcher::address), "127.0.0.1");

  dialog.type(launcher::handleName, " \"Big\" Bob ");
  dialog.type(launcher::port, "4000");
  dialog.pressOk();
  EXPECT_TRUE(dialog.closed());
  auto args = recorded("qel");
  ASSERT_TRUE(args);
  EXPECT_EQ(*args, (std::vector<std::string>{program("qel").string(), "\"Big\" Bob", "4000",
                                             "127.0.0.1"}));

  launcher::Dialog again(run);
  EXPECT_EQ(again.field(launcher::handleName), "\"Big\" Bob");
}

TEST_F(DialogRun, AFailedStartIsShownAndCancelStoresWithoutStarting) {
  fs::remove(program("qel-server"));
  launcher::Launcher run = make();
  launcher::Dialog dialog(run);
  dialog.type(launcher::address, "");
  dialog.pressOk();
  EXPECT_FALSE(dialog.closed());
  EXPECT_NE(dialog.message().find("couldn't start"), std::string::npos) << dialog.message();
  dialog.type(launcher::handleName, "ノルヴェ");
  dialog.pressCancel();
  EXPECT_TRUE(dialog.closed());
  EXPECT_EQ(run.initialValues(), (Values{"ノルヴェ", "30000", ""}));
}

// launcher.exe itself carries its dialog and its icon group (resources in a
// static library are dropped by the linker: nothing refers to them).
TEST(LauncherResource, TheProgramCarriesItsDialogAndTheIconGroupIdiMain) {
  const std::wstring program = qel::startup::wide(QEL_LAUNCHER_PROGRAM);
  HMODULE launcher = ::LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(launcher, nullptr) << QEL_LAUNCHER_PROGRAM;
  EXPECT_NE(::FindResourceW(launcher, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(5)), nullptr)
      << "no dialog 101";  // RT_DIALOG
  EXPECT_NE(::FindResourceW(launcher, L"IDI_MAIN", MAKEINTRESOURCEW(14)), nullptr)
      << "no icon group IDI_MAIN";  // RT_GROUP_ICON
  ::FreeLibrary(launcher);
}

}  // namespace
