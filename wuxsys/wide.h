// The Windows system's side of a text: the system speaks UTF-16, the game
// UTF-8. Every conversion between the two, the system's reason for an error
// code, the executable's own path and the folder a user's files go to are
// here, once; callers choose what a failure means for them. Nothing here
// throws. Windows only (wuxsys_windows.cpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wuxsys {

// UTF-8 of a UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string utf8(std::wstring_view text);
// UTF-16 of a UTF-8 text; nullopt when the text is not valid UTF-8.
std::optional<std::wstring> wide(std::string_view text);

// The system's sentence for an error code, without its closing full stop or
// line break; "system error <code>" when the system has none.
std::string systemMessage(unsigned long code);

// The full path of the running executable; nullopt when the system cannot
// tell it, with the reason's code in `error`.
std::optional<std::wstring> modulePath(unsigned long& error);
// The folder part of a path: the text before its last backslash, empty
// without one.
std::wstring folderOf(std::wstring_view path);

// The folder that holds ".qel", the user's settings, saves and logs: the
// executable's own folder when it can be written (a portable folder), else
// "QEL" in the local application data folder (made when missing).
struct UserFolder {
  std::wstring folder;
  std::wstring programFolder;
  bool besideProgram = true;
};
// nullopt only when the executable's own path cannot be read.
std::optional<UserFolder> userFolder();
// True when a new file can be made in the folder (tried with a file that
// removes itself when closed).
bool canWriteIn(const std::wstring& folder);

}  // namespace wuxsys
