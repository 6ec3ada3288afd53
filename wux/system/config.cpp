#include "wux/system/config.h"

#include "wux/text/convert.h"
#include "wux/text/ctype.h"

#include <cstdio>
#include <exception>
#include <limits>
#include <optional>

namespace wux::system {

using wux::file::Path;

int32_t Config::get(std::string_view key, int32_t defaultValue, int32_t least,
                    int32_t most) const {
  const int32_t value = get(key, defaultValue);
  if (value >= least && value <= most) return value;
  replaceUnusable(key, std::to_string(defaultValue));
  return defaultValue;
}

ConfigFile::ConfigFile(std::string_view applicationName)
    : ConfigFile(wux::file::toPath("$HOME/." + std::string(applicationName) + "/config.txt")) {}

ConfigFile::ConfigFile(const Path& file) : path(file) {
  if (path.exists()) read(path.read(MAX_SIZE));
}

void ConfigFile::read(std::string_view text) {
  using wux::text::isSpace;
  for (std::string_view line : wux::text::splitLines(text)) {
    size_t i = 0;
    while (i < line.size() && isSpace(line[i])) ++i;
    size_t keyStart = i;
    while (i < line.size() && !isSpace(line[i])) ++i;
    std::string_view key = line.substr(keyStart, i - keyStart);
    while (i < line.size() && isSpace(line[i])) ++i;
    if (key.empty() || i == line.size()) continue;  // no value: ignored
    size_t valueStart = i, valueEnd = i + 1;
    for (; i < line.size(); ++i)
      if (!isSpace(line[i])) valueEnd = i + 1;
    std::string value(line.substr(valueStart, valueEnd - valueStart));
    values.insert_or_assign(std::string(key), value);
    loadedValues.insert_or_assign(std::string(key), std::move(value));
  }
}

bool ConfigFile::isConfigChanged() const { return values != loadedValues; }

std::string ConfigFile::toText() const {
  std::string text;
  for (const auto& [key, value] : values) {
    text += key;
    text += ' ';
    text += value;
    text += '\n';
  }
  return text;
}

void ConfigFile::save() {
  if (!isConfigChanged()) return;
  std::string text = toText();
  Path folder = path.dirname();
  if (!folder.path.empty() && !folder.exists()) folder.mkdir();
  path.write(text);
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
  try {
    return conversion(value);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

using wux::text::printable;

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
  if (it == values.end()) return;
  const std::string shown = printable(it->second);
  std::fprintf(stderr, "%s: %.*s \"%s\" cannot be used; the default %.*s takes its place\n",
               path.path.c_str(), int(key.size()), key.data(), shown.c_str(),
               int(defaultText.size()), defaultText.data());
  it->second = std::string(defaultText);
}

bool ConfigFile::get(std::string_view key, bool defaultValue) const {
  const std::string* value = find(key);
  return value ? *value == "true" : defaultValue;
}

}  // namespace wux::system
