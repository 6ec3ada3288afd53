/*
 * Keeps settings as text in a map: the constructor reads the file once, filling both values and
 * loadedValues, and every set and typed get works on values alone. A typed get converts the stored
 * text; when it cannot, replaceUnusable swaps the default's text into values and reports it.
 * Because loadedValues keeps what was read, any set or replacement makes isConfigChanged true, and
 * save then writes the whole of values back, sorted by key.
 */
#include "wux/system/config.h"

#include "wux/text/convert.h"
#include "wux/text/ctype.h"

#include <cstdio>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wux::system {

using wux::file::Path;

namespace {

// An error's message for a line about the file: a message that starts with
// the file's name or its folder's, as a FileError names them, keeps the name
// as it is shown (a Windows name with its backslashes), the rest printable.
std::string shownError(const std::exception& error, const Path& file) {
  const std::string_view message = error.what();
  for (const std::string& name : {file.shown(), file.dirname().shown()}) {
    if (name.empty() || !message.starts_with(name + ": ")) continue;
    return name + ": " + wux::text::printable(message.substr(name.size() + 2));
  }
  return wux::text::printable(message);
}

}  // namespace

int32_t Config::get(std::string_view key, int32_t defaultValue, int32_t least,
                    int32_t most) const {
  const int32_t value = get(key, defaultValue);
  // A ranged get shares the plain get's conversion. With least 0, most 10 and a stored "12", the
  // value converts, fails the range, and the default's text replaces "12".
  if (value >= least && value <= most) return value;
  replaceUnusable(key, std::to_string(defaultValue));
  return defaultValue;
}

ConfigFile::ConfigFile(std::string_view applicationName)
    : ConfigFile(wux::file::toPath("$HOME/." + std::string(applicationName) + "/config.txt")) {}

ConfigFile::ConfigFile(const Path& file) : path(file) {
  // A missing file leaves both maps empty and keepFile false, so a later save may create it.
  if (!path.exists()) return;
  std::string text;
  try {
    text = path.read(MAX_SIZE);
  } catch (const wux::file::FileError& error) {
    // From here on save never writes, so an unreadable file is not replaced by defaults.
    keepFile = true;
    std::fprintf(stderr, "%s; every setting takes its default, and the file is left as it is\n",
                 shownError(error, path).c_str());
    return;
  }
  read(text);
}

void ConfigFile::say(const std::string& text) const {
  std::fprintf(stderr, "%s: %s\n", path.shown().c_str(), text.c_str());
}

void ConfigFile::read(std::string_view text) {
  using wux::text::isSpace;
  using wux::text::printable;
  // As a text editor may save it.
  constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
  if (text.starts_with(BYTE_ORDER_MARK)) text.remove_prefix(BYTE_ORDER_MARK.size());
  // The lines each key was given on, for keys given more than once.
  std::map<std::string, std::vector<size_t>, std::less<>> lines;
  size_t number = 0;
  // The key is the first run of non-space bytes, and the value runs from the next non-space byte
  // to the last one. For "  volume   0.5 x  " the key is "volume" and the value "0.5 x", with its
  // inner space kept.
  for (std::string_view line : wux::text::splitLines(text)) {
    ++number;
    size_t i = 0;
    while (i < line.size() && isSpace(line[i])) ++i;
    size_t keyStart = i;
    while (i < line.size() && !isSpace(line[i])) ++i;
    std::string_view key = line.substr(keyStart, i - keyStart);
    while (i < line.size() && isSpace(line[i])) ++i;
    // A blank line sets no key, so it is not counted as a key without a value.
    if (key.empty()) continue;  // an empty or blank line
    if (i == line.size()) {
      say("line " + std::to_string(number) + ": " + printable(key) +
          " has no value and is left out");
      continue;
    }
    // Here line[i] is not a space, so valueEnd starts one past it and only moves on at later
    // non-space bytes, trimming trailing blanks.
    size_t valueStart = i, valueEnd = i + 1;
    for (; i < line.size(); ++i)
      if (!isSpace(line[i])) valueEnd = i + 1;
    std::string value(line.substr(valueStart, valueEnd - valueStart));
    lines[std::string(key)].push_back(number);
    // insert_or_assign lets each repeat of a key overwrite the one before, so the last line's
    // value is kept.
    values.insert_or_assign(std::string(key), value);
    loadedValues.insert_or_assign(std::string(key), std::move(value));
  }
  for (const auto& [key, given] : lines) {
    if (given.size() < 2) continue;
    std::string where;
    for (size_t k = 0; k + 1 < given.size(); ++k)
      where += (k == 0 ? "" : ", ") + std::to_string(given[k]);
    say(printable(key) + " is given on lines " + where + " and " + std::to_string(given.back()) +
        "; the last, \"" + printable(values.at(key)) + "\", is used");
  }
}

bool ConfigFile::isConfigChanged() const { return values != loadedValues; }

