// POSIX side of wux.file.path (Linux: the program folder comes from /proc).
#include "wux/file/path_platform.h"

#include "wux/file/path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace wux::file::platform {
namespace {

// Links followed before a chain counts as a loop, as the system counts them.
constexpr int MAX_LINK_HOPS = 40;
// A temporary this old belongs to no write still going on.
constexpr time_t STALE_SECONDS = 60;

[[noreturn]] void fail(std::string_view display, int error) {
  if (error == ENOENT || error == ENOTDIR) throw MissingFile(display, std::strerror(error));
  throw FileError(display, std::strerror(error));
}

// Closes a descriptor on every path out of a function.
struct Descriptor {
  int fd = -1;
  explicit Descriptor(int f) : fd(f) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  int release() {
    int f = fd;
    fd = -1;
    return f;
  }
};

std::string parentOf(const std::string& name) {
  auto slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

bool writeAll(int fd, std::string_view bytes, int& error) {
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

mode_t newFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::string currentDirectory() {
  std::string buffer(PATH_MAX, '\0');
  if (!::getcwd(buffer.data(), buffer.size())) fail("current directory", errno);
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

void changeDirectory(const std::string& folder) {
  if (::chdir(folder.c_str()) != 0) fail(folder, errno);
}

std::string absoluteFolder(const std::string& folder) {
  Descriptor previous(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  std::string previousName;
  if (previous.fd < 0) previousName = currentDirectory();
  auto restore = [&] {
    int rc = previous.fd >= 0 ? ::fchdir(previous.fd) : ::chdir(previousName.c_str());
    if (rc != 0) fail("previous working directory", errno);
  };
  if (::chdir(folder.c_str()) != 0) {
    int error = errno;
    restore();
    fail(folder, error);
  }
  std::string absolute;
  try {
    absolute = currentDirectory();
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return absolute;
}

std::string programFolder() {
  std::string buffer(PATH_MAX, '\0');
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) fail("/proc/self/exe", n < 0 ? errno : ENOENT);
  buffer.resize(static_cast<size_t>(n));
  return parentOf(buffer);
}

std::string libraryFolder(std::string_view programPath) {
  auto slash = programPath.rfind('/');
  std::string folder;
  if (slash == std::string_view::npos) {
    try {
      folder = programFolder();
    } catch (const FileError&) {
      folder = ".";  // no /proc: the working directory is the best guess left
    }
  } else if (slash == 0)
    folder = "/";
  else
    folder = std::string(programPath.substr(0, slash));
  return absoluteFolder(folder);
}

std::string homeFolder(const std::string& start) {
  auto home = environment("HOME");
  if (!home || home->empty()) throw std::runtime_error("getenv(\"HOME\") failed!");
  // A relative HOME would otherwise follow every change of the working directory.
  if (!isAbsolute(*home)) return start + "/" + *home;
  return *home;
}

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

bool isAbsolute(std::string_view name) { return !name.empty() && name.front() == '/'; }

std::string shownName(const std::string&, std::string_view, std::string_view written) {
  return std::string(written);
}

std::string linkTarget(const std::string& name, std::string_view display);

bool exists(const std::string& name) {
  struct stat info;
  return ::stat(name.c_str(), &info) == 0;
}

bool replaceable(const std::string& name) {
  struct stat info;
  if (::stat(name.c_str(), &info) != 0) {
    if (errno != ENOENT) return false;
    // Nothing there. A link is written through: its target can be made only
    // in a folder that exists (the writer makes the name's own folder, never
    // a link's).
    struct stat link;
    if (::lstat(name.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return true;
    try {
      const std::string folder = parentOf(linkTarget(name, name));
      return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    } catch (const FileError&) {
      return false;
    }
  }
  // The write bit too: access() grants root every file.
  return S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) != 0 && ::access(name.c_str(), W_OK) == 0;
}

std::string readFile(const std::string& name, std::string_view display, unsigned long long limit) {
  Descriptor file(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd < 0) fail(display, errno);
  struct stat info;
  if (::fstat(file.fd, &info) != 0) fail(display, errno);
  if (S_ISDIR(info.st_mode)) fail(display, EISDIR);
  std::string bytes;
  if (S_ISREG(info.st_mode) && info.st_size > 0) {
    if (static_cast<unsigned long long>(info.st_size) > limit)
      throw FileError(display, "file too large (" + std::to_string(info.st_size) +
                                   " bytes, at most " + std::to_string(limit) + ")");
    bytes.reserve(static_cast<size_t>(info.st_size));
  }
  // Read to the end rather than trusting the size: files may change or be
  // devices; the limit bounds both.
  char chunk[65536];
  for (;;) {
    ssize_t n = ::read(file.fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(display, errno);
    }
    if (n == 0) break;
    if (bytes.size() + static_cast<size_t>(n) > limit)
      throw FileError(display, "file too large (more than " + std::to_string(limit) + " bytes)");
    bytes.append(chunk, static_cast<size_t>(n));
  }
  return bytes;
}

// Temporaries of the replace below that a crash or a kill left in folder:
// "." + base + "." and the six characters mkstemp chose, untouched for
// STALE_SECONDS. A younger one may belong to a write still going on (another
// client sharing the folder), whose rename would fail without it.
void removeStaleTemporaries(const std::string& folder, const std::string& base) {
  const std::string prefix = "." + base + ".";
  DIR* directory = ::opendir(folder.c_str());
  if (directory == nullptr) return;
  const time_t now = ::time(nullptr);
  while (const dirent* entry = ::readdir(directory)) {
    const std::string_view file = entry->d_name;
    if (file.size() != prefix.size() + 6 || !file.starts_with(prefix)) continue;
    bool generated = true;
    for (char c : file.substr(prefix.size()))
      generated = generated && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
    struct stat info;
    if (!generated || ::fstatat(::dirfd(directory), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    if (S_ISREG(info.st_mode) && now - info.st_mtime >= STALE_SECONDS)
      ::unlinkat(::dirfd(directory), entry->d_name, 0);
  }
  ::closedir(directory);
}

// The file a name stands for: the name itself, or the end of its chain of
// links, also when that end does not exist yet (a dangling link is written
// through, so the link stays). A chain longer than the system's limit, or
// one that loops, fails as the system reports it.
std::string linkTarget(const std::string& name, std::string_view display) {
  std::string target = name;
  for (int hops = 0;; ++hops) {
    struct stat info;
    if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return target;
    if (hops == MAX_LINK_HOPS) fail(display, ELOOP);
    std::string text(PATH_MAX, '\0');
    const ssize_t n = ::readlink(target.c_str(), text.data(), text.size());
    if (n < 0) fail(display, errno);
    text.resize(size_t(n));
    if (isAbsolute(text)) {
      target = text;
    } else {
      const std::string folder = parentOf(target);
      target = (folder == "/" ? "" : folder) + "/" + text;
    }
  }
}

void writeFileReplacing(const std::string& name, std::string_view bytes, std::string_view display) {
  // A link is kept and the file it points to is replaced (or made).
  const std::string target = linkTarget(name, display);
  struct stat info;
  mode_t mode = ::stat(target.c_str(), &info) == 0 ? (info.st_mode & 07777) : newFileMode();

  std::string folder = parentOf(target);
  std::string base =
      target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
  std::string temporary = (folder == "/" ? "" : folder) + "/." + base + ".XXXXXX";
  Descriptor file(::mkstemp(temporary.data()));
  if (file.fd < 0) fail(display, errno);

  int error = 0;
  bool ok = ::fchmod(file.fd, mode) == 0 || ((error = errno), false);
  ok = ok && writeAll(file.fd, bytes, error);
  ok = ok && (::fsync(file.fd) == 0 || ((error = errno), false));
  if (ok) {
    int rc = ::close(file.release());
    ok = rc == 0 || ((error = errno), false);
  }
  ok = ok && (::rename(temporary.c_str(), target.c_str()) == 0 || ((error = errno), false));
  if (!ok) {
    ::unlink(temporary.c_str());
    fail(display, error);
  }
  // The file is whole again: what earlier writes left half done goes.
  removeStaleTemporaries(folder, base);
  // The rename itself reaches the disk with the folder.
  Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.fd >= 0) ::fsync(directory.fd);
}

intptr_t lockFile(const std::string& name, std::string_view display) {
  // flock, not fcntl: its hold belongs to this open file, so two holds of one
  // process exclude each other too, and closing another descriptor of the
  // same file drops nothing. Read access is enough to hold it.
  int fd;
  do fd = ::open(name.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, newFileMode());
  while (fd < 0 && errno == EINTR);
  if (fd < 0) fail(display, errno);
  Descriptor file(fd);
  int rc;
  do rc = ::flock(file.fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc == 0) return file.release();
  if (errno == EWOULDBLOCK) return NO_LOCK;
  fail(display, errno);
}

void unlockFile(intptr_t lock) {
  if (lock >= 0) ::close(int(lock));
}

void makeDirectory(const std::string& name, std::string_view display) {
  if (::mkdir(name.c_str(), 0777) != 0) fail(display, errno);
}

void removeFile(const std::string& name, std::string_view display) {
  if (::unlink(name.c_str()) != 0) fail(display, errno);
}

}  // namespace wux::file::platform
