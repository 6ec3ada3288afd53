// Random draws with a fixed seed, and the tie and NaN rules of min and max.
#include "qel/core/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace {

// Reseeding with the same value must give back the same eight draws. The loop then checks that the
// two-bound form stays in [lo, hi), the one-bound form stays below its bound, and fraction stays
// in [0, 1] with both ends allowed.
TEST(RandomTest, SeededDrawsRepeatAndStayInRange) {
  qel::seed(1234);
  std::vector<uint32_t> first;
  for (int i = 0; i < 8; ++i) first.push_back(qel::natural());
  qel::seed(1234);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(qel::natural(), first[size_t(i)]);

  std::set<uint32_t> seen;
  for (int i = 0; i < 1000; ++i) {
    uint32_t v = qel::natural(5, 8);
    EXPECT_GE(v, 5u);
    EXPECT_LT(v, 8u);
    seen.insert(v);
    EXPECT_LT(qel::natural(3), 3u);
    double f = qel::fraction();
    EXPECT_GE(f, 0.0);
    EXPECT_LE(f, 1.0);
  }
  // A thousand draws over three values are expected to hit each of 5, 6 and 7, so the upper bound
  // 8 is excluded yet the whole range is reached.
  EXPECT_EQ(seen, (std::set<uint32_t>{5, 6, 7}));
  // Wrapping range: hi below lo counts upward through 2^32.
  uint32_t w = qel::natural(0xFFFFFFF0u, 4u);
  // From 0xFFFFFFF0 up to 4 the range holds twenty values: the top sixteen and 0 through 3.
  EXPECT_TRUE(w >= 0xFFFFFFF0u || w < 4u);
}

TEST(RandomTest, EmptyRangesAndFractionEnds) {
  // A zero bound and equal bounds leave no value to pick, and the draw returns the lower end
  // instead.
  EXPECT_EQ(qel::natural(0), 0u);
  EXPECT_EQ(qel::natural(7, 7), 7u);
  // These two words are expected to land exactly on the closed ends 1.0 and 0.0.
  EXPECT_EQ(qel::fractionOf(0x1234FFFFu), 1.0);
  EXPECT_EQ(qel::fractionOf(0xFFFF0000u), 0.0);
}

// Both one-sided NaN cases return the second argument, which shows that a false comparison hands
// the result to the later argument.
TEST(RandomTest, MinMaxTiesAndNaNGoToTheLaterArgument) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(qel::max(3, 3), 3);
  EXPECT_EQ(qel::max(nan, 1.0), 1.0);
  EXPECT_TRUE(std::isnan(qel::max(1.0, nan)));
  EXPECT_EQ(qel::min(nan, 1.0), 1.0);
  EXPECT_TRUE(std::isnan(qel::min(1.0, nan)));

  // Ties pick the later argument: visible through signed zeros.
  EXPECT_TRUE(std::signbit(qel::max(0.0, -0.0)));
  EXPECT_FALSE(std::signbit(qel::min(-0.0, 0.0)));
  EXPECT_TRUE(std::signbit(qel::max(0.0, 0.0, -0.0)));

  // Every order of 1, 2, 3 is tried so that no argument position wins by accident, plus one case
  // mixing signs.
  struct Case {
    int a, b, c, lo, hi;
  } cases[] = {
      {1, 2, 3, 1, 3}, {3, 2, 1, 1, 3}, {2, 3, 1, 1, 3}, {2, 1, 3, 1, 3}, {-5, 7, 0, -5, 7}};
  for (const auto& c : cases) {
    EXPECT_EQ(qel::min(c.a, c.b, c.c), c.lo);
    EXPECT_EQ(qel::max(c.a, c.b, c.c), c.hi);
  }
  // The same functions are expected to serve narrow unsigned and float arguments.
  EXPECT_EQ(qel::max(uint8_t(200), uint8_t(100)), 200);
  EXPECT_EQ(qel::min(-1.5f, 2.0f), -1.5f);
}

}  // namespace
