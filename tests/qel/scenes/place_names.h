// The places of the location table, for suites with one test per place,
// each named by its place: a new row of the table joins by itself.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qel/state/locations.h"

namespace scenetest {

inline std::vector<std::string> placeNames() {
  std::vector<std::string> names;
  for (const auto& loc : qel::locationSources()) names.emplace_back(loc.name);
  return names;
}

inline std::string placeTestName(const testing::TestParamInfo<std::string>& info) {
  return info.param;
}

}  // namespace scenetest
