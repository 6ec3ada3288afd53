// The Windows programs themselves under Wine, on the test's X server:
// - qel.exe without its data folder, or without any one DLL of its folder
//   (those it links and glfw3.dll, which it loads itself): the error that
//   escapes is shown in the real message box titled "Error" (found, read and
//   answered here), in Japanese: that the game's folder is incomplete, which
//   file is missing by its Windows name, then the detail; the log beside it
//   keeps the same line, and the program then ends with code 1;
// - the launcher's OK without an address starts qel-server.exe, which starts
//   the host's qel.exe beside itself with the handle name, the port and
//   "127.0.0.1": that client reaches the camp (this test clicks through the
//   title and the opening movie) and announces itself to the session under
//   the handle name, a Japanese name with a blank, exactly as typed; when
//   the host's client is gone, the server's last line is in its log;
// - the relay server's console shows a Japanese handle name as typed;
//   closing it leaves the host playing and ends the server's log with a
//   line saying so;
// - qel.exe asked to end by its close box or a log-off saves its slot; typed
//   at cmd's prompt, it plays on when that console is closed (run alone by
//   the check: windows.end_close_box, windows.end_console_close);
// - two games of one folder online, host and guest (joined with
//   localhost), each seeing the other (run alone by the check, under each
//   code page).
// The title of the real qel.exe is read from the screen, saved for review
// (qel_exe_title.png in the build folder) and must not be blank.
// Every wait is bounded; a stuck run fails naming what is missing. Windows
// are looked for among the programs this test started (other Wine programs
// may be on the screen), and every program it started is ended, and its
// folders removed, however a test ends.
#include <windows.h>
// The engine's headers name members near and far.
#undef near
#undef far

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "launcher/launcher.h"
#include "qel/core/remotestate.h"
#include "qel/online/mailheader.h"
#include "qel/scenes/cameras.h"
#include "qel/startup/startup.h"
#include "qel/startup/startup_windows.h"
#include "tests/support/png_writer.h"
#include "tests/support/screen_windows.h"
#include "tests/support/started_programs_windows.h"
#include "wux/text/tree.h"
#include "yab/yab.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const fs::path PROGRAMS = fs::path(QEL_PROGRAM_DIR);

// A started program whose end and exit code the test waits for.
struct Process {
  PROCESS_INFORMATION info{};
  bool started = false;

  // Started in `folder` (this test's own when empty).
  explicit Process(const std::vector<std::string>& args, const fs::path& folder = {}) {
    std::wstring program = qel::startup::wide(args[0]);
    std::wstring line = qel::startup::wide(qel::startup::windowsCommandLine(args));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    started = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               folder.empty() ? nullptr : folder.c_str(), &startup, &info) != 0;
  }
  ~Process() {
    if (!started) return;
    if (::WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(info.hProcess, 9);
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
  }
  bool ended() const { return ::WaitForSingleObject(info.hProcess, 0) == WAIT_OBJECT_0; }
  std::optional<DWORD> exitCode(std::chrono::milliseconds limit) const {
    if (::WaitForSingleObject(info.hProcess, DWORD(limit.count())) != WAIT_OBJECT_0)
      return std::nullopt;
    DWORD code = 0;
    ::GetExitCodeProcess(info.hProcess, &code);
    return code;
  }
};

// Whether a program this test started shows the window.
bool startedHere(HWND window) {
  DWORD id = 0;
  ::GetWindowThreadProcessId(window, &id);
  const std::vector<DWORD> started = qeltest::startedProcesses();
  return std::find(started.begin(), started.end(), id) != started.end();
}

// A visible top-level window of this class and title (either may be null)
// of a program this test started, within the limit. (GLFW's hidden helper
// window has the class of its windows too.)
HWND waitForWindow(const wchar_t* windowClass, const wchar_t* title, std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    for (HWND window = ::FindWindowExW(nullptr, nullptr, windowClass, title); window != nullptr;
         window = ::FindWindowExW(nullptr, window, windowClass, title))
      if (::IsWindowVisible(window) && startedHere(window)) return window;
    std::this_thread::sleep_for(100ms);
  }
  return nullptr;
}

// qel.exe and its DLLs in a folder of their own, but for what a case leaves
// out: the error that escapes is shown in the system's message box titled
// "Error", in the game's language: that the game's folder is incomplete,
// which file is missing by its Windows name, then the detail as it was. The
// box is saved for review as qel_exe_error_<case>.png.
TEST(QelExe, AMissingFileOfTheFolderIsShownInABoxTitledErrorAndEndsWithCodeOne) {
  struct Case {
    std::string name;
    std::string leftOut;  // a DLL left out, or empty: the data folder alone is missing
    std::string missing;  // the file the box names, in the folder
  };
  // Without the data folder, and without each DLL of the folder in turn
  // (those the program links, and glfw3.dll, which it loads itself).
  std::vector<Case> cases = {{"no_data", "", ""}};
  for (const auto& entry : fs::directory_iterator(PROGRAMS))
    if (entry.path().extension() == ".dll") {
      const std::string dll = entry.path().filename().string();
      cases.push_back({"no_" + entry.path().stem().string(), dll, dll});
    }
  ASSERT_GT(cases.size(), 4u) << "the folder's DLLs are missing";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = fs::current_path() / ("qel without " + c.name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    qeltest::StartedPrograms started({folder});
    fs::copy_file(PROGRAMS / "qel.exe", folder / "qel.exe");
    for (const auto& entry : fs::directory_iterator(PROGRAMS))
      if (entry.path().extension() == ".dll" && entry.path().filename() != c.leftOut)
        fs::copy_file(entry.path(), folder / entry.path().filename());

    // Started in its folder, as from the desktop: the system looks for DLLs
    // in the working folder too, and this test's holds them all.
    Process qel({qel::startup::utf8((folder / "qel.exe").wstring())}, folder);
    ASSERT_TRUE(qel.started) << qel::startup::systemMessage(::GetLastError());
    // The system's message box: dialog class "#32770", the title "Error".
    // (A program the system would not start ends without one.)
    HWND box = nullptr;
    for (auto until = Clock::now() + 120s; box == nullptr && Clock::now() < until && !qel.ended();)
      box = waitForWindow(L"#32770", L"Error", 1s);
    ASSERT_NE(box, nullptr) << "no message box titled \"Error\""
                            << (qel.ended() ? " (qel.exe ended without one)" : "");
    wchar_t text[1024] = {};
    ::GetDlgItemTextW(box, 0xFFFF, text, 1024);  // the box's message line
    const std::string message = qel::startup::utf8(text);
    std::this_thread::sleep_for(1s);  // drawn
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> shot = qeltest::screenshotWindow(box, width, height);
    if (width * height > 0)
      qeltest::writeRgbaPng(std::string(QEL_TEST_BINARY_DIR) + "/qel_exe_error_" + c.name + ".png",
                            width, height, shot);
    // What is wrong and what to do, the missing file by its Windows name.
    const std::string inFolder = qel::startup::utf8(folder.wstring()) + "\\";
    EXPECT_EQ(message.rfind("ゲームのファイルが見つからないよ: " + inFolder + c.missing, 0), 0u)
        << message;
    EXPECT_NE(
        message.find("ゲームのフォルダがそろっていないみたい。フォルダをまるごと展開しなおして"),
        std::string::npos)
        << message;
    EXPECT_NE(message.find("詳細: " + inFolder + c.missing), std::string::npos) << message;
    EXPECT_EQ(message.find("$LIB"), std::string::npos) << message;
    EXPECT_FALSE(qel.ended()) << "the program ended before the box was answered";

    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(qel.exitCode(30s), std::optional<DWORD>(1));
    // The log keeps what the box said.
    std::ifstream log(folder / ".qel" / "qel.log", std::ios::binary);
    std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(logged.find("Error: ゲームのファイルが見つからないよ: " + inFolder + c.missing),
              std::string::npos)
        << logged;
  }
}

