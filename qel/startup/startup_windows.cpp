// Windows side of the start-up services: UTF-16 from the system, UTF-8 inside.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <optional>
#include <stdexcept>

#include "qel/startup/startup.h"
#include "qel/startup/startup_windows.h"
#include "wuxsys/wide.h"

namespace qel::startup {

// Only the Windows build defines this; a caller that builds a program path from a base name
// appends it, so "qel" becomes "qel.exe" here.
const std::string_view PROGRAM_SUFFIX = ".exe";

std::string utf8(std::wstring_view text) { return wuxsys::utf8(text); }

// Throws rather than returning the empty optional, so text that is not valid UTF-8 never turns
// into an empty wide string. showError catches this; the other callers let it escape.
std::wstring wide(std::string_view text) {
  std::optional<std::wstring> out = wuxsys::wide(text);
  if (!out) throw std::runtime_error("couldn't convert a text to UTF-16: it is not valid UTF-8");
  return *out;
}

std::string systemMessage(unsigned long code) { return wuxsys::systemMessage(code); }

// CommandLineToArgvW hands back one block that LocalFree releases; the catch frees it and rethrows
// when a conversion fails, so both paths release it exactly once.
std::vector<std::string> splitCommandLine(const wchar_t* line) {
  int count = 0;
  wchar_t** split = ::CommandLineToArgvW(line, &count);
  if (!split)
    throw std::runtime_error("couldn't split the command line: " + systemMessage(::GetLastError()));
  std::vector<std::string> args;
  try {
    for (int i = 0; i < count; ++i) args.push_back(utf8(split[i]));
  } catch (...) {
    ::LocalFree(split);
    throw;
  }
  ::LocalFree(split);
  return args;
}

// Both parameters are ignored: the UTF-16 line of the process is split again, so every argument
// reaches the caller as UTF-8.
std::vector<std::string> arguments(int, char**) { return splitCommandLine(::GetCommandLineW()); }

std::string executablePath() {
  unsigned long error = 0;
  std::optional<std::wstring> path = wuxsys::modulePath(error);
  if (!path) throw std::runtime_error("couldn't read the program's path: " + systemMessage(error));
  return utf8(*path);
}

std::string executableFolder() { return utf8(wuxsys::folderOf(wide(executablePath()))); }

void* startWatchedProgram(const std::vector<std::string>& args, std::string& error,
                          Console console) {
  if (args.empty()) {
    error = "no program to start";
    return nullptr;
  }
  std::wstring program = wide(args[0]);
  // The program runs from lpApplicationName; this line only gives the child its arguments.
  // line.data() is passed because CreateProcessW takes a writable buffer.
  std::wstring line = wide(windowsCommandLine(args));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // The program is named itself, never searched for in the command line.
  const DWORD flags = console == Console::none ? DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP : 0;
  // FALSE keeps every handle from being inherited; the null environment and folder give the child
  // the caller's.
  if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, flags, nullptr,
                        nullptr, &startup, &process)) {
    error = systemMessage(::GetLastError());
    return nullptr;
  }
  ::CloseHandle(process.hThread);
  return process.hProcess;
}

bool startProgram(const std::vector<std::string>& args, std::string& error) {
  HANDLE process = startWatchedProgram(args, error);
  if (process == nullptr) return false;
  ::CloseHandle(process);
  return true;
}

MessageBoxCall& messageBox() {
  // A function-local static pointer returned by reference, so a test's assignment replaces the
  // call for every later showError.
  static MessageBoxCall call = [](void* owner, const wchar_t* text, const wchar_t* title,
                                  unsigned style) {
    return ::MessageBoxW(static_cast<HWND>(owner), text, title, style);
  };
  return call;
}

void showError(std::string_view message) {
  // The log keeps it too (startLog).
  std::fprintf(stderr, "Error: %.*s\n", int(message.size()), message.data());
  std::wstring text;
  try {
    // Should the message fail to convert, the box still appears with the fixed text, and the error
    // output above already has the original bytes.
    text = wide(message);
  } catch (...) {
    text = L"unknown error";
  }
  messageBox()(nullptr, text.c_str(), L"Error", MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace qel::startup
