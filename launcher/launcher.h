// launcher: the logic of the launcher program, without any display. It keeps
// the three values of an online session (handle name, port, relay server
// address) in a small text file of three CRLF-ended lines, and starts the game
// client when an address is given, else the relay server, from an argument
// vector so every value arrives as typed. The dialog (dialog.h) and the place
// of the file (platform.h) are the caller's; this module owns no window, reads
// no environment and never throws on a missing or unreadable file.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

enum Field { handleName, port, address, FIELD_COUNT };

using Values = std::array<std::string, FIELD_COUNT>;

constexpr std::array<std::string_view, FIELD_COUNT> DEFAULTS = {"Mr.X", "30000", "127.0.0.1"};

// A line longer than this is not a value the launcher wrote: it is dropped and
// its field takes the default, so a damaged file cannot fill memory.
constexpr size_t MAX_LINE = 64 * 1024;

// Paths from and to UTF-8 text, whatever the platform's narrow encoding.
std::filesystem::path pathFromUtf8(std::string_view text);
std::string utf8OfPath(const std::filesystem::path& path);

// The text without leading and trailing blanks, tabs, line breaks, vertical
// tabs, form feeds and carriage returns; bytes of multi-byte characters stay.
std::string trim(std::string_view text);

// The values of `file`, one line each, trimmed; a missing file, a missing line
// or an overlong one gives that field's default.
Values loadValues(const std::filesystem::path& file);

// Writes the values, each followed by "\r\n", creating the file's folder when
// needed; the old file is replaced whole or not at all. False with the
// system's reason in `error` when it could not be written.
bool saveValues(const std::filesystem::path& file, const Values& values, std::string& error);

// The argument vector that starts the session: `folder`/qel HANDLE PORT ADDRESS
// when an address is given, `folder`/qel-server HANDLE PORT when it is empty
// (the relay server then starts the host's own client).
std::vector<std::string> command(const Values& values, const std::filesystem::path& folder);

using ProgramStarter =
    std::function<bool(const std::vector<std::string>& args, std::string& error)>;

// One run of the dialog: where the values are kept, where the programs lie,
// and how a program is started (the platform's, or a test's).
struct Launcher {
  std::filesystem::path file;
  std::filesystem::path programFolder;
  ProgramStarter start;

  Values initialValues() const { return loadValues(file); }
  // OK: stores the trimmed values and starts the program. Returns an empty
  // text on success, else what went wrong, for the dialog to show.
  std::string ok(const Values& typed) const;
  // Cancel: stores the trimmed values and starts nothing.
  void cancel(const Values& typed) const;
};

}  // namespace launcher
