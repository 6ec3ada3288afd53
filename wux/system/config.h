// Settings as typed key and value pairs. Config is the interface the game
// loop, the menus and the input code read and write; ConfigFile keeps the
// values in a small text file (one "key value" line per key) that it writes
// back, sorted and atomically, only when a value changed; NullConfig stores
// nothing. Every value is held as text and converted on the way in and out;
// a get never stores its default, but a stored value that cannot be read (or,
// for a ranged get, lies outside its range) gives way to the default, with
// one line on standard error: one bad value never keeps the game from
// starting, and neither does a file that cannot be read nor a write that
// fails. Every line names the file once, as Path::shown names it, and shows
// values (and a reason's text) with control bytes, quotation marks and
// backslashes escaped. Game thread only.
#pragma once

#include "wux/file/path.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace wux::system {


class Config {
 public:
  virtual ~Config() = default;

  virtual void set(std::string_view key, std::string_view value) = 0;
  virtual void set(std::string_view key, int32_t value) = 0;
  virtual void set(std::string_view key, uint32_t value) = 0;
  virtual void set(std::string_view key, float value) = 0;
  virtual void set(std::string_view key, bool value) = 0;
  virtual std::string get(std::string_view key, std::string_view defaultValue) const = 0;
  virtual int32_t get(std::string_view key, int32_t defaultValue) const = 0;
  virtual uint32_t get(std::string_view key, uint32_t defaultValue) const = 0;
  virtual float get(std::string_view key, float defaultValue) const = 0;
  virtual bool get(std::string_view key, bool defaultValue) const = 0;

  // A quoted literal would otherwise pick the bool overloads.
  void set(std::string_view key, const char* value) { set(key, std::string_view(value)); }
  std::string get(std::string_view key, const char* defaultValue) const {
    return get(key, std::string_view(defaultValue));
  }
  void set(std::string_view key, const std::string& value) { set(key, std::string_view(value)); }
  std::string get(std::string_view key, const std::string& defaultValue) const {
    return get(key, std::string_view(defaultValue));
  }

  // The value of key when it lies within least ... most; else the default,
  // which takes the value's place (replaceUnusable).
  int32_t get(std::string_view key, int32_t defaultValue, int32_t least, int32_t most) const;

 protected:
  // A stored value its reader cannot use is replaced by defaultText.
  virtual void replaceUnusable(std::string_view, std::string_view) const {}
};

// A Config that stores nothing: every set is ignored, every get gives its default.
class NullConfig : public Config {
 public:
  using Config::get;
  using Config::set;
  void set(std::string_view, std::string_view) override {}
  void set(std::string_view, int32_t) override {}
  void set(std::string_view, uint32_t) override {}
  void set(std::string_view, float) override {}
  void set(std::string_view, bool) override {}
  std::string get(std::string_view, std::string_view defaultValue) const override {
    return std::string(defaultValue);
  }
  int32_t get(std::string_view, int32_t defaultValue) const override { return defaultValue; }
  uint32_t get(std::string_view, uint32_t defaultValue) const override { return defaultValue; }
  float get(std::string_view, float defaultValue) const override { return defaultValue; }
  bool get(std::string_view, bool defaultValue) const override { return defaultValue; }
};

class ConfigFile : public Config {
 public:
  // Largest configuration file read; a real one is a few hundred bytes.
  static constexpr uint64_t MAX_SIZE = 1024 * 1024;

  // The file "$HOME/.<applicationName>/config.txt".
  explicit ConfigFile(std::string_view applicationName);
  explicit ConfigFile(const char* applicationName)
      : ConfigFile(std::string_view(applicationName)) {}
  // Reads the file when it exists; a missing file is an empty configuration.
  // A byte-order mark before the first key is skipped. A file that cannot be
  // read (a folder, larger than MAX_SIZE, no permission) gives every default
  // with one line naming it, and is then never written over. A line that
  // cannot be used is named in one line: a key without a value (left out),
  // a key given on several lines (the last one is used). A file under a home
  // folder that cannot be used is neither read nor written, silently: the
  // application says once that nothing is kept (wux::file::Path::homeProblem).
  explicit ConfigFile(const wux::file::Path& path);

  // Writes every value, sorted by key, when any differs from the file as
  // read; creates the file's folder (one level) when missing. Returns whether
  // the file now holds the values. Never raises: a write that fails, or a file
  // that is no regular file the user may write (a read-only one), leaves the
  // old file whole and says so in one line.
  virtual bool save();
  bool isConfigChanged() const;

  using Config::get;
  using Config::set;
  void set(std::string_view key, std::string_view value) override;
  void set(std::string_view key, int32_t value) override;
  void set(std::string_view key, uint32_t value) override;
  void set(std::string_view key, float value) override;
  void set(std::string_view key, bool value) override;
  // A value that does not convert gives the default, which replaces it; a
  // flag is "true" or "false".
  std::string get(std::string_view key, std::string_view defaultValue) const override;
  int32_t get(std::string_view key, int32_t defaultValue) const override;
  uint32_t get(std::string_view key, uint32_t defaultValue) const override;
  float get(std::string_view key, float defaultValue) const override;
  bool get(std::string_view key, bool defaultValue) const override;

  // The configuration's text as save() writes it.
  std::string toText() const;

  // Mutable: a get replaces a value that cannot be used.
  mutable std::map<std::string, std::string, std::less<>> values;
  std::map<std::string, std::string, std::less<>> loadedValues;
  wux::file::Path path;

 protected:
  // Stores defaultText in place of the key's value and says so in one line
  // naming the file, the key and the value.
  void replaceUnusable(std::string_view key, std::string_view defaultText) const override;

 private:
  void read(std::string_view text);
  const std::string* find(std::string_view key) const;
  // One diagnostic line: the file's name, ": " and the text.
  void say(const std::string& text) const;

  bool keepFile = false;  // the file could not be read: leave it as it is
};

}  // namespace wux::system
