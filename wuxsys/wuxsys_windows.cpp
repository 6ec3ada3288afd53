// Windows: UTF-8 names and texts of the game towards the system's UTF-16.
#include <windows.h>

#include <shlobj.h>

#include <cerrno>
#include <cwchar>

#include "wuxsys/wide.h"
#include "wuxsys/wuxsys.h"

namespace wuxsys {

// Two passes: the first call only measures the UTF-8 size and the second fills a string of exactly
// that size. An empty text, a text longer than 0x3fffffff units (so its length fits the int the
// call takes) or a failed conversion all give an empty string.
std::string utf8(std::wstring_view text) {
  if (text.empty() || text.size() > 0x3fffffff) return {};
  int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr,
                                   nullptr);
  if (size <= 0) return {};
  std::string out(size_t(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr,
                        nullptr);
  return out;
}

// An empty text is valid and gives an empty wide string, not nullopt. The measuring pass uses
// MB_ERR_INVALID_CHARS, so malformed UTF-8 returns 0 here and becomes nullopt. The filling pass
// runs only on text that pass accepted.
std::optional<std::wstring> wide(std::string_view text) {
  if (text.empty()) return std::wstring();
  if (text.size() > 0x3fffffff) return std::nullopt;
  int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()),
                                   nullptr, 0);
  if (size <= 0) return std::nullopt;
  std::wstring out(size_t(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size);
  return out;
}

// FormatMessageW allocates the buffer itself (FORMAT_MESSAGE_ALLOCATE_BUFFER), so it is freed with
// LocalFree. Trailing line breaks, spaces and full stops are then stripped, so a sentence ending
// in ".\r\n" loses all three.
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

// The buffer starts at MAX_PATH and doubles each round: 260, 520, and so on up to 33280 units. A
// length equal to the size means the path was cut, so the loop tries again. Once the size passes
// 65536, the reason given is ERROR_FILENAME_EXCED_RANGE.
std::optional<std::wstring> modulePath(unsigned long& error) {
  // GetModuleFileNameW cuts a long path silently: grow until it fits.
  for (DWORD size = MAX_PATH; size <= 65536; size *= 2) {
    std::wstring buffer(size, L'\0');
    DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), size);
    if (length == 0) {
      error = ::GetLastError();
      return std::nullopt;
    }
    if (length < size) {
      buffer.resize(length);
      return buffer;
    }
  }
  error = ERROR_FILENAME_EXCED_RANGE;
  return std::nullopt;
}

std::wstring folderOf(std::wstring_view path) {
  size_t backslash = path.rfind(L'\\');
  return backslash == std::wstring_view::npos ? std::wstring() : std::wstring(path.substr(0, backslash));
}

// CREATE_NEW fails if a file with that name already exists, and the name includes the process id.
// FILE_FLAG_DELETE_ON_CLOSE removes the probe at CloseHandle, so a successful check leaves nothing
// behind.
bool canWriteIn(const std::wstring& folder) {
  std::wstring probe = folder + L"\\.qel-write-check-" + std::to_wstring(::GetCurrentProcessId());
  HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  return true;
}

namespace {

// The first call returns the size including the terminator, so a value above 1 means the variable
// is set and not empty. "length < size" rejects a value that grew between the two calls. Otherwise
// SHGetFolderPathW is asked, and an empty result means neither source gave a folder.
std::wstring localApplicationData() {
  DWORD size = ::GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
  if (size > 1) {
    std::wstring value(size, L'\0');
    DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), size);
    if (length > 0 && length < size) {
      value.resize(length);
      return value;
    }
  }
  wchar_t folder[MAX_PATH];
  if (SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, folder)))
    return folder;
  return {};
}

bool isFolder(const std::wstring& name) {
  DWORD attributes = ::GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::optional<UserFolder> userFolder() {
  unsigned long error = 0;
  std::optional<std::wstring> program = modulePath(error);
  if (!program) return std::nullopt;
  UserFolder result;
  result.programFolder = folderOf(*program);
  result.folder = result.programFolder;
  // An existing ".qel" is where the files go; else the folder must take a new one.
  std::wstring own = result.programFolder + L"\\.qel";
  // When ".qel" already exists, that folder must be writable; otherwise the program folder must
  // be, so that ".qel" can be made in it.
  if (canWriteIn(isFolder(own) ? own : result.programFolder)) return result;
  std::wstring local = localApplicationData();
  if (local.empty()) return result;
  std::wstring folder = local + L"\\QEL";
  // A folder that already exists is accepted. Any other failure returns the program folder with
  // besideProgram still true.
  if (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
    return result;
  result.folder = folder;
  result.besideProgram = false;
  return result;
}

}  // namespace wuxsys

// Both name and mode go through wide, so an invalid UTF-8 mode also gives EINVAL. wide("") yields
// an empty string, hence the separate empty-name check. A failed allocation in the conversion is
// reported as ENOMEM.
extern "C" FILE* WUXS_fopen(const char* name, const char* mode) {
  if (!name || !mode) {
    errno = EINVAL;
    return nullptr;
  }
  try {
    std::optional<std::wstring> wideName = wuxsys::wide(name);
    std::optional<std::wstring> wideMode = wuxsys::wide(mode);
    if (!wideName || !wideMode || wideName->empty()) {
      errno = EINVAL;
      return nullptr;
    }
    return ::_wfopen(wideName->c_str(), wideMode->c_str());
  } catch (...) {
    errno = ENOMEM;
    return nullptr;
  }
}

extern "C" int WUXS_fseek64(FILE* file, int64_t offset, int whence) {
  return ::_fseeki64(file, offset, whence);
}

extern "C" int64_t WUXS_ftell64(FILE* file) { return ::_ftelli64(file); }
