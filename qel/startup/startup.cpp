#include "qel/startup/startup.h"

#include <exception>

namespace qel::startup {
namespace {

void appendQuoted(std::string& line, std::string_view arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) {
    line += arg;
    return;
  }
  line += '"';
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count as escapes only before a quotation mark.
    if (c == '"') backslashes = backslashes * 2 + 1;
    line.append(backslashes, '\\');
    backslashes = 0;
    line += c;
  }
  // The closing quotation mark follows: trailing backslashes must not escape it.
  line.append(backslashes * 2, '\\');
  line += '"';
}

}  // namespace

int runGuarded(const std::function<int()>& body,
               const std::function<void(std::string_view)>& report) {
  try {
    return body();
  } catch (const std::exception& error) {
    report(error.what());
  } catch (...) {
    report("unknown error");
  }
  return 1;
}

std::string windowsCommandLine(const std::vector<std::string>& args) {
  std::string line;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i == 0) {
      // The first token is read up to the next quotation mark, without escapes.
      line += '"';
      line += args[0];
      line += '"';
      continue;
    }
    line += ' ';
    appendQuoted(line, args[i]);
  }
  return line;
}

}  // namespace qel::startup
