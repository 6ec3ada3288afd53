// Sort keys and the filling of an animator's timer table from an animation
// list: duplicates, names left from an earlier list, empty lists.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "qel/renderers/meshcomponent.h"

namespace {

using qel::Animator;
using qel::SimpleAnimation;

// screenSortKey scales z by 65535, truncates toward zero and clamps to the int32_t range, and NaN
// gives 0. For example 0.5 × 65535 = 32767.5 becomes 32767, −0.00001 × 65535 ≈ −0.66 becomes 0,
// 200 × 65535 = 13107000, and 40000 × 65535 ≈ 2.62e9 is past INT32_MAX, so it saturates.
TEST(ScreenSortKey, TruncatesTowardZeroAndSaturates) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float z;
    int32_t key;
  } cases[] = {
      {0.5f, 32767},
      {-0.00001f, 0},
      {0.0f, 0},
      {200.0f, 13107000},
      {-200.0f, -13107000},
      {32767.0f, 32767 * 65535},
      {40000.0f, std::numeric_limits<int32_t>::max()},
      {-40000.0f, std::numeric_limits<int32_t>::min()},
      {inf, std::numeric_limits<int32_t>::max()},
      {-inf, std::numeric_limits<int32_t>::min()},
      {nan, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(qel::screenSortKey(c.z), c.key) << "z = " << c.z;
}

// Builds simple animations from name and length pairs in the given order, so each entry's position
// is the index the timer table is expected to give it.
std::vector<SimpleAnimation> list(std::initializer_list<std::pair<const char*, double>> entries) {
  std::vector<SimpleAnimation> out;
  for (const auto& [name, length] : entries) out.push_back(qel::animation(name, length));
  return out;
}

TEST(FillTimerTable, Table) {
  struct Case {
    const char* what;
    std::vector<SimpleAnimation> first;
    bool twoLists;
    std::vector<SimpleAnimation> second;
    std::map<std::string, int32_t, std::less<>> indices;
    std::vector<double> lengths;
  };
  // In the third case the second list has one entry, so lengths shrink to {5.0} and "c" moves to
  // index 0. "a" and "b" keep indices 0 and 1 from the first fill, although lengths no longer has
  // a slot 1.
  const Case cases[] = {
      {"one list",
       list({{"stand", 1.0}, {"run", 2.0}}),
       false,
       {},
       {{"stand", 0}, {"run", 1}},
       {1.0, 2.0}},
      {"a name twice keeps the later index, both lengths stay",
       list({{"stand", 1.0}, {"stand", 3.0}}),
       false,
       {},
       {{"stand", 1}},
       {1.0, 3.0}},
      {"a second list resizes and keeps stale names of the first",
       list({{"a", 1.0}, {"b", 2.0}, {"c", 3.0}}),
       true,
       list({{"c", 5.0}}),
       {{"a", 0}, {"b", 1}, {"c", 0}},
       {5.0}},
      {"an empty list empties the lengths and adds no name",
       list({{"stand", 1.0}}),
       true,
       list({}),
       {{"stand", 0}},
       {}},
  };
  for (const auto& c : cases) {
    Animator::Timer timer;
    qel::fillTimerTable(timer, c.first);
    // Filling the same timer twice shows what a later fill overwrites and what it leaves behind.
    if (c.twoLists) qel::fillTimerTable(timer, c.second);
    EXPECT_EQ(timer.indices, c.indices) << c.what;
    EXPECT_EQ(timer.lengths, c.lengths) << c.what;
  }
}

TEST(FillTimerTable, NoListLeavesTheTableAlone) {
  Animator::Timer timer;
  qel::fillTimerTable(timer, list({{"stand", 1.0}}));
  // NO_ANIMATIONS differs from an empty list: it leaves both indices and lengths as they were,
  // while an empty list clears the lengths.
  qel::fillTimerTable(timer, qel::NO_ANIMATIONS);
  EXPECT_EQ(timer.indexOf("stand"), 0);
  EXPECT_EQ(timer.lengths, std::vector<double>{1.0});
  // A stale name points past the table; its length reads as NaN, never out of range.
  qel::fillTimerTable(timer, list({}));
  EXPECT_TRUE(std::isnan(timer.length(timer.indexOf("stand"))));
}

}  // namespace
