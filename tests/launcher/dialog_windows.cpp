// The Windows dialog (resource 101) under Wine on the virtual X server: its
// real controls filled and pressed as a user would.
#include "launcher/dialog.h"

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "qel/startup/startup_windows.h"
#include "stub_fixture.h"
#include "tests/support/png_writer.h"
#include "tests/support/screen_windows.h"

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

// The dialog as a player sees it, saved for review in the build folder as
// launcher_dialog.png, or launcher_dialog_<QEL_SHOT_TAG>.png. Every control
// draws with a font that holds a glyph for each character of its text
// (without one, Windows draws boxes): in the Japanese font of the check's
// prefix (scripts/windows-check.sh), and in a prefix without any Japanese
// font under a Western code page (tests/launcher/western_windows.sh) in the
// game's own font beside the programs, which the launcher loads for itself.
TEST_F(DialogRun, DrawsItsJapaneseTextsWithGlyphsOfItsFont) {
  const fs::path gameFont = fs::path(QEL_PROGRAM_DIR) / "font.ttf";
  ASSERT_TRUE(fs::exists(gameFont)) << gameFont;
  fs::copy_file(gameFont, folder / "font.ttf");
  launcher::Launcher run = make();
  launcher::Dialog dialog(run);
  HWND window =
      ::FindWindowW(nullptr, qel::startup::wide("ノルヴェザグランオンラインモード").c_str());
  ASSERT_NE(window, nullptr);
  ::ShowWindow(window, SW_SHOW);
  ::UpdateWindow(window);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < until) {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    ::Sleep(20);
  }

  // The caption is left out: the system draws the title bar in its own font.
  HDC context = ::GetDC(window);
  int controls = 0;
  for (HWND each = ::GetWindow(window, GW_CHILD); each; each = ::GetWindow(each, GW_HWNDNEXT)) {
    ++controls;
    auto font = reinterpret_cast<HFONT>(::SendMessageW(each, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    HGDIOBJ previous = ::SelectObject(context, font);
    wchar_t face[LF_FACESIZE] = {};
    ::GetTextFaceW(context, LF_FACESIZE, face);
    std::wstring text(size_t(::GetWindowTextLengthW(each)) + 1, L'\0');
    text.resize(size_t(::GetWindowTextW(each, text.data(), int(text.size()))));
    std::vector<WORD> glyphs(text.size());
    ::GetGlyphIndicesW(context, text.c_str(), int(text.size()), glyphs.data(),
                       GGI_MARK_NONEXISTING_GLYPHS);
    for (size_t i = 0; i < text.size(); ++i)
      EXPECT_NE(glyphs[i], 0xFFFF)
          << "the font " << qel::startup::utf8(face) << " has no glyph for character " << i
          << " of \"" << qel::startup::utf8(text) << "\"";
    ::SelectObject(context, previous);
  }
  ::ReleaseDC(window, context);
  EXPECT_EQ(controls, 9) << "three labels, three fields, two buttons and the failure line";

  uint32_t width = 0, height = 0;
  std::vector<uint8_t> shown = qeltest::screenshotWindow(window, width, height);
  ASSERT_GT(width * height, 0u);
  const char* tag = std::getenv("QEL_SHOT_TAG");
  const std::string name = tag != nullptr && *tag != '\0'
                               ? "launcher_dialog_" + std::string(tag) + ".png"
                               : "launcher_dialog.png";
  qeltest::writeRgbaPng(std::string(QEL_TEST_BINARY_DIR) + "/" + name, width, height, shown);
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