// A guest connection to the relay server that collects the mails it receives.
struct Guest {
  int32_t handle = -1;
  qel::MailBuffer buffer;
  std::vector<std::pair<qel::MailType, std::string>> mails;

  // Per sender: its handle name and place (player info), and where its
  // player stood last (player state).
  struct Player {
    std::string handle;
    std::string location;
    std::optional<qel::RemoteState> state;
    uint64_t states = 0;  // received so far: a running game sends one a frame
  };
  std::map<uint32_t, Player> players;
  // Per sender: the mails only the session's host sends (its enemies, their
  // clearing, its music).
  std::map<uint32_t, size_t> hostsMails;

  void poll() {
    std::span<uint8_t> free = buffer.freeSpace();
    int64_t n = YAB_receive(handle, free.data(), free.size());
    if (n <= 0) return;
    buffer.commit(size_t(n));
    buffer.opApply([this](qel::MailView mail) {
      const qel::MailType type = qel::MailType(mail.header().type);
      if (type == qel::MailType::enemyCreate || type == qel::MailType::enemyState ||
          type == qel::MailType::enemySleep || type == qel::MailType::enemyClear ||
          type == qel::MailType::bgm)
        ++hostsMails[mail.header().from];
      if (type == qel::MailType::playerState) {
        if (mail.body().size() >= qel::RemoteState::SIZE) {
          Player& player = players[mail.header().from];
          player.state =
              qel::decode(std::span<const uint8_t>(mail.body()).first<qel::RemoteState::SIZE>());
          ++player.states;
        }
        return 0;
      }
      // Text mails are padded with zero bytes to a multiple of eight.
      mails.emplace_back(type, qel::textOfBody(mail.body()));
      if (type == qel::MailType::playerInfo) {
        const wux::text::Tree info = wux::text::Tree::fromText(mails.back().second);
        Player& player = players[mail.header().from];
        player.handle = info.get("name_player", "");
        player.location = info.get("location", "");
      }
      return 0;
    });
  }
  // The sender of that handle name, once its player information came.
  Player* named(const std::string& name) {
    for (auto& [id, player] : players)
      if (player.handle == name) return &player;
    return nullptr;
  }
  // The id of the sender of that handle name, 0 until its player information came.
  uint32_t idOf(const std::string& name) const {
    for (const auto& [id, player] : players)
      if (player.handle == name) return id;
    return 0;
  }
  // The handle names of the player-info mails received so far.
  std::vector<std::string> handleNames() const {
    std::vector<std::string> names;
    for (const auto& [type, body] : mails)
      if (type == qel::MailType::playerInfo)
        names.emplace_back(wux::text::Tree::fromText(body).get("name_player", ""));
    return names;
  }
};

// A left click at a point of the window's client area, given as fractions of
// its width and height: the pointer is moved there (the game reads its
// position from the system), then the button is held for a few frames.
void click(HWND window, double x, double y) {
  RECT area{};
  ::GetClientRect(window, &area);
  POINT point{LONG(area.right * x), LONG(area.bottom * y)};
  const LPARAM at = MAKELPARAM(point.x, point.y);
  ::ClientToScreen(window, &point);
  ::SetCursorPos(point.x, point.y);
  ::PostMessageW(window, WM_MOUSEMOVE, 0, at);
  std::this_thread::sleep_for(300ms);
  ::PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  std::this_thread::sleep_for(300ms);
  ::PostMessageW(window, WM_LBUTTONUP, 0, at);
}

// The title's first row (はじめから遊ぶ), as a fraction of the client area's height.
constexpr double FIRST_ROW[] = {0.663};

// Clicks a new game's way through the title, the notice of the slot it takes
// and the opening movie into the camp, one click a second at the middle of
// the client area, in turn at each of `rows` (fractions of its height), with
// `clickAt` (click, or one that leaves the pointer where it is), until
// `inTheCamp`, asked after each poll of the session, says it got there
// (within four minutes). Whether it got there.
bool clickIntoTheCamp(
    HWND window, Guest& session, const std::function<bool()>& inTheCamp,
    std::span<const double> rows = FIRST_ROW,
    const std::function<void(HWND, double, double)>& clickAt = click) {
  const auto deadline = Clock::now() + 240s;
  auto nextClick = Clock::now();
  for (size_t clicks = 0;; std::this_thread::sleep_for(20ms)) {
    session.poll();
    if (inTheCamp()) return true;
    if (Clock::now() >= deadline) return false;
    if (Clock::now() < nextClick) continue;
    clickAt(window, 0.5, rows[clicks++ % rows.size()]);
    nextClick = Clock::now() + 1s;
  }
}

size_t distinctColours(const std::vector<uint8_t>& rgba) {
  std::set<uint32_t> colours;
  for (size_t i = 0; i + 3 < rgba.size(); i += 4)
    colours.insert(uint32_t(rgba[i]) << 16 | uint32_t(rgba[i + 1]) << 8 | rgba[i + 2]);
  return colours.size();
}

