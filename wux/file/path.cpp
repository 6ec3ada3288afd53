/*
 * Resolves game paths written as text with a "$LIB/" prefix (program data folder), a "$HOME/"
 * prefix (user folder) or none (the folder the process started in) to real files. The root folders
 * live in one lazily built Roots record, made from the working directory captured at load time.
 * Every file operation first enters the path's root as the process working directory, then hands
 * platform a name relative to it. Roots tracks the folder last entered, so repeated access to one
 * root enters it only once. A home folder that cannot be used is recorded as a reason rather than
 * thrown, and only "$HOME/" paths then fail.
 */
#include "wux/file/path.h"

#include "wux/file/path_platform.h"

#include <memory>
#include <optional>

namespace wux::file {
namespace {

constexpr std::string_view LIB_PREFIX = "$LIB/";
constexpr std::string_view HOME_PREFIX = "$HOME/";

// The working directory at load time, before any code could change it; also
// right when another module's start-up code reaches Path first. Reading it
// cannot fail the load: a failure shows up at the first access.
const std::optional<std::string>& startFolder() {
  // A FileError here becomes nullopt so that static initialisation never throws; roots() raises it
  // later.
  static const std::optional<std::string> folder = []() -> std::optional<std::string> {
    try {
      return platform::currentDirectory();
    } catch (const FileError&) {
      return std::nullopt;
    }
  }();
  return folder;
}
const bool START_FOLDER_TAKEN = startFolder().has_value();

struct Roots {
  std::unique_ptr<Directory> _iniDir;
  std::unique_ptr<Directory> _homeDir;
  std::string homeProblem;  // why _homeDir cannot hold files; empty when it can
  std::unique_ptr<Directory> programDir;  // set by Path::initialize
  // Both point into _iniDir or programDir and own nothing; _currentDir null means the entered
  // folder is unknown, so the next changeDirectory always enters.
  const Directory* _libDir = nullptr;
  const Directory* _currentDir = nullptr;
};

std::optional<Roots>& rootsSlot() {
  static std::optional<Roots> roots;
  return roots;
}

// The home folder is entered once, and left again, to learn that it can be.
Roots makeRoots(const std::string& start) {
  Roots roots;
  std::string home;
  try {
    home = platform::homeFolder(start);
    platform::absoluteFolder(home);
  } catch (const FileError& error) {
    roots.homeProblem = error.what();
  } catch (const std::exception&) {
    roots.homeProblem = "HOME is not set";
  }
  // Built even when home failed, so homeDir() always has an object; callers check homeProblem
  // first.
  roots._homeDir = std::make_unique<Directory>(Directory::fromFolder(home));
  roots._iniDir = std::make_unique<Directory>(Directory::fromFolder(start));
  roots._libDir = roots._iniDir.get();
  roots._currentDir = roots._iniDir.get();
  return roots;
}

// Until the start folder was read, every call throws and the slot stays empty.
Roots& roots() {
  auto& slot = rootsSlot();
  if (!slot) {
    if (!startFolder()) throw FileError("start folder", "the working directory could not be read");
    slot = makeRoots(*startFolder());
  }
  return *slot;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

}  // namespace

FileError::FileError(std::string_view file, std::string_view reason)
    : std::runtime_error(std::string(file) + ": " + std::string(reason)) {}

Directory::Directory(std::string_view programPath)
    : directory(platform::libraryFolder(programPath)) {}

Directory::Directory(bool home) {
  std::string current = platform::currentDirectory();
  directory = home ? platform::homeFolder(current) : current;
}

Directory Directory::fromFolder(std::string folder) {
  Directory dir;
  dir.directory = std::move(folder);
  return dir;
}

void Directory::enter() const { platform::changeDirectory(directory); }

void Path::initialize(std::string_view programPath) {
  Roots& r = roots();
  std::string program(programPath);
  // A relative program name is relative to the start folder, whatever folder
  // earlier paths have entered since.
  if (program.find('/') != std::string::npos && !platform::isAbsolute(program))
    program = r._iniDir->directory + "/" + program;
  auto dir = std::make_unique<Directory>(program);
  // This destroys any previous program directory, which _currentDir may still address; clearing it
  // below keeps that address from matching.
  r.programDir = std::move(dir);
  r._libDir = r.programDir.get();
  // The working directory is unknown to the comparison until the next access.
  r._currentDir = nullptr;
}

// This drops programDir, so "$LIB/" falls back to the start folder until initialize runs again.
void Path::resetRoots() {
  std::string start = platform::currentDirectory();
  rootsSlot() = makeRoots(start);
}

const std::string& Path::homeProblem() { return roots().homeProblem; }

bool Path::storable() const {
  return !startsWith(path, HOME_PREFIX) || roots().homeProblem.empty();
}

const Directory& Path::iniDir() { return *roots()._iniDir; }
const Directory& Path::homeDir() { return *roots()._homeDir; }
const Directory& Path::libDir() { return *roots()._libDir; }

void Path::changeDirectory(const Directory& dir) {
  Roots& r = roots();
  // Identity, not folder text: another Directory naming the same folder still gets entered.
  if (&dir == r._currentDir) return;
  dir.enter();
  r._currentDir = &dir;
}

void Path::enterRoot() const {
  Roots& r = roots();
  if (startsWith(path, LIB_PREFIX)) {
    changeDirectory(*r._libDir);
  } else if (startsWith(path, HOME_PREFIX)) {
    if (!r.homeProblem.empty()) throw FileError(path, r.homeProblem);
    changeDirectory(*r._homeDir);
  } else {
    changeDirectory(*r._iniDir);
  }
}

// The result is relative to the folder just entered. For example, "$LIB/snd/a.wav" yields
// "./snd/a.wav", which only holds while nothing else changes the working directory.
std::string Path::realPath() const {
  enterRoot();
  if (startsWith(path, LIB_PREFIX)) return "./" + path.substr(LIB_PREFIX.size());
  if (startsWith(path, HOME_PREFIX)) return "./" + path.substr(HOME_PREFIX.size());
  return path;
}

bool Path::exists() const {
  // A "$HOME/" path with a broken home answers false here instead of throwing from enterRoot.
  if (!storable()) return false;
  std::string name = realPath();
  return !name.empty() && platform::exists(name);
}

std::string Path::read(uint64_t limit) const {
  return platform::readFile(realPath(), shown(), limit);
}

void Path::write(std::string_view bytes) const {
  std::string name = realPath();
  if (name.empty()) throw FileError(path, "empty file name");
  platform::writeFileReplacing(name, bytes, shown());
}

bool Path::replaceable() const {
  if (!storable()) return false;
  std::string name = realPath();
  return !name.empty() && platform::replaceable(name);
}

std::unique_ptr<FileLock> FileLock::tryLock(const Path& path) {
  const Path folder = path.dirname();
  // The parent is created first, so a lock file may be its folder's first entry.
  if (!folder.path.empty() && !folder.exists()) folder.mkdir();
  std::string name = path.realPath();
  if (name.empty()) throw FileError(path.path, "empty file name");
  const intptr_t handle = platform::lockFile(name, path.shown());
  if (handle == platform::NO_LOCK) return nullptr;
  return std::unique_ptr<FileLock>(new FileLock(handle));
}

FileLock::~FileLock() { platform::unlockFile(handle_); }

void Path::mkdir() const { platform::makeDirectory(realPath(), shown()); }

void Path::remove() const { platform::removeFile(realPath(), shown()); }

// This builds a display name from the root's text without entering any folder; plain paths show as
// written.
std::string Path::shown() const {
  Roots& r = roots();
  if (startsWith(path, LIB_PREFIX))
    return platform::shownName(r._libDir->directory, std::string_view(path).substr(LIB_PREFIX.size()),
                               path);
  if (startsWith(path, HOME_PREFIX))
    return platform::shownName(r._homeDir->directory,
                               std::string_view(path).substr(HOME_PREFIX.size()), path);
  return path;
}

// For example, "a" gives an empty Path, "/x" gives "/", "$LIB/x" gives "$LIB/", and "$LIB/a/b"
// gives "$LIB/a".
Path Path::dirname() const {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return Path();
  if (slash == 0) return Path("/");
  // Keep a root's own slash so "$LIB/" stays the data folder.
  if (slash + 1 == LIB_PREFIX.size() && startsWith(path, LIB_PREFIX)) return Path(LIB_PREFIX);
  if (slash + 1 == HOME_PREFIX.size() && startsWith(path, HOME_PREFIX)) return Path(HOME_PREFIX);
  return Path(path.substr(0, slash));
}

Path& Path::join(std::string_view name) {
  // An empty path gains no slash, so joining "x" gives "x", not "/x".
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return *this;
}

}  // namespace wux::file
