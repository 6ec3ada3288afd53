/*
 * Checks expand and contract at fixed points and over (0, 1). The table values fit 1 - (1 - x)^2
 * for expand and 1 - x^2 for contract.
 */
#include "wux/math/wave.h"

#include <gtest/gtest.h>

using namespace wux::math;

TEST(Wave, CurvesHitTheirEnds) {
  struct Case {
    float x;
    float expand;
    float contract;
  };
  const Case CASES[] = {
      {0.0f, 0.0f, 1.0f},
      {0.5f, 0.75f, 0.75f},
      {1.0f, 1.0f, 0.0f},
      {0.25f, 0.4375f, 0.9375f},
  };
  for (const Case& c : CASES) {
    EXPECT_FLOAT_EQ(expand(c.x), c.expand) << c.x;
    EXPECT_FLOAT_EQ(contract(c.x), c.contract) << c.x;
  }
  // expand rises faster than a straight line and never passes 1 on 0..1.
  for (int i = 1; i < 100; ++i) {
    float x = i / 100.0f;
    EXPECT_GT(expand(x), x);
    EXPECT_LT(expand(x), 1.0f);
  }
}
