/*
 * Loads, saves and turns into a launch command the three session values that Launcher's dialog
 * handlers pass through. ok and cancel trim what was typed and store it with saveValues, which
 * writes a sibling ".new" file and renames it over the old one. ok then builds the argument vector
 * with command and hands it to the start callback. loadValues fills in the defaults first, so any
 * field the file lacks keeps its default.
 */
#include "launcher/launcher.h"

#include <fstream>
#include <system_error>

#include "qel/startup/startup.h"

namespace launcher {
namespace {

constexpr std::string_view WHITE_SPACE = " \t\n\v\f\r";

// Values is a fixed-size array, so out already holds FIELD_COUNT empty strings and the loop
// replaces each one with its trimmed input.
Values trimmed(const Values& values) {
  Values out;
  for (size_t i = 0; i < out.size(); ++i) out[i] = trim(values[i]);
  return out;
}

}  // namespace

std::filesystem::path pathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string utf8OfPath(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string trim(std::string_view text) {
  size_t first = text.find_first_not_of(WHITE_SPACE);
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(WHITE_SPACE);
  return std::string(text.substr(first, last - first + 1));
}

Values loadValues(const std::filesystem::path& file) {
  Values values;
  // Defaults go in first so that a missing file, or one that ends early, leaves the remaining
  // fields at their defaults.
  for (size_t i = 0; i < values.size(); ++i) values[i] = DEFAULTS[i];
  std::ifstream in(file, std::ios::binary);
  if (!in) return values;
  for (std::string& value : values) {
    // Whole lines, however long, up to the limit; a longer line is skipped.
    std::string line;
    bool tooLong = false;
    char c;
    bool any = false;
    // Reading byte by byte lets an overlong line be consumed up to its newline without being
    // stored; a trailing "\r" from the CRLF ending is later removed by trim.
    while (in.get(c)) {
      any = true;
      if (c == '\n') break;
      if (line.size() < MAX_LINE)
        line += c;
      else
        tooLong = true;
    }
    // No byte read means end of file, so this field and the later ones keep their defaults; an
    // empty line still counts and gives an empty value.
    if (!any) break;
    if (!tooLong) value = trim(line);
  }
  return values;
}

bool saveValues(const std::filesystem::path& file, const Values& values, std::string& error) {
  std::error_code code;
  if (file.has_parent_path()) {
    std::filesystem::create_directories(file.parent_path(), code);
    if (code) {
      error = utf8OfPath(file.parent_path()) + ": " + code.message();
      return false;
    }
  }
  // Written beside the old file and renamed over it, so a failed write keeps it.
  std::filesystem::path temporary = file;
  temporary += ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    for (const std::string& value : values) out << value << "\r\n";
    out.flush();
    if (!out) {
      out.close();
      std::filesystem::remove(temporary, code);
      error = utf8OfPath(file) + ": couldn't write";
      return false;
    }
  }
  // The rename replaces the old file in one step; if it fails, the temporary file is removed and
  // the old file stays as it was.
  std::filesystem::rename(temporary, file, code);
  if (code) {
    error = utf8OfPath(file) + ": " + code.message();
    std::filesystem::remove(temporary, code);
    return false;
  }
  return true;
}

std::vector<std::string> command(const Values& values, const std::filesystem::path& folder) {
  bool join = !values[address].empty();
  std::string program = join ? "qel" : "qel-server";
  program += qel::startup::PROGRAM_SUFFIX;
  std::vector<std::string> args = {utf8OfPath(folder / program), values[handleName], values[port]};
  if (join) args.push_back(values[address]);
  return args;
}

std::string Launcher::ok(const Values& typed) const {
  Values values = trimmed(typed);
  std::string error;
  // A file that cannot be written costs only the remembered values next time;
  // the session starts all the same.
  saveValues(file, values, error);
  std::vector<std::string> args = command(values, programFolder);
  // args[0] is the program's full path, so the message names the program that could not be
  // started.
  if (start(args, error)) return {};
  return "couldn't start " + args[0] + ": " + error;
}

void Launcher::cancel(const Values& typed) const {
  std::string error;
  saveValues(file, trimmed(typed), error);
}

}  // namespace launcher