TEST(QelExe, TheLauncherHostsASessionAndTheHostsClientJoinsUnderItsHandleName) {
  const std::string handleName = "ゲスト 1";
  const uint16_t port = uint16_t(20000 + ::GetCurrentProcessId() % 20000);
  // The settings beside the programs: player 1 on the mouse, a small window.
  const fs::path settings = PROGRAMS / ".qel";
  fs::remove_all(settings);
  const fs::path values = fs::current_path() / "net.txt";
  qeltest::StartedPrograms started({settings, values});

  launcher::Launcher launcher{values, PROGRAMS, qel::startup::startProgram};
  ASSERT_EQ(launcher.ok({handleName, std::to_string(port), ""}), "");

  // The host's client opens its window, then connects as the session's head.
  HWND window = waitForWindow(L"GLFW30", nullptr, 120s);
  ASSERT_NE(window, nullptr) << "the host's qel.exe opened no window";
  DWORD clientId = 0;
  ::GetWindowThreadProcessId(window, &clientId);
  std::this_thread::sleep_for(5s);

  // The title menu on the screen: saved for review, and not one cleared colour.
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> title = qeltest::screenshotClient(window, width, height);
  ASSERT_GT(width * height, 0u);
  qeltest::writeRgbaPng(std::string(QEL_TEST_BINARY_DIR) + "/qel_exe_title.png", width, height,
                        title);
  EXPECT_GT(distinctColours(title), 64u) << "qel.exe's title screen is blank";

  ASSERT_EQ(YAB_initialize(), 0);
  Guest guest;
  guest.handle = YAB_createTCPClient("127.0.0.1", port);
  ASSERT_GT(guest.handle, 0) << YAB_lastError();

  // Through the title (new game) and the opening movie into the camp, where
  // the client sends its player information.
  clickIntoTheCamp(window, guest, [&guest] { return !guest.handleNames().empty(); });
  const std::vector<std::string> names = guest.handleNames();
  ASSERT_FALSE(names.empty()) << "no player information from the host's client ("
                              << guest.mails.size() << " mails)";
  EXPECT_EQ(names.front(), handleName);

  YAB_close(guest.handle);
  YAB_quit();
  // The host's client ends; the server ends with its connection, and its
  // log keeps the line its console showed last.
  if (HANDLE client = ::OpenProcess(PROCESS_TERMINATE, FALSE, clientId)) {
    ::TerminateProcess(client, 0);
    ::CloseHandle(client);
  }
  std::string serverLog;
  for (auto until = Clock::now() + 60s;
       Clock::now() < until && serverLog.find("session ended") == std::string::npos;
       std::this_thread::sleep_for(200ms)) {
    std::ifstream log(settings / "qel-server.log", std::ios::binary);
    serverLog.assign(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
  }
  EXPECT_NE(serverLog.find("qel-server: session ended: the host's client left\r\n"),
            std::string::npos)
      << serverLog;
}

// A key pressed and released in the window (GLFW reads the scan code).
void pressKey(HWND window, WPARAM key, unsigned scanCode) {
  ::PostMessageW(window, WM_KEYDOWN, key, LPARAM(1 | scanCode << 16));
  std::this_thread::sleep_for(300ms);
  ::PostMessageW(window, WM_KEYUP, key, LPARAM(1 | scanCode << 16 | 3u << 30));
}

// The visible top-level windows whose title holds `part`.
std::vector<HWND> windowsTitled(const std::wstring& part) {
  struct Search {
    std::wstring part;
    std::vector<HWND> found;
  } search{part, {}};
  ::EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        wchar_t title[512] = {};
        ::GetWindowTextW(window, title, 512);
        if (::IsWindowVisible(window) && std::wstring(title).find(s->part) != std::wstring::npos)
          s->found.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The last program startInNewConsole started, until the test closes it.
HANDLE& startedInNewConsole() {
  static HANDLE process = nullptr;
  return process;
}

// Starts a program in a console of its own, as the launcher (a window
// program) starts the relay server: this test's own console is not the one
// closed.
bool startInNewConsole(const std::vector<std::string>& args, std::string& error) {
  std::wstring program = qel::startup::wide(args[0]);
  std::wstring line = qel::startup::wide(qel::startup::windowsCommandLine(args));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE,
                        nullptr, nullptr, &startup, &process)) {
    error = qel::startup::systemMessage(::GetLastError());
    return false;
  }
  ::CloseHandle(process.hThread);
  startedInNewConsole() = process.hProcess;
  return true;
}

// The characters of a console's screen buffer, row after row: this process
// leaves its own console (if any) for the one of the process `id` meanwhile.
std::wstring consoleText(DWORD id) {
  ::FreeConsole();
  if (!::AttachConsole(id)) return L"";
  std::wstring text;
  HANDLE out = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (out != INVALID_HANDLE_VALUE && ::GetConsoleScreenBufferInfo(out, &info)) {
    text.resize(size_t(info.dwSize.X) * size_t(info.dwSize.Y));
    DWORD read = 0;
    ::ReadConsoleOutputCharacterW(out, text.data(), DWORD(text.size()), COORD{0, 0}, &read);
    text.resize(read);
  }
  if (out != INVALID_HANDLE_VALUE) ::CloseHandle(out);
  ::FreeConsole();
  return text;
}