std::string ConfigFile::toText() const {
  std::string text;
  // The map is ordered by key, which gives the file its sorted order.
  for (const auto& [key, value] : values) {
    text += key;
    text += ' ';
    text += value;
    text += '\n';
  }
  return text;
}

bool ConfigFile::save() {
  // With nothing changed the file already holds the values, or there is no file and no values, so
  // there is nothing to write.
  if (!isConfigChanged()) return true;
  // Said once at start-up by the application, and by the constructor.
  if (keepFile || !path.storable()) return false;
  try {
    if (!path.replaceable()) {
      say("couldn't save the settings: the file is read-only or no regular file; it stays as it "
          "was");
      return false;
    }
    std::string text = toText();
    Path folder = path.dirname();
    // mkdir creates only the last folder, so a missing parent makes the write fail inside the try.
    if (!folder.path.empty() && !folder.exists()) folder.mkdir();
    path.write(text);
    return true;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "couldn't save the settings: %s; the file stays as it was\n",
                 shownError(error, path).c_str());
    return false;
  }
}

const std::string* ConfigFile::find(std::string_view key) const {
  auto it = values.find(key);
  return it == values.end() ? nullptr : &it->second;
}

void ConfigFile::set(std::string_view key, std::string_view value) {
  values.insert_or_assign(std::string(key), std::string(value));
}

void ConfigFile::set(std::string_view key, int32_t value) {
  set(key, std::string_view(std::to_string(value)));
}

void ConfigFile::set(std::string_view key, uint32_t value) {
  // Stored as its signed 32-bit value, which the integer get reads back.
  set(key, static_cast<int32_t>(value));
}

void ConfigFile::set(std::string_view key, float value) {
  char text[32];
  // %g keeps six significant digits, so 1234567.0f is stored as "1.23457e+06".
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  set(key, std::string_view(text));
}

void ConfigFile::set(std::string_view key, bool value) {
  set(key, std::string_view(value ? "true" : "false"));
}

std::string ConfigFile::get(std::string_view key, std::string_view defaultValue) const {
  const std::string* value = find(key);
  return value ? *value : std::string(defaultValue);
}

namespace {

// The converted value, or nothing when the text does not convert.
template <class Convert>
auto convert(const std::string& value, Convert conversion)
    -> std::optional<decltype(conversion(value))> {
  // Any std::exception from the conversion counts as text that does not convert.
  try {
    return conversion(value);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// A value that rounds past float's range means infinity.
float toFloat(long double value) {
  float narrowed = 0.0f;
  if (wux::text::tryNarrowReal(value, narrowed)) return narrowed;
  return value > 0 ? std::numeric_limits<float>::infinity()
                   : -std::numeric_limits<float>::infinity();
}

}  // namespace

int32_t ConfigFile::get(std::string_view key, int32_t defaultValue) const {
  const std::string* value = find(key);
  if (!value) return defaultValue;
  if (auto number = convert(*value, [](const std::string& v) { return wux::text::toInteger(v); }))
    return *number;
  replaceUnusable(key, std::to_string(defaultValue));
  return defaultValue;
}

uint32_t ConfigFile::get(std::string_view key, uint32_t defaultValue) const {
  const std::string* value = find(key);
  if (!value) return defaultValue;
  if (auto number = convert(*value, [](const std::string& v) { return wux::text::toUnsigned(v); }))
    return *number;
  // Written back as set() writes a uint.
  replaceUnusable(key, std::to_string(static_cast<int32_t>(defaultValue)));
  return defaultValue;
}

float ConfigFile::get(std::string_view key, float defaultValue) const {
  const std::string* value = find(key);
  if (!value) return defaultValue;
  if (auto number =
          convert(*value, [](const std::string& v) { return toFloat(wux::text::toReal(v)); }))
    return *number;
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(defaultValue));
  replaceUnusable(key, text);
  return defaultValue;
}

void ConfigFile::replaceUnusable(std::string_view key, std::string_view defaultText) const {
  auto it = values.find(key);
  // The ranged get also calls this when the key is absent and the default lies outside the range.
  // In that case it stops here, so a get never stores its default.
  if (it == values.end()) return;
  using wux::text::printable;
  say(printable(key) + " \"" + printable(it->second) + "\" cannot be used; the default " +
      printable(defaultText) + " takes its place");
  // values is mutable, which lets a const get write this. loadedValues keeps the old text, so the
  // next save writes the default into the file.
  it->second = std::string(defaultText);
}

bool ConfigFile::get(std::string_view key, bool defaultValue) const {
  const std::string* value = find(key);
  if (!value) return defaultValue;
  // The match is exact and case-sensitive, so "True" or "1" is replaced by the default.
  if (*value == "true") return true;
  if (*value == "false") return false;
  replaceUnusable(key, defaultValue ? "true" : "false");
  return defaultValue;
}

}  // namespace wux::system
