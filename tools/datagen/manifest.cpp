/*
 * Turns the manifest's text into entries. Each unindented line opens an entry of a known kind and
 * path, and each indented line after it is added to the most recent entry. Every line is split
 * into a keyword, positional words and key=value options, and a '#' cuts the rest of its line. Any
 * malformed line throws ManifestError naming the manifest and the line number. number and numbers
 * read option text strictly for the generators.
 */
#include "tools/datagen/manifest.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace tools::datagen {
namespace {

// Only the opening keyword of an entry is checked against these kinds; indented keywords are left
// to the generators.
const std::set<std::string> KINDS = {"mesh", "armature", "terrain", "png", "wav", "ogg", "copy"};

[[noreturn]] void fail(const std::string& name, int line, const std::string& what) {
  throw ManifestError(name + ":" + std::to_string(line) + ": " + what);
}

Line splitLine(std::string_view text, int number) {
  Line line;
  line.number = number;
  std::istringstream in{std::string(text)};
  std::string word;
  while (in >> word) {
    auto equals = word.find('=');
    // The first word is always the keyword, even if it holds '='. A later word becomes an option
    // only when '=' is not its first character, so "=x" stays positional, and a repeated key keeps
    // its last value.
    if (line.keyword.empty())
      line.keyword = word;
    else if (equals != std::string::npos && equals > 0)
      line.options[word.substr(0, equals)] = word.substr(equals + 1);
    else
      line.words.push_back(word);
  }
  return line;
}

}  // namespace

std::string Line::option(const std::string& key, const std::string& fallback) const {
  auto it = options.find(key);
  return it == options.end() ? fallback : it->second;
}

std::vector<const Line*> Entry::linesOf(std::string_view keyword) const {
  std::vector<const Line*> found;
  for (const Line& line : lines)
    if (line.keyword == keyword) found.push_back(&line);
  return found;
}

const Entry* Manifest::find(std::string_view path) const {
  for (const Entry& entry : entries)
    if (entry.path == path) return &entry;
  return nullptr;
}

Manifest parseManifest(std::string_view text, const std::string& name) {
  Manifest manifest;
  std::set<std::string> paths;
  int number = 0;
  size_t start = 0;
  // Using <= lets text after the last newline, or an empty text, still be read as a line; the
  // break below or start passing the end stops the loop.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(start, end - start);
    start = end + 1;
    ++number;
    if (auto hash = raw.find('#'); hash != std::string_view::npos) raw = raw.substr(0, hash);
    // Blank and comment-only lines are skipped after number was already counted, so later messages
    // still match the file's lines.
    if (raw.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    bool indented = raw.front() == ' ' || raw.front() == '\t';
    Line line = splitLine(raw, number);
    if (!indented) {
      if (!KINDS.count(line.keyword)) fail(name, number, "unknown kind \"" + line.keyword + "\"");
      if (line.words.empty()) fail(name, number, line.keyword + " without a path");
      Entry entry;
      entry.kind = line.keyword;
      entry.path = line.words.front();
      // Any "..", even inside a name such as "a..b.png", is refused.
      if (entry.path.empty() || entry.path.front() == '/' ||
          entry.path.find("..") != std::string::npos)
        fail(name, number, "path \"" + entry.path + "\" must stay inside the data folder");
      if (!paths.insert(entry.path).second)
        fail(name, number, "\"" + entry.path + "\" listed twice");
      // Dropping the path leaves only its arguments: "png ui/x.png 64 32 solid" keeps 64, 32,
      // solid.
      line.words.erase(line.words.begin());
      entry.header = std::move(line);
      manifest.entries.push_back(std::move(entry));
    } else {
      if (manifest.entries.empty()) fail(name, number, "indented line before any entry");
      manifest.entries.back().lines.push_back(std::move(line));
    }
    if (end == text.size()) break;
  }
  return manifest;
}

Manifest readManifest(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ManifestError(file + ": cannot read the manifest");
  std::ostringstream text;
  text << in.rdbuf();
  return parseManifest(text.str(), file);
}

double number(const Line& line, const std::string& text) {
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  // strtod must consume the whole text, so "1.5x" or a trailing space fails.
  if (text.empty() || *end != '\0')
    throw ManifestError("manifest line " + std::to_string(line.number) + ": \"" + text +
                        "\" is not a number");
  return value;
}

std::vector<double> numbers(const Line& line, const std::string& text, size_t count) {
  std::vector<double> values;
  std::string item;
  std::istringstream in(text);
  while (std::getline(in, item, ',')) values.push_back(number(line, item));
  // For example, "1,2" with count 3 throws.
  if (values.size() != count)
    throw ManifestError("manifest line " + std::to_string(line.number) + ": \"" + text +
                        "\" needs " + std::to_string(count) + " numbers");
  return values;
}

}  // namespace tools::datagen