// The relay server started by the launcher has a console of its own; the
// host's qel.exe it starts shares none with it. The host, with a Japanese
// handle name, plays into the camp; the console shows the name as typed
// (saved for review as qel_exe_console_handle.png). The server's console is
// closed (its window's close box), which ends the server, and the host plays
// on and saves its game when it quits.
TEST(QelExe, ClosingTheServersConsoleLeavesTheHostPlaying) {
  const uint16_t port = uint16_t(20000 + (::GetCurrentProcessId() + 7) % 20000);
  const fs::path settings = PROGRAMS / ".qel";
  fs::remove_all(settings);
  const fs::path values = fs::current_path() / "net-console.txt";
  qeltest::StartedPrograms started({settings, values});
  launcher::Launcher launcher{values, PROGRAMS, startInNewConsole};
  const std::string handleName = "ホスト 1";
  ASSERT_EQ(launcher.ok({handleName, std::to_string(port), ""}), "");

  HWND window = waitForWindow(L"GLFW30", nullptr, 120s);
  ASSERT_NE(window, nullptr) << "the host's qel.exe opened no window";
  DWORD hostId = 0;
  ::GetWindowThreadProcessId(window, &hostId);
  HANDLE host = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, hostId);
  ASSERT_NE(host, nullptr);
  std::this_thread::sleep_for(5s);

  // Into the camp, which a guest learns from the host's player information.
  ASSERT_EQ(YAB_initialize(), 0);
  Guest guest;
  guest.handle = YAB_createTCPClient("127.0.0.1", port);
  ASSERT_GT(guest.handle, 0) << YAB_lastError();
  ASSERT_TRUE(clickIntoTheCamp(window, guest, [&guest] { return !guest.handleNames().empty(); }))
      << "the host never reached the camp";
  YAB_close(guest.handle);
  YAB_quit();

  // The server's console window: its title names the server's program.
  std::vector<HWND> consoles;
  for (auto until = Clock::now() + 30s; Clock::now() < until && consoles.empty();
       std::this_thread::sleep_for(200ms))
    consoles = windowsTitled(L"qel-server");
  ASSERT_FALSE(consoles.empty()) << "no console window of qel-server.exe";
  HANDLE server = startedInNewConsole();
  ASSERT_NE(server, nullptr);
  // The line of the host joining shows its handle name as typed.
  const std::wstring joined =
      L"joined as " + qel::startup::wide(handleName);
  std::wstring shown;
  for (auto until = Clock::now() + 10s;
       Clock::now() < until && shown.find(joined) == std::wstring::npos;
       std::this_thread::sleep_for(200ms))
    shown = consoleText(::GetProcessId(server));
  EXPECT_NE(shown.find(joined), std::wstring::npos) << qel::startup::utf8(shown);
  {
    ::SetWindowPos(consoles.front(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    std::this_thread::sleep_for(1s);
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> shot = qeltest::screenshotWindow(consoles.front(), width, height);
    if (width * height > 0)
      qeltest::writeRgbaPng(std::string(QEL_TEST_BINARY_DIR) + "/qel_exe_console_handle.png", width,
                            height, shot);
  }
  for (HWND console : consoles) ::PostMessageW(console, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(::WaitForSingleObject(server, 30000), WAIT_OBJECT_0)
      << "closing its console did not end the server";
  ::CloseHandle(server);
  startedInNewConsole() = nullptr;
  {
    // The log keeps the lines up to the console's close. (Wine ends the
    // programs of a closed console at once, without the close event after
    // which Windows gives the server the time to add a last line.)
    std::ifstream log(settings / "qel-server.log", std::ios::binary);
    const std::string logged((std::istreambuf_iterator<char>(log)),
                             std::istreambuf_iterator<char>());
    EXPECT_NE(logged.find(" joined as " + handleName + "\r\n"), std::string::npos) << logged;
  }

  // The host plays on. (Its session's end is not awaited: Wine can keep the
  // connection of a program ended with its console open in its server, so
  // the host may not hear of it here.)
  std::this_thread::sleep_for(3s);
  ASSERT_EQ(::WaitForSingleObject(host, 0), DWORD(WAIT_TIMEOUT))
      << "the host's game ended with the server's console";
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> shot = qeltest::screenshotClient(window, width, height);
  if (width * height > 0)
    qeltest::writeRgbaPng(std::string(QEL_TEST_BINARY_DIR) + "/qel_exe_console_closed.png", width,
                          height, shot);

  // ESC ends the game, which saves it.
  pressKey(window, VK_ESCAPE, 0x01);
  EXPECT_EQ(::WaitForSingleObject(host, 60000), WAIT_OBJECT_0) << "ESC did not end the host";
  DWORD code = 1;
  ::GetExitCodeProcess(host, &code);
  ::CloseHandle(host);
  EXPECT_EQ(code, 0u);
  std::ifstream save(settings / "save0.txt", std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(save)), std::istreambuf_iterator<char>());
  EXPECT_NE(saved.find("playtime "), std::string::npos) << "the host's game was not saved";
  EXPECT_EQ(saved.find("playtime 0\r\n"), std::string::npos) << saved;
}

// ---- Ending the game as the player or the system asks ----

// The "playtime" of the first slot's file in `settings`; -1 without one.
long savedPlaytime(const fs::path& settings) {
  std::ifstream save(settings / "save0.txt", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(save)), std::istreambuf_iterator<char>());
  const size_t at = text.find("playtime ");
  if (at == std::string::npos) return -1;
  return std::strtol(text.c_str() + at + 9, nullptr, 10);
}

// A new game from the title's first row: a click a second at the middle of
// the window until the game takes its slot (its lock in `settings`), then
// on through the notice and the opening movie for `after`. Whether the slot
// was taken (within two minutes).
bool clickIntoANewGame(HWND window, const fs::path& settings, std::chrono::seconds after) {
  const auto deadline = Clock::now() + 120s;
  while (!fs::exists(settings / "save0.lock")) {
    if (Clock::now() >= deadline) return false;
    click(window, 0.5, FIRST_ROW[0]);
    std::this_thread::sleep_for(400ms);
  }
  for (const auto until = Clock::now() + after; Clock::now() < until;
       std::this_thread::sleep_for(400ms))
    click(window, 0.5, FIRST_ROW[0]);
  return true;
}

// The window of the process `id` of this class, within the limit.
HWND windowOfProcess(DWORD id, const wchar_t* windowClass, std::chrono::seconds limit) {
  for (const auto deadline = Clock::now() + limit; Clock::now() < deadline;
       std::this_thread::sleep_for(100ms))
    for (HWND window = ::FindWindowExW(nullptr, nullptr, windowClass, nullptr); window != nullptr;
         window = ::FindWindowExW(nullptr, window, windowClass, nullptr)) {
      DWORD owner = 0;
      ::GetWindowThreadProcessId(window, &owner);
      if (owner == id) return window;
    }
  return nullptr;
}

// The game ends as ESC ends it, saving first, when the player clicks its
// window's close box (WM_CLOSE, as the system sends it) and when the user
// logs off (the session's end, as the system announces it to every
// top-level window of the program): it ends by itself with code 0 within a
// minute, and its slot holds the time played. The game's window as it was
// asked is saved for review as qel_exe_end_<case>.png.
TEST(QelExe, DISABLED_TheCloseBoxAndALogOffEndTheGameSavingItsSlot) {
  struct Case {
    std::string name;
    std::function<void(HWND game, DWORD id)> ask;
  };
  const Case cases[] = {
      {"close_box", [](HWND game, DWORD) { ::PostMessageW(game, WM_CLOSE, 0, 0); }},
      {"log_off",
       [](HWND, DWORD id) {
         HWND watcher = windowOfProcess(id, L"QELSessionWatcher", 10s);
         ASSERT_NE(watcher, nullptr) << "qel.exe has no window that hears of the session's end";
         DWORD_PTR answer = 0;
         ASSERT_NE(::SendMessageTimeoutW(watcher, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF,
                                         SMTO_ABORTIFHUNG, 5000, &answer),
                   0);
         EXPECT_EQ(answer, DWORD_PTR(TRUE)) << "the game refused the session's end";
         // The system ends the program once every window has answered this
         // one: the game holds it until it has saved.
         ::PostMessageW(watcher, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
       }},
  };
  const fs::path settings = PROGRAMS / ".qel";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(settings);
    qeltest::StartedPrograms started({settings});
    Process game({(PROGRAMS / "qel.exe").string()}, PROGRAMS);
    ASSERT_TRUE(game.started);
    HWND window = waitForWindow(L"GLFW30", nullptr, 120s);
    ASSERT_NE(window, nullptr) << "qel.exe opened no window";
    std::this_thread::sleep_for(3s);
    ASSERT_TRUE(clickIntoANewGame(window, settings, 15s)) << "no new game was started";
    std::this_thread::sleep_for(3s);
    ASSERT_FALSE(game.ended()) << "the game ended before it was asked to";
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> shot = qeltest::screenshotClient(window, width, height);
    if (width * height > 0)
      qeltest::writeRgbaPng(std::string(QEL_TEST_BINARY_DIR) + "/qel_exe_end_" + c.name + ".png",
                            width, height, shot);
    c.ask(window, ::GetProcessId(game.info.hProcess));
    EXPECT_EQ(game.exitCode(60s), std::optional<DWORD>(0)) << "the game did not end by itself";
    EXPECT_GT(savedPlaytime(settings), 0) << "the slot was not saved with the time played";
  }
}

