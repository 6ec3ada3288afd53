// A Config held in memory for the tests: the values given at construction
// and every value set later, kept as text the way the configuration file
// keeps them; a missing key gives the default.
#pragma once

#include <cstdio>
#include <map>
#include <string>

#include "wux/system/config.h"

namespace qeltest {

class MapConfig : public wux::system::Config {
 public:
  using Config::get;
  using Config::set;
  MapConfig(std::initializer_list<std::pair<const std::string, std::string>> v) : values(v) {}

  void set(std::string_view key, std::string_view value) override {
    values.insert_or_assign(std::string(key), std::string(value));
  }
  void set(std::string_view key, int32_t value) override { set(key, std::to_string(value)); }
  // Stored as its signed 32-bit value, as the configuration file does.
  void set(std::string_view key, uint32_t value) override { set(key, int32_t(value)); }
  void set(std::string_view key, float value) override {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    set(key, std::string_view(text));
  }
  void set(std::string_view key, bool value) override {
    set(key, std::string_view(value ? "true" : "false"));
  }

  std::string get(std::string_view key, std::string_view d) const override {
    const std::string* v = find(key);
    return v ? *v : std::string(d);
  }
  int32_t get(std::string_view key, int32_t d) const override {
    const std::string* v = find(key);
    return v ? std::stoi(*v) : d;
  }
  uint32_t get(std::string_view key, uint32_t d) const override {
    const std::string* v = find(key);
    return v ? uint32_t(std::stoll(*v)) : d;
  }
  float get(std::string_view key, float d) const override {
    const std::string* v = find(key);
    return v ? std::stof(*v) : d;
  }
  bool get(std::string_view key, bool d) const override {
    const std::string* v = find(key);
    return v ? *v == "true" : d;
  }

  std::map<std::string, std::string, std::less<>> values;

 private:
  const std::string* find(std::string_view key) const {
    auto it = values.find(key);
    return it == values.end() ? nullptr : &it->second;
  }
};

}  // namespace qeltest
