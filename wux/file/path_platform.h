// The operating-system side of wux.file.path: working directory, the
// program's own folder, HOME and whole-file operations. One implementation
// per platform (path_posix.cpp here). Every failure raises FileError naming
// `display`, the file name as the caller wrote it; nothing here keeps state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wux::file::platform {

std::string currentDirectory();
void changeDirectory(const std::string& folder);
// The absolute form of a folder, found by entering it and reading the working
// directory back; the previous working directory is entered again.
std::string absoluteFolder(const std::string& folder);
// The folder of the running executable.
std::string programFolder();
// The root of "$LIB/" for a program started as `programPath`, absolute: on
// Linux the folder part of the path (the executable's folder when the path
// names no folder), on Windows the executable's folder whatever the path says.
std::string libraryFolder(std::string_view programPath);
// The root of "$HOME/": HOME on Linux (a relative HOME is taken from `start`;
// unset or empty throws "getenv("HOME") failed!"), on Windows the
// executable's folder when it can be written, else "QEL" in the local
// application data folder.
std::string homeFolder(const std::string& start);
std::optional<std::string> environment(const char* name);
bool isAbsolute(std::string_view name);
// How a message names `rest` (a name with "/" separators) in `root`, a root
// folder, for the path the caller wrote as `written`.
std::string shownName(const std::string& root, std::string_view rest, std::string_view written);

bool exists(const std::string& name);
// Nothing at name, or a regular file the user may write.
bool replaceable(const std::string& name);
// An exclusive hold on the file `name` (made when missing), kept until
// unlockFile or the end of the process, however it ends: a second hold on the
// same file, from this process or another, fails while the first is kept.
// NO_LOCK when another holder has it; FileError when the file cannot be made.
inline constexpr intptr_t NO_LOCK = -1;
intptr_t lockFile(const std::string& name, std::string_view display);
void unlockFile(intptr_t lock);
std::string readFile(const std::string& name, std::string_view display, unsigned long long limit);
void writeFileReplacing(const std::string& name, std::string_view bytes, std::string_view display);
void makeDirectory(const std::string& name, std::string_view display);
void removeFile(const std::string& name, std::string_view display);

}  // namespace wux::file::platform