// The file name of the program showing the window, lower case.
std::wstring programOf(HWND window) {
  DWORD id = 0;
  ::GetWindowThreadProcessId(window, &id);
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  if (process == nullptr) return L"";
  wchar_t path[MAX_PATH] = {};
  DWORD size = MAX_PATH;
  const bool known = ::QueryFullProcessImageNameW(process, 0, path, &size) != 0;
  ::CloseHandle(process);
  if (!known) return L"";
  std::wstring name = fs::path(path).filename().wstring();
  std::transform(name.begin(), name.end(), name.begin(),
                 [](wchar_t c) { return wchar_t(std::towlower(c)); });
  return name;
}

// qel.exe is a window program: started from a console (typed at cmd's
// prompt), it holds no part of that console, so closing the console does
// not end the game (nor does the console's Ctrl+C): it plays on, and saves
// its slot when its own close box ends it.
TEST(QelExe, DISABLED_ClosingTheConsoleItWasStartedFromLeavesTheGamePlaying) {
  const fs::path settings = PROGRAMS / ".qel";
  fs::remove_all(settings);
  qeltest::StartedPrograms started({settings});
  wchar_t system[MAX_PATH] = {};
  ASSERT_GT(::GetSystemDirectoryW(system, MAX_PATH), 0u);
  const std::string cmd = qel::startup::utf8(std::wstring(system) + L"\\cmd.exe");
  // cmd reads a slash as the start of a switch: the game's path as typed on Windows.
  const std::string typed =
      qel::startup::utf8(fs::path(PROGRAMS / "qel.exe").make_preferred().wstring());
  std::string error;
  ASSERT_TRUE(startInNewConsole({cmd, "/k", typed}, error)) << error;
  HANDLE console = startedInNewConsole();
  startedInNewConsole() = nullptr;

  // Wine's cmd may start the game outside this test's job: its window is
  // the one of a program named qel.exe, which this test ends on every path.
  HWND window = nullptr;
  for (const auto until = Clock::now() + 120s; window == nullptr && Clock::now() < until;
       std::this_thread::sleep_for(100ms))
    for (HWND w = ::FindWindowExW(nullptr, nullptr, L"GLFW30", nullptr); w != nullptr;
         w = ::FindWindowExW(nullptr, w, L"GLFW30", nullptr))
      if (::IsWindowVisible(w) && programOf(w) == L"qel.exe") window = w;
  ASSERT_NE(window, nullptr) << "qel.exe opened no window";
  DWORD gameId = 0;
  ::GetWindowThreadProcessId(window, &gameId);
  HANDLE game = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE,
                              FALSE, gameId);
  ASSERT_NE(game, nullptr);
  const std::unique_ptr<void, void (*)(HANDLE)> ending(game, [](HANDLE process) {
    ::TerminateProcess(process, 9);
    ::WaitForSingleObject(process, 5000);
    ::CloseHandle(process);
  });
  std::this_thread::sleep_for(3s);
  ASSERT_TRUE(clickIntoANewGame(window, settings, 15s)) << "no new game was started";

  // The console's window, found through cmd's console, closed by its close box.
  ::FreeConsole();
  ASSERT_TRUE(::AttachConsole(::GetProcessId(console))) << "cmd.exe has no console";
  HWND consoleWindow = ::GetConsoleWindow();
  ::FreeConsole();
  // The game holds none of it.
  EXPECT_FALSE(::AttachConsole(gameId)) << "qel.exe has a console";
  ::FreeConsole();
  ASSERT_NE(consoleWindow, nullptr);
  ::PostMessageW(consoleWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(::WaitForSingleObject(console, 30000), WAIT_OBJECT_0)
      << "closing the console did not end cmd.exe";
  ::CloseHandle(console);

  // The game plays on; its close box then ends it, saving first.
  std::this_thread::sleep_for(3s);
  ASSERT_EQ(::WaitForSingleObject(game, 0), DWORD(WAIT_TIMEOUT))
      << "the game ended with the console it was started from";
  uint32_t width = 0, height = 0;
  const std::vector<uint8_t> shot = qeltest::screenshotClient(window, width, height);
  if (width * height > 0)
    qeltest::writeRgbaPng(std::string(QEL_TEST_BINARY_DIR) + "/qel_exe_end_console_closed.png",
                          width, height, shot);
  ::PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(::WaitForSingleObject(game, 60000), WAIT_OBJECT_0) << "the close box did not end it";
  DWORD code = 1;
  ::GetExitCodeProcess(game, &code);
  EXPECT_EQ(code, 0u);
  EXPECT_GT(savedPlaytime(settings), 0) << "the slot was not saved with the time played";
}

// ---- Two games of one folder online ----

// Where a client area's origin lies on the screen.
POINT clientOrigin(HWND window) {
  POINT origin{0, 0};
  ::ClientToScreen(window, &origin);
  return origin;
}

