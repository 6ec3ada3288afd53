// Windows side of the start-up services: UTF-16 from the system, UTF-8 inside.
#include <windows.h>

#include <shellapi.h>

#include <stdexcept>

#include "qel/startup/startup.h"
#include "qel/startup/startup_windows.h"

namespace qel::startup {

const std::string_view PROGRAM_SUFFIX = ".exe";

std::string utf8(std::wstring_view text) {
  if (text.empty()) return {};
  int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr,
                                   nullptr);
  if (size <= 0) throw std::runtime_error("couldn't convert a text to UTF-8");
  std::string out(size_t(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr,
                        nullptr);
  return out;
}

std::wstring wide(std::string_view text) {
  if (text.empty()) return {};
  int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
  if (size <= 0) throw std::runtime_error("couldn't convert a text to UTF-16");
  std::wstring out(size_t(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size);
  return out;
}

std::string systemMessage(unsigned long code) {
  wchar_t* text = nullptr;
  DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message;
  if (length > 0 && text) message = utf8({text, length});
  if (text) ::LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.'))
    message.pop_back();
  if (message.empty()) message = "system error " + std::to_string(code);
  return message;
}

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

std::vector<std::string> arguments(int, char**) { return splitCommandLine(::GetCommandLineW()); }

std::string executablePath() {
  // GetModuleFileNameW cuts a long path silently: grow until it fits.
  for (DWORD size = MAX_PATH;; size *= 2) {
    std::wstring buffer(size, L'\0');
    DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), size);
    if (length == 0)
      throw std::runtime_error("couldn't read the program's path: " +
                               systemMessage(::GetLastError()));
    if (length < size) {
      buffer.resize(length);
      return utf8(buffer);
    }
    if (size >= 32768) throw std::runtime_error("couldn't read the program's path: too long");
  }
}

std::string executableFolder() {
  std::string path = executablePath();
  size_t backslash = path.rfind('\\');
  return backslash == std::string::npos ? std::string() : path.substr(0, backslash);
}

bool startProgram(const std::vector<std::string>& args, std::string& error) {
  if (args.empty()) {
    error = "no program to start";
    return false;
  }
  std::wstring program = wide(args[0]);
  std::wstring line = wide(windowsCommandLine(args));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // The program is named itself, never searched for in the command line.
  if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    error = systemMessage(::GetLastError());
    return false;
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return true;
}

MessageBoxCall& messageBox() {
  static MessageBoxCall call = [](void* owner, const wchar_t* text, const wchar_t* title,
                                  unsigned style) {
    return ::MessageBoxW(static_cast<HWND>(owner), text, title, style);
  };
  return call;
}

void showError(std::string_view message) {
  std::wstring text;
  try {
    text = wide(message);
  } catch (...) {
    text = L"unknown error";
  }
  messageBox()(nullptr, text.c_str(), L"Error", MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace qel::startup
