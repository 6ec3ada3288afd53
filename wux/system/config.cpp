#include "wux/system/config.h"

#include "wux/text/convert.h"
#include "wux/text/ctype.h"

#include <cstdio>
#include <exception>
#include <limits>

namespace wux::system {

using wux::file::FormatError;
using wux::file::Path;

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

// The conversion's own message, prefixed with where the bad value stands.
template <class Convert>
auto convert(const Path& path, std::string_view key, const std::string& value, Convert conversion) {
  try {
    return conversion(value);
  } catch (const std::exception& e) {
    throw FormatError(path.path, std::string(key) + ": " + e.what());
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
  return convert(path, key, *value, [](const std::string& v) {
    return static_cast<int32_t>(wux::text::toInteger(v));
  });
}

uint32_t ConfigFile::get(std::string_view key, uint32_t defaultValue) const {
  const std::string* value = find(key);
  if (!value) return defaultValue;
  return convert(path, key, *value, [](const std::string& v) { return wux::text::toUnsigned(v); });
}

float ConfigFile::get(std::string_view key, float defaultValue) const {
  const std::string* value = find(key);
  if (!value) return defaultValue;
  return convert(path, key, *value,
                 [](const std::string& v) { return toFloat(wux::text::toReal(v)); });
}

bool ConfigFile::get(std::string_view key, bool defaultValue) const {
  const std::string* value = find(key);
  return value ? *value == "true" : defaultValue;
}

}  // namespace wux::system