// Moves a window so that its client area starts at `origin` on the screen.
void moveClientTo(HWND window, POINT origin) {
  RECT frame{};
  ::GetWindowRect(window, &frame);
  const POINT now = clientOrigin(window);
  ::SetWindowPos(window, nullptr, frame.left + origin.x - now.x, frame.top + origin.y - now.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Waits for `time`, running `meanwhile` every 20 ms.
void waitRunning(std::chrono::milliseconds time, const std::function<void()>& meanwhile) {
  for (const auto until = Clock::now() + time; Clock::now() < until;
       std::this_thread::sleep_for(20ms))
    meanwhile();
}

// A click as click() makes it, but at the screen's point `pointer`, where
// the pointer stays: the window moves so that its point lies there. A window
// of another game that lies so that the pointer is over its player stays as
// it is, and so does that player. `meanwhile` runs every 20 ms of the click.
void clickUnderPointer(HWND window, POINT pointer, double x, double y,
                       const std::function<void()>& meanwhile) {
  RECT area{};
  ::GetClientRect(window, &area);
  const POINT point{LONG(area.right * x), LONG(area.bottom * y)};
  moveClientTo(window, {pointer.x - point.x, pointer.y - point.y});
  const LPARAM at = MAKELPARAM(point.x, point.y);
  ::PostMessageW(window, WM_MOUSEMOVE, 0, at);
  waitRunning(300ms, meanwhile);
  ::PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  waitRunning(300ms, meanwhile);
  ::PostMessageW(window, WM_LBUTTONUP, 0, at);
}

// The game's follow camera over a player standing at `at` alone, and the
// point of a client area width × height where it shows `p`.
struct View {
  wux::video::Camera camera;
  uint32_t width, height;

  View(const qel::Vector3& at, uint32_t w, uint32_t h) : width(w), height(h) {
    qel::initializeCameraView(&camera);
    camera.aspect = float(w) / float(h);
    camera.position = at - camera.orientation()->front * qel::CAMERA_DISTANCE;
  }
  POINT pixel(const qel::Vector3& p) const {
    const wux::math::Vector2 s = camera.toScreenPosition(p);
    return {LONG(float(width) / 2 + s.x * float(height) / 2),
            LONG(float(height) / 2 - s.y * float(height) / 2)};
  }
};

// The pixels of a new game's figure (its cyan body, lit or shaded) above a
// spot `foot` of the client area (top-down), where a figure standing there
// is drawn. Nothing else of the camp has that colour: the ground is green,
// the arrows of the way to the stair pale, the names white. The
// screenshot's rows are bottom-up. What lies where a figure standing at
// `besides` is drawn is not counted.
bool aboveSpot(POINT foot, LONG x, LONG y) {
  return y >= foot.y - 110 && y <= foot.y + 15 && x >= foot.x - 35 && x <= foot.x + 35;
}
size_t figurePixels(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height, POINT foot,
                    std::optional<POINT> besides = std::nullopt) {
  size_t count = 0;
  for (LONG y = foot.y - 110; y <= foot.y + 15; ++y)
    for (LONG x = foot.x - 35; x <= foot.x + 35; ++x) {
      if (x < 0 || y < 0 || x >= LONG(width) || y >= LONG(height)) continue;
      if (besides && aboveSpot(*besides, x, y)) continue;
      const uint8_t* p = &rgba[(size_t(height - 1 - y) * width + size_t(x)) * 4];
      const int r = p[0], g = p[1], b = p[2];
      if (r < 100 && g > 100 && b > 100 && std::abs(g - b) < 60) ++count;
    }
  return count;
}

// Two games started from one Windows folder, as the launcher tries online
// play on one machine: its OK without an address starts the relay server,
// which starts the host's qel.exe; its OK with the address localhost starts
// the guest's, a guest of the session: it sends none of the mails only the
// host sends (its enemies, their clearing as it enters a scene, its music),
// which the host does. Both play new games into the camp (the guest's in the next
// slot: the host's game holds the first), each walks to a spot beside the
// other in turn, and after each walk each side's frame shows the other's
// figure where the other stands (read from the session by this test, which
// listens in as a third client, and placed on the screen by the game's own
// camera). Both end with ESC; both games are saved whole, each in its own
// slot, and each game's log is its own. The folder's name is Japanese. A
// long run: the check runs it alone under each code page
// (windows.online_one_folder_1252 and _932). Each side's camp is saved for
// review as online_one_folder_<code page>_<side>_<walk>.png.
TEST(QelExe, DISABLED_TwoGamesOfOneFolderPlayOnlineAndSeeEachOther) {
  const char* tag = std::getenv("QEL_SHOT_TAG");
  const std::string shots = std::string(QEL_TEST_BINARY_DIR) + "/online_one_folder_" +
                            (tag != nullptr ? tag : "1252") + "_";
  if (const char* codePage = std::getenv("QEL_EXPECT_CODEPAGE")) {
    ASSERT_EQ(::GetACP(), UINT(std::stoul(codePage)));
  }
  const fs::path folder = fs::current_path() / L"オンライン ゲーム" / L"QEL";
  const fs::path values = fs::current_path() / "net-one-folder.txt";
  fs::remove_all(folder.parent_path());
  qeltest::StartedPrograms started({folder.parent_path(), values});
  fs::create_directories(folder.parent_path());
  // Hard links: the copy costs nothing, and the games replace files rather
  // than write into them.
  fs::copy(PROGRAMS, folder, fs::copy_options::recursive | fs::copy_options::create_hard_links);
  fs::remove_all(folder / ".qel");
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().wstring().starts_with(L"test_")) fs::remove(entry.path());

  const uint16_t port = uint16_t(20000 + (::GetCurrentProcessId() + 13) % 20000);
  const std::string HOST = "Host", GUEST = "ゲスト";
  launcher::Launcher launcher{values, folder, qel::startup::startProgram};
  ASSERT_EQ(launcher.ok({HOST, std::to_string(port), ""}), "");
  HWND host = waitForWindow(L"GLFW30", nullptr, 120s);
  ASSERT_NE(host, nullptr) << "the host's qel.exe opened no window";
  const POINT origin{100, 100};
  moveClientTo(host, origin);
  std::this_thread::sleep_for(5s);

  RECT area{};
  ::GetClientRect(host, &area);
  const uint32_t width = uint32_t(area.right), height = uint32_t(area.bottom);
  // The game walks a player toward the ground point under the pointer (at
  // the cursor's height) once it lies a step (1 m) away, so with the
  // pointer over the player the player stays. One pointer holds both
  // players, each window lying so that the pointer is over its player;
  // moving one window off that place walks its player.
  const POINT pointer{origin.x + LONG(width / 2), origin.y + LONG(height / 2)};
  // A game that starts a scene puts the pointer at the middle of its window
  // (the title's, the camp's): the other game's pointer too. It is put back
  // at once.
  auto keepPointer = [&pointer] {
    POINT now{};
    if (::GetCursorPos(&now) && (now.x != pointer.x || now.y != pointer.y))
      ::SetCursorPos(pointer.x, pointer.y);
  };

  ASSERT_EQ(YAB_initialize(), 0);
  Guest session;
  session.handle = YAB_createTCPClient("127.0.0.1", port);
  ASSERT_GT(session.handle, 0) << YAB_lastError();
  auto stateOf = [&session](const std::string& name) -> qel::RemoteState {
    const Guest::Player* player = session.named(name);
    return player != nullptr && player->state ? *player->state : qel::RemoteState();
  };
  auto statesOf = [&session](const std::string& name) -> uint64_t {
    const Guest::Player* player = session.named(name);
    return player != nullptr ? player->states : 0;
  };
  // The pixel where a game whose player stands at `at` shows the point `p`
  // at the pointer's height: its follow camera over the player, and what the
  // test's view of it is off (`skew`, measured once the host stands). The
  // camera follows the player's height too, so the pixel over the player is
  // not the same everywhere in the camp.
  POINT skew{0, 0};
  auto pixelOf = [&](const qel::Vector3& at, const qel::Vector3& p) {
    const POINT q = View(at, width, height).pixel(qel::Vector3(p.x, p.y, 0.7f));
    return POINT{q.x + skew.x, q.y + skew.y};
  };
  auto overPlayer = [&](const std::string& name) {
    const qel::Vector3 at = stateOf(name).position;
    return pixelOf(at, at);
  };
  // Moves a window so that the screen's point `at` lies over its pixel `p`.
  auto placeOver = [&](HWND window, POINT at, POINT p) {
    moveClientTo(window, {at.x - p.x, at.y - p.y});
  };
  // Clicks the title's first row and the notice of the slot it takes until
  // the player of `name` is in the camp. The pointer stays at its place, so
  // that a player already there stands on. (A game that does not get there
  // leaves its screen for review.)
  auto playIntoTheCamp = [&](HWND window, const std::string& name) {
    const double rows[] = {FIRST_ROW[0], 0.5};  // the first row, a notice
    const bool there = clickIntoTheCamp(
        window, session,
        [&] {
          keepPointer();
          const Guest::Player* player = session.named(name);
          return player != nullptr && player->location == "base" && player->state.has_value();
        },
        rows, [&](HWND w, double x, double y) { clickUnderPointer(w, pointer, x, y, keepPointer); });
    keepPointer();
    if (!there) {
      ::SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      std::this_thread::sleep_for(1s);
      uint32_t w = 0, h = 0;
      const std::vector<uint8_t> shot = qeltest::screenshotClient(window, w, h);
      if (w * h > 0) qeltest::writeRgbaPng(shots + "not_in_the_camp.png", w, h, shot);
    }
    return there;
  };
  ASSERT_TRUE(playIntoTheCamp(host, HOST)) << "the host never reached the camp";
  auto where = [&session](const char* when) {
    for (auto& [id, p] : session.players)
      std::cout << when << ": " << p.handle << " in " << p.location << " at "
                << (p.state ? p.state->position.x : -999.f) << ", "
                << (p.state ? p.state->position.y : -999.f) << "\n";
  };
  {
    // The test's view of the game's camera is mended by what the game
    // reports of its cursor (the ground point it reads under the pointer)
    // until the cursor lies on the player.
    keepPointer();
    int onIt = 0;
    for (auto until = Clock::now() + 30s; Clock::now() < until && onIt < 3;) {
      placeOver(host, pointer, overPlayer(HOST));
      waitRunning(500ms, [&] { session.poll(); });
      const qel::RemoteState now = stateOf(HOST);
      qel::Vector3 off = now.cursor - now.position;
      off.z = 0;
      onIt = off.length() < 0.1f ? onIt + 1 : 0;
      const POINT want = pixelOf(now.position, now.position);
      const POINT got = pixelOf(now.position, now.position + off);
      skew.x -= got.x - want.x;
      skew.y -= got.y - want.y;
    }
    std::cout << "the view is off by " << skew.x << ", " << skew.y << " pixels\n";
    ASSERT_EQ(onIt, 3) << "the host's cursor never came to lie on the host";
  }
  where("host in the camp");

  // As the README says: "127.0.0.1" would make this game a second host.
  ASSERT_EQ(launcher.ok({GUEST, std::to_string(port), "localhost"}), "");
  HWND guest = nullptr;
  for (auto until = Clock::now() + 120s; Clock::now() < until && guest == nullptr;
       std::this_thread::sleep_for(100ms))
    for (HWND w = ::FindWindowExW(nullptr, nullptr, L"GLFW30", nullptr); w != nullptr;
         w = ::FindWindowExW(nullptr, w, L"GLFW30", nullptr))
      if (w != host && ::IsWindowVisible(w) && startedHere(w)) guest = w;
  ASSERT_NE(guest, nullptr) << "the guest's qel.exe opened no window";
  moveClientTo(guest, origin);
  ASSERT_TRUE(playIntoTheCamp(guest, GUEST)) << "the guest never reached the camp";
  where("guest in the camp");
  placeOver(host, pointer, overPlayer(HOST));
  placeOver(guest, pointer, overPlayer(GUEST));
  std::this_thread::sleep_for(4s);  // the joining notices go

  struct Side {
    const char* name;
    HWND window;
    const std::string& handle;
    const std::string& other;
  } sides[] = {{"host", host, HOST, GUEST}, {"guest", guest, GUEST, HOST}};
  // Each walk: who walks, and where it stops, from where the other stands
  // (in metres, east and north).
  struct Walk {
    const char* name;
    size_t walker;  // index into sides
    float east, north;
  } walks[] = {
      {"guest_east_of_host", 1, 2.5f, 0.0f},
      {"host_west_of_guest", 0, -3.0f, 1.0f},
  };
  // Keeps both players where they stand, until both games have sent where
  // their players stand, unmoved, for a second and a half (three looks half
  // a second apart, each after a new state of each: a game too slow to send
  // one is not taken for standing still), within 20 s. Whether they did.
  auto untilBothStandStill = [&]() {
    qel::Vector3 last[2];
    uint64_t seen[2] = {};
    int stillFor = -1;  // the first look only sets where they were
    for (auto until = Clock::now() + 20s; Clock::now() < until && stillFor < 3;) {
      keepPointer();
      for (const Side& side : sides) placeOver(side.window, pointer, overPlayer(side.handle));
      waitRunning(500ms, [&] { session.poll(); });
      bool still = true;
      for (size_t i = 0; i < 2; ++i) {
        const qel::Vector3 at = stateOf(sides[i].handle).position;
        still = still && statesOf(sides[i].handle) > seen[i] && (at - last[i]).length() < 0.02f;
        last[i] = at;
        seen[i] = statesOf(sides[i].handle);
      }
      stillFor = still ? stillFor + 1 : 0;
    }
    return stillFor >= 3;
  };
  ASSERT_TRUE(untilBothStandStill()) << "the players did not stand still in the camp";
  for (const Walk& walk : walks) {
    SCOPED_TRACE(walk.name);
    const Side& walker = sides[walk.walker];
    const qel::Vector3 otherAt = stateOf(walker.other).position;
    const qel::Vector3 target = otherAt + qel::Vector3(walk.east, walk.north, 0);
    auto left = [&] {
      qel::Vector3 way = target - stateOf(walker.handle).position;
      way.z = 0;
      return way;
    };
    // The walker's window lies so that the pointer shows it the way: a point
    // ahead of it past the step within which a player stays (1 m), the
    // farther the more there is left, so that it comes slowly to the
    // target, where the pointer goes back over it and it stops. The session
    // tells where it was a few frames ago (more under load), and a running
    // player takes a while to stop: the walker may stop off the target, and
    // then walks again from there.
    bool there = false;
    for (int attempt = 0; attempt < 5 && !there; ++attempt) {
      for (auto until = Clock::now() + 20s; Clock::now() < until;) {
        for (int i = 0; i < 5; ++i) session.poll();
        keepPointer();
        const qel::Vector3 way = left();
        const float distance = way.length();
        if (distance < 0.3f) break;
        const float ahead = 1.0f + std::clamp(0.15f * distance, 0.1f, 0.6f);
        const qel::Vector3 at = stateOf(walker.handle).position;
        placeOver(walker.window, pointer, pixelOf(at, at + way * (ahead / distance)));
        std::this_thread::sleep_for(50ms);
      }
      placeOver(walker.window, pointer, overPlayer(walker.handle));
      ASSERT_TRUE(untilBothStandStill()) << "the players did not stand still after the walk";
      there = left().length() < 0.6f;
      where("walked");
      std::cout << "  " << left().length() << " m off the target\n";
    }
    ASSERT_TRUE(there) << walker.name << " did not get to " << target.x << ", " << target.y;
    // The other stood where it was: only the pointer over the walker's window
    // moved, and the other's pointer stayed over its player.
    EXPECT_LT((stateOf(walker.other).position - otherAt).length(), 0.3f)
        << walker.other << " moved while " << walker.name << " walked";
    // Both still in the camp, whose colours the figures are told from.
    for (const Side& side : sides)
      ASSERT_EQ(session.named(side.handle)->location, "base") << side.handle << " left the camp";
    for (const Side& side : sides) {
      SCOPED_TRACE(side.name);
      ::SetWindowPos(side.window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      for (auto until = Clock::now() + 1s; Clock::now() < until; std::this_thread::sleep_for(20ms))
        session.poll();
      uint32_t w = 0, h = 0;
      const std::vector<uint8_t> shot = qeltest::screenshotClient(side.window, w, h);
      // Where both stood when the frame was taken.
      for (int i = 0; i < 10; ++i) session.poll();
      const qel::Vector3 own = stateOf(side.handle).position;
      const qel::Vector3 other = stateOf(side.other).position;
      ASSERT_EQ(w * h, width * height);
      qeltest::writeRgbaPng(shots + side.name + "_" + walk.name + ".png", w, h, shot);
      const View view(own, w, h);
      const POINT ownFoot = view.pixel(qel::Vector3(own.x, own.y, 0));
      const POINT otherFoot = view.pixel(qel::Vector3(other.x, other.y, 0));
      ASSERT_TRUE(otherFoot.x > 0 && otherFoot.x < LONG(w) && otherFoot.y > 0 &&
                  otherFoot.y < LONG(h))
          << "the other player stands out of view";
      const size_t ownPixels = figurePixels(shot, w, h, ownFoot);
      const size_t otherPixels = figurePixels(shot, w, h, otherFoot, ownFoot);
      std::cout << side.name << " " << walk.name << ": own figure at (" << ownFoot.x << ", "
                << ownFoot.y << ") " << ownPixels << " pixels, " << side.other << " at ("
                << otherFoot.x << ", " << otherFoot.y << ") " << otherPixels << " pixels\n";
      EXPECT_GT(ownPixels, 300u) << "no own figure at the screen's middle";
      EXPECT_GT(otherPixels, 300u)
          << side.name << " does not show " << side.other << " where it stands (" << other.x << ", "
          << other.y << "), at pixel (" << otherFoot.x << ", " << otherFoot.y
          << "): " << otherPixels << " pixels besides the ground there";
    }
  }
  // The second game is a guest: it drives no enemies and plays no music of
  // its own; the host does.
  for (int i = 0; i < 10; ++i) session.poll();
  ASSERT_NE(session.idOf(GUEST), 0u);
  EXPECT_EQ(session.hostsMails[session.idOf(GUEST)], 0u) << "the second game acts as a host";
  EXPECT_GT(session.hostsMails[session.idOf(HOST)], 0u) << "the host sent none of its mails";
  YAB_close(session.handle);
  YAB_quit();

  // ESC ends each game, which saves it: the guest first, then the host.
  for (const Side* side : {&sides[1], &sides[0]}) {
    SCOPED_TRACE(side->name);
    DWORD id = 0;
    ::GetWindowThreadProcessId(side->window, &id);
    HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    ASSERT_NE(process, nullptr);
    pressKey(side->window, VK_ESCAPE, 0x01);
    EXPECT_EQ(::WaitForSingleObject(process, 60000), WAIT_OBJECT_0) << "ESC did not end it";
    DWORD code = 1;
    ::GetExitCodeProcess(process, &code);
    ::CloseHandle(process);
    EXPECT_EQ(code, 0u);
  }
  // Two saves, each whole and played.
  for (const char* slot : {"save0.txt", "save1.txt"}) {
    SCOPED_TRACE(slot);
    std::ifstream save(folder / ".qel" / slot, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(save)),
                            std::istreambuf_iterator<char>());
    ASSERT_FALSE(saved.empty()) << "no game was saved in " << slot;
    const wux::text::Tree tree = wux::text::Tree::fromText(saved);
    EXPECT_FALSE(std::string(tree.get("player", "")).empty()) << saved;
    EXPECT_GT(tree.get("playtime", int64_t{0}), 0) << saved;
  }
  {
    // The guest quit with ESC: the server says it left, not that its
    // connection failed.
    std::ifstream in(folder / ".qel" / "qel-server.log", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(" (" + GUEST + ") left\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("its connection failed"), std::string::npos) << text;
  }
  // Each game's log is its own, whole to its last line.
  for (const char* log : {"qel.log", "qel-2.log"}) {
    SCOPED_TRACE(log);
    std::ifstream in(folder / ".qel" / log, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("qel ", 0), 0u) << text;
    std::cout << "--- " << log << "\n" << text;
  }
}

}  // namespace
