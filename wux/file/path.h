// File names of the game. A Path is the text the caller wrote; the prefix
// "$LIB/" names the data folder (the folder of the program) and "$HOME/" the
// user's home folder. A Path is resolved at each access by making the
// process's working directory the root of the path and using a relative name,
// so a resolved name is only good until the next Path access.
// Path owns the process's working directory: nothing else may change it.
// Every failing file operation raises FileError naming the file and the reason;
// whole-file writes replace the old file atomically, never leaving half a file.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace wux::file {

// A file operation failed, or a file's contents are unusable. The message
// always starts with the file name as the caller wrote it.
class FileError : public std::runtime_error {
 public:
  FileError(std::string_view file, std::string_view reason);
  explicit FileError(const std::string& message) : std::runtime_error(message) {}
};

// The file, or a folder on its way, does not exist.
class MissingFile : public FileError {
 public:
  MissingFile(std::string_view file, std::string_view reason)
      : FileError(file, reason), file_(file) {}
  // The name as the message shows it.
  const std::string& file() const { return file_; }

 private:
  std::string file_;
};

// The file could be read but its contents are malformed.
class FormatError : public FileError {
 public:
  using FileError::FileError;
};

// A folder that Path can make the working directory.
class Directory {
 public:
  // The absolute folder of a program path (the text before its last "/").
  // A bare program name was found on PATH, so the running executable's own
  // folder is taken instead of the working directory.
  explicit Directory(std::string_view programPath);
  Directory(const char* programPath) : Directory(std::string_view(programPath)) {}
  // true: the user's home folder (HOME, made absolute against the start
  // folder when relative); false: the current working directory.
  explicit Directory(bool home);
  // A folder taken as given.
  static Directory fromFolder(std::string folder);
  virtual ~Directory() = default;

  virtual void enter() const;

  std::string directory;

 private:
  Directory() = default;
};

// Largest file read() accepts; nothing the game reads comes near it, and a
// runaway file (or a device) must not exhaust memory.
inline constexpr uint64_t MAX_FILE_SIZE = 64u * 1024 * 1024;

struct Path {
  Path() = default;
  Path(std::string text) : path(std::move(text)) {}
  Path(std::string_view text) : path(text) {}
  Path(const char* text) : path(text) {}

  // Makes the data folder the folder of the program; called first thing
  // with the program's first command-line argument.
  static void initialize(std::string_view programPath);
  // Re-reads the start folder (the current working directory) and HOME,
  // and resets the data folder to the start folder. Start-up does this
  // once by itself; tests call it after arranging their own layout.
  static void resetRoots();

  // The name that reaches the file from the working directory this call sets.
  std::string realPath() const;
  // realPath() for C interfaces; valid until the next Path access.
  std::string toStringz() const { return realPath(); }
  // Enters the folder realPath()'s name is relative to again, building no
  // name: a name made once and kept (for a file opened later, again and
  // again) reaches its file only right after this call.
  void enterRoot() const;

  // A path under an unusable home folder does not exist.
  bool exists() const;
  // Whether write() may put a file in this place: nothing is there yet, or a
  // regular file (or a link to one) that the user may write. A folder, a
  // device or a read-only file is left alone.
  bool replaceable() const;
  // The whole file. Raises FileError when it cannot be read or is larger
  // than the limit.
  std::string read(uint64_t limit = MAX_FILE_SIZE) const;
  // Creates or replaces the whole file: the bytes go to a temporary file in
  // the same folder, reach the disk, and then take the old file's place.
  void write(std::string_view bytes) const;
  // One folder; its parent must exist.
  void mkdir() const;
  void remove() const;

  // The text before the last "/"; "$LIB/x" gives "$LIB/" and "/x" gives "/"
  // so the result still names the same root. Empty when there is no "/".
  Path dirname() const;
  // Appends a name: "a/b" + "c" is "a/b/c", "a/" + "c" is "a/c", "" + "c" is "c".
  Path& join(std::string_view name);

  // The name for messages: on Windows the whole name in the system's form
  // ("C:\Games\QEL\.qel\config.txt"), elsewhere the path as written.
  std::string shown() const;

  bool operator==(const Path&) const = default;

  std::string path;

  // Why the home folder cannot hold the game's files (HOME is unset, or
  // names nothing the game can enter), empty when it can. The game then
  // plays without keeping anything: "$HOME/" paths do not exist, reading or
  // writing them raises FileError with this reason, and callers that would
  // write there ask storable() first and leave it, saying so once.
  static const std::string& homeProblem();
  // false for a "$HOME/" path while homeProblem() is not empty.
  bool storable() const;

  // The root folders; see resetRoots() and initialize().
  static const Directory& iniDir();
  static const Directory& homeDir();
  static const Directory& libDir();

 private:
  static void changeDirectory(const Directory& dir);
};

// A running program's exclusive hold on a lock file. While it lives, no other
// FileLock of the same file can be taken, by this process or another; the
// system gives the hold up when the process ends, however it ends, so a crash
// leaves none behind. The file itself carries nothing (on Windows it goes with
// its hold; elsewhere it stays, empty).
class FileLock {
 public:
  // The hold on the file (made when missing, and its folder, one level);
  // null when another holder has it. FileError when it cannot be made.
  static std::unique_ptr<FileLock> tryLock(const Path& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  explicit FileLock(intptr_t handle) : handle_(handle) {}
  intptr_t handle_;
};

// The configuration and save files are built from texts this way.
inline Path toPath(std::string_view text) { return Path(text); }

}  // namespace wux::file
