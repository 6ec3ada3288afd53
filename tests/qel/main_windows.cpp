// The Windows programs themselves under Wine, on the test's X server:
// - qel.exe without its data folder, or without glfw3.dll: the error that
//   escapes is shown in the real message box titled "Error" (found, read and
//   answered here), in Japanese: that the game's folder is incomplete, which
//   file is missing by its Windows name, then the detail; the log beside it
//   keeps the same line, and the program then ends with code 1;
// - the launcher's OK without an address starts qel-server.exe, which starts
//   the host's qel.exe beside itself with the handle name, the port and
//   "127.0.0.1": that client reaches the camp (this test clicks through the
//   title and the opening movie) and announces itself to the session under
//   the handle name, a Japanese name with a blank, exactly as typed; when
//   the host's client is gone, the server's last line is in its log.
// The title of the real qel.exe is read from the screen, saved for review
// (qel_exe_title.png in the build folder) and must not be blank.
// Every wait is bounded; a stuck run fails naming what is missing. Windows
// are looked for among the programs this test started (other Wine programs
// may be on the screen), and every program it started is ended, and its
// folders removed, however a test ends.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "launcher/launcher.h"
#include "qel/online/mailheader.h"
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

  explicit Process(const std::vector<std::string>& args) {
    std::wstring program = qel::startup::wide(args[0]);
    std::wstring line = qel::startup::wide(qel::startup::windowsCommandLine(args));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    started = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &info) != 0;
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
    const char* name;
    const char* leftOut;  // a DLL left out, or null: the data folder alone is missing
    std::string missing;  // the file the box names, in the folder
  } cases[] = {
      {"no_data", nullptr, ""},
      {"no_glfw", "glfw3.dll", "glfw3.dll"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = fs::current_path() / (std::string("qel without ") + c.name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    qeltest::StartedPrograms started({folder});
    fs::copy_file(PROGRAMS / "qel.exe", folder / "qel.exe");
    for (const auto& entry : fs::directory_iterator(PROGRAMS))
      if (entry.path().extension() == ".dll" &&
          (c.leftOut == nullptr || entry.path().filename() != c.leftOut))
        fs::copy_file(entry.path(), folder / entry.path().filename());

    Process qel({qel::startup::utf8((folder / "qel.exe").wstring())});
    ASSERT_TRUE(qel.started) << qel::startup::systemMessage(::GetLastError());
    // The system's message box: dialog class "#32770", the title "Error".
    HWND box = waitForWindow(L"#32770", L"Error", 120s);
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

  void poll() {
    std::span<uint8_t> free = buffer.freeSpace();
    int64_t n = YAB_receive(handle, free.data(), free.size());
    if (n <= 0) return;
    buffer.commit(size_t(n));
    buffer.opApply([this](qel::MailView mail) {
      // Text mails are padded with zero bytes to a multiple of eight.
      mails.emplace_back(qel::MailType(mail.header().type), qel::textOfBody(mail.body()));
      return 0;
    });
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
  const auto deadline = Clock::now() + 240s;
  auto nextClick = Clock::now();
  while (Clock::now() < deadline && guest.handleNames().empty()) {
    guest.poll();
    if (Clock::now() >= nextClick) {
      click(window, 0.5, 0.663);  // the first row: はじめから遊ぶ
      nextClick = Clock::now() + 1s;
    }
    std::this_thread::sleep_for(20ms);
  }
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

// The relay server started by the launcher has a console of its own; the
// host's qel.exe it starts shares none with it. The host plays into the camp,
// the server's console is closed (its window's close box), which ends the
// server, and the host plays on and saves its game when it quits.
TEST(QelExe, ClosingTheServersConsoleLeavesTheHostPlaying) {
  const uint16_t port = uint16_t(20000 + (::GetCurrentProcessId() + 7) % 20000);
  const fs::path settings = PROGRAMS / ".qel";
  fs::remove_all(settings);
  const fs::path values = fs::current_path() / "net-console.txt";
  qeltest::StartedPrograms started({settings, values});
  launcher::Launcher launcher{values, PROGRAMS, startInNewConsole};
  ASSERT_EQ(launcher.ok({"Host", std::to_string(port), ""}), "");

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
  const auto deadline = Clock::now() + 240s;
  auto nextClick = Clock::now();
  while (Clock::now() < deadline && guest.handleNames().empty()) {
    guest.poll();
    if (Clock::now() >= nextClick) {
      click(window, 0.5, 0.663);  // はじめから遊ぶ
      nextClick = Clock::now() + 1s;
    }
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_FALSE(guest.handleNames().empty()) << "the host never reached the camp";
  YAB_close(guest.handle);
  YAB_quit();

  // The server's console window: its title names the server's program.
  std::vector<HWND> consoles;
  for (auto until = Clock::now() + 30s; Clock::now() < until && consoles.empty();
       std::this_thread::sleep_for(200ms))
    consoles = windowsTitled(L"qel-server");
  ASSERT_FALSE(consoles.empty()) << "no console window of qel-server.exe";
  for (HWND console : consoles) ::PostMessageW(console, WM_SYSCOMMAND, SC_CLOSE, 0);
  HANDLE server = startedInNewConsole();
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(::WaitForSingleObject(server, 30000), WAIT_OBJECT_0)
      << "closing its console did not end the server";
  ::CloseHandle(server);
  startedInNewConsole() = nullptr;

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

}  // namespace
