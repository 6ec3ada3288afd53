// A Config held in memory for the tests: typed gets read the values set in
// the test, everything else gives the default.
#pragma once

#include <map>
#include <string>

#include "wux/system/config.h"

namespace qeltest {

class MapConfig : public wux::system::NullConfig {
 public:
  using NullConfig::get;
  using NullConfig::set;
  MapConfig(std::initializer_list<std::pair<const std::string, std::string>> v) : values(v) {}
  int32_t get(std::string_view key, int32_t d) const override {
    auto it = values.find(std::string(key));
    return it == values.end() ? d : std::stoi(it->second);
  }
  bool get(std::string_view key, bool d) const override {
    auto it = values.find(std::string(key));
    return it == values.end() ? d : it->second == "true";
  }
  std::map<std::string, std::string> values;
};

}  // namespace qeltest
