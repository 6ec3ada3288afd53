// Windows side of wux.file.path: the data folder is the executable's own
// folder, and so is the home folder when it can be written (settings and
// saves lie in ".qel" beside the program); else the home folder is "QEL" in
// the local application data folder (wuxsys::userFolder). Names are UTF-8
// inside the engine and UTF-16 towards the system.
#include <windows.h>

#include <stdexcept>

#include "wux/file/path.h"
#include "wux/file/path_platform.h"
#include "wuxsys/wide.h"

namespace wux::file::platform {
namespace {

using wuxsys::utf8;

// Converts a UTF-8 name to UTF-16 for the system. A name that is not valid UTF-8 raises FileError
// under display, so the message shows the name the caller wrote.
std::wstring wide(std::string_view text, std::string_view display) {
  std::optional<std::wstring> out = wuxsys::wide(text);
  if (!out) throw FileError(display, "the name is not valid UTF-8");
  return *out;
}

std::string reason(DWORD code) { return wuxsys::systemMessage(code); }

// The default argument reads GetLastError at the call, so fail must be called before any other
// system call. Not-found codes become MissingFile.
[[noreturn]] void fail(std::string_view display, DWORD code = ::GetLastError()) {
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
    throw MissingFile(display, reason(code));
  throw FileError(display, reason(code));
}

// Closes a handle on every path out of a function.
struct Handle {
  // INVALID_HANDLE_VALUE means nothing to close. Code that closes the handle itself sets this
  // value so the destructor does not close it again.
  HANDLE handle;
  explicit Handle(HANDLE h) : handle(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
};

}  // namespace

std::string currentDirectory() {
  // The size asked for includes the terminating zero; grows if the folder
  // changed in between.
  for (;;) {
    // The first call returns the size including the terminator. The second returns the length
    // without it when the buffer fits, or a larger size when the folder changed in between. For
    // example, size 10 gives length 9, resized to 9.
    DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    if (size == 0) fail("current directory");
    std::wstring buffer(size, L'\0');
    DWORD length = ::GetCurrentDirectoryW(size, buffer.data());
    if (length == 0) fail("current directory");
    if (length < size) {
      buffer.resize(length);
      return utf8(buffer);
    }
  }
}

void changeDirectory(const std::string& folder) {
  if (!::SetCurrentDirectoryW(wide(folder, folder).c_str())) fail(folder);
}

std::string absoluteFolder(const std::string& folder) {
  std::string previous = currentDirectory();
  // When entering fails, the working directory has not moved, so no restore is needed before fail.
  if (!::SetCurrentDirectoryW(wide(folder, folder).c_str())) fail(folder);
  std::string absolute = currentDirectory();
  changeDirectory(previous);
  return absolute;
}

std::string programFolder() {
  unsigned long error = 0;
  std::optional<std::wstring> path = wuxsys::modulePath(error);
  if (!path) fail("program path", error);
  return utf8(wuxsys::folderOf(*path));
}

// The program path is not used; the executable's folder is the data folder here.
std::string libraryFolder(std::string_view) { return programFolder(); }

std::string homeFolder(const std::string&) {
  std::optional<wuxsys::UserFolder> user = wuxsys::userFolder();
  // When wuxsys::userFolder yields nothing, the executable's folder serves as home.
  if (!user) return programFolder();
  return utf8(user->folder);
}

std::optional<std::string> environment(const char* name) {
  std::wstring key = wide(name, name);
  DWORD size = ::GetEnvironmentVariableW(key.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  DWORD length = ::GetEnvironmentVariableW(key.c_str(), value.data(), size);
  // A length not below size means the value grew between the two calls; that is treated as unset.
  if (length == 0 || length >= size) return std::nullopt;
  value.resize(length);
  return utf8(value);
}

// Accepts "C:\x", "C:/x", "\\server" and "//x". "\x" and "C:x" depend on the current drive or
// folder, so they count as relative.
bool isAbsolute(std::string_view name) {
  if (name.size() >= 3 && name[1] == ':' && (name[2] == '\\' || name[2] == '/')) return true;
  return name.size() >= 2 && (name[0] == '\\' || name[0] == '/') &&
         (name[1] == '\\' || name[1] == '/');
}

// Root "C:\Games\QEL" with rest ".qel/config.txt" gives "C:\Games\QEL\.qel\config.txt". The
// written name is not used.
std::string shownName(const std::string& root, std::string_view rest, std::string_view) {
  std::string name = root;
  if (!name.empty() && name.back() != '\\') name += '\\';
  for (char c : rest) name += c == '/' ? '\\' : c;
  return name;
}

bool exists(const std::string& name) {
  try {
    return ::GetFileAttributesW(wide(name, name).c_str()) != INVALID_FILE_ATTRIBUTES;
  } catch (const FileError&) {
    return false;
  }
}

// A missing file or folder is replaceable. Any other lookup error, or an unconvertible name,
// answers false.
bool replaceable(const std::string& name) {
  try {
    const DWORD attributes = ::GetFileAttributesW(wide(name, name).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = ::GetLastError();
      return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE |
                          FILE_ATTRIBUTE_READONLY)) == 0;
  } catch (const FileError&) {
    return false;
  }
}

std::string readFile(const std::string& name, std::string_view display, unsigned long long limit) {
  // FILE_SHARE_READ lets others read while this handle is open but not write. The limit is checked
  // per chunk, so it bounds the total read.
  Handle file(::CreateFileW(wide(name, display).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.handle == INVALID_HANDLE_VALUE) fail(display);
  std::string bytes;
  char chunk[65536];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(file.handle, chunk, sizeof chunk, &n, nullptr)) fail(display);
    if (n == 0) break;
    if (bytes.size() + n > limit)
      throw FileError(display, "file too large (more than " + std::to_string(limit) + " bytes)");
    bytes.append(chunk, n);
  }
  return bytes;
}

void writeFileReplacing(const std::string& name, std::string_view bytes, std::string_view display) {
  // Written beside the old file, flushed, then moved over it.
  std::wstring target = wide(name, display);
  // The temporary lies in the same folder, so the move below replaces the file within one volume.
  std::wstring temporary = target + L".new";
  {
    Handle file(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.handle == INVALID_HANDLE_VALUE) fail(display);
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
      // WriteFile takes a DWORD count, so writes go in chunks of at most 1 GiB. A zero-byte write
      // counts as failure so the loop cannot spin.
      DWORD chunk = left > 0x40000000 ? 0x40000000 : DWORD(left);
      DWORD written = 0;
      if (!::WriteFile(file.handle, data, chunk, &written, nullptr) || written == 0) {
        DWORD error = ::GetLastError();
        ::CloseHandle(file.handle);
        file.handle = INVALID_HANDLE_VALUE;
        ::DeleteFileW(temporary.c_str());
        fail(display, error);
      }
      data += written;
      left -= written;
    }
    if (!::FlushFileBuffers(file.handle)) {
      DWORD error = ::GetLastError();
      ::CloseHandle(file.handle);
      file.handle = INVALID_HANDLE_VALUE;
      ::DeleteFileW(temporary.c_str());
      fail(display, error);
    }
  }
  // MOVEFILE_WRITE_THROUGH makes the call return only after the move has reached the disk. On
  // failure the old file stays and the temporary is deleted.
  if (!::MoveFileExW(temporary.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DWORD error = ::GetLastError();
    ::DeleteFileW(temporary.c_str());
    fail(display, error);
  }
}

intptr_t lockFile(const std::string& name, std::string_view display) {
  // Opened shared with nobody: a second open fails while this handle lives,
  // and the system closes it, and deletes the file, when the process ends.
  HANDLE file = ::CreateFileW(wide(name, display).c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file != INVALID_HANDLE_VALUE) return reinterpret_cast<intptr_t>(file);
  const DWORD error = ::GetLastError();
  if (error == ERROR_SHARING_VIOLATION) return NO_LOCK;
  // Also denied while the last holder's file is being deleted.
  if (error == ERROR_ACCESS_DENIED && exists(name)) return NO_LOCK;
  fail(display, error);
}

void unlockFile(intptr_t lock) {
  // The handle went out as an intptr_t and comes back through the same cast.
  if (lock != NO_LOCK) ::CloseHandle(reinterpret_cast<HANDLE>(lock));
}

void makeDirectory(const std::string& name, std::string_view display) {
  if (!::CreateDirectoryW(wide(name, display).c_str(), nullptr)) fail(display);
}

void removeFile(const std::string& name, std::string_view display) {
  if (!::DeleteFileW(wide(name, display).c_str())) fail(display);
}

}  // namespace wux::file::platform
