// Gauges and fractions: clamping, payment, exact reduction and the 32-bit
// wrapping that keeps extreme values defined.
#include "qel/core/capacity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

using qel::Capacity;
using qel::Fraction;

// Builds a Fraction with set and no reduction: frac(2, 4) keeps numerator 2.
Fraction frac(int32_t n, int32_t d) {
  Fraction f;
  f.set(n, d);
  return f;
}

// add clamps to [0, max]: 5 - 7 gives 0 and 5 + 40 gives 32. A raw value above max is clamped even
// on a subtraction: 40 - 1 gives 32.
TEST(CapacityTest, AddAndPayStayWithinBounds) {
  struct Case {
    uint32_t value, max;
    int32_t add;
    uint32_t expected;
  } cases[] = {
      {5, 32, -7, 0},
      {5, 32, -5, 0},
      {5, 32, 40, 32},
      {5, 32, 3, 8},
      {5, 32, 0, 5},
      {0, 0, 1, 0},
      {5, 32, INT32_MIN, 0},
      {5, 32, INT32_MAX, 32},
      {UINT32_MAX - 1, UINT32_MAX, INT32_MAX,
       UINT32_MAX},      // past 2^32: clamps, no wrap to a small value
      {40, 32, -1, 32},  // a raw value above max comes back to max
  };
  for (const auto& c : cases) {
    Capacity cap{c.value, c.max};
    cap.add(c.add);
    EXPECT_EQ(cap.value, c.expected) << c.value << "/" << c.max << " add " << c.add;
    EXPECT_EQ(cap.max, c.max);
  }

  // pay fails and changes nothing when the value is short. An exact payment succeeds and leaves 0.
  Capacity cap{5, 32};
  EXPECT_FALSE(cap.pay(6));
  EXPECT_EQ(cap.value, 5u);
  EXPECT_TRUE(cap.pay(5));
  EXPECT_EQ(cap.value, 0u);
}

// The default gauge is 32 of 32. set sets value and max together. fraction is value over max: 5/10
// = 0.5, and 0/0 gives NaN.
TEST(CapacityTest, DefaultsSetFillAndFraction) {
  Capacity cap;
  EXPECT_EQ(cap, (Capacity{32, 32}));
  cap.set(10);
  EXPECT_EQ(cap, (Capacity{10, 10}));
  cap.add(-5);
  EXPECT_FLOAT_EQ(cap.fraction(), 0.5f);
  cap.fill();
  EXPECT_EQ(cap.value, 10u);
  cap.set(0);
  EXPECT_TRUE(std::isnan(cap.fraction()));
}

// multiply truncates toward zero: 10 × 1/4 = 2.5 gives 2 and -3 × 3/2 = -4.5 gives -4. toInt
// rounds halves up: 1/2 gives 1, 3/2 gives 2 and 5/3 gives 2.
TEST(FractionTest, MultiplyAndRound) {
  struct Case {
    int32_t n, d, x, product;
  } products[] = {
      {1, 4, 10, 2}, {3, 2, -3, -4}, {1, 1, 77, 77}, {1, 1, -77, -77}, {2, 3, 0, 0},
  };
  for (const auto& c : products)
    EXPECT_EQ(frac(c.n, c.d).multiply(c.x), c.product) << c.n << "/" << c.d;

  struct Round {
    int32_t n, d, expected;
  } rounds[] = {{1, 2, 1}, {3, 2, 2}, {1, 3, 0}, {5, 3, 2}, {7, 4, 2}, {0, 5, 0}};
  for (const auto& c : rounds) EXPECT_EQ(frac(c.n, c.d).toInt(), c.expected) << c.n << "/" << c.d;
  EXPECT_DOUBLE_EQ(frac(1, 4).toReal(), 0.25);
}

// Each operator reduces only its result: 2/3 × 3/4 = 6/12 gives 1/2. The sign moves to the
// numerator: 1/-2 + 0 gives -1/2.
TEST(FractionTest, OperatorsReduceOnlyTheirResult) {
  struct Case {
    Fraction result;
    int32_t n, d;
  } cases[] = {
      {frac(1, 2) + frac(1, 3), 5, 6},
      {frac(1, 2) - frac(1, 2), 0, 1},
      {2 - frac(1, 3), 5, 3},
      {frac(5, 3) - 1, 2, 3},
      {frac(2, 3) * frac(3, 4), 1, 2},
      {frac(1, 2) * frac(-2, 3), -1, 3},
      {frac(1, -2) + frac(0, 1), -1, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.result.numerator, c.n);
    EXPECT_EQ(c.result.denominator, c.d);
  }

  Fraction kept = frac(2, 4);
  EXPECT_EQ(kept.numerator, 2);
  // += reduces the fraction it changes, so adding zero turns 2/4 into 1/2.
  kept += frac(0, 1);
  EXPECT_EQ(kept.numerator, 1);
  EXPECT_EQ(kept.denominator, 2);

  // Equality compares values, so 2/4 equals 1/2. compare is negative for a smaller value and also
  // accepts a pointer.
  EXPECT_TRUE(frac(2, 4) == frac(1, 2));
  EXPECT_FALSE(frac(1, 3) == frac(1, 2));
  EXPECT_LT(frac(1, 3).compare(frac(1, 2)), 0);
  EXPECT_EQ(frac(1, 2).compare(&kept), 0);
  EXPECT_TRUE(frac(1, 2) == &kept);
}

// reduction works in place and returns this. Signs go to the numerator, 0/5 becomes 0/1 and 0/0 is
// left alone. INT32_MIN over itself reduces to 1/1 without overflow.
TEST(FractionTest, ReductionAndGcd) {
  struct Case {
    int32_t n, d, rn, rd;
  } cases[] = {
      {-2, -4, 1, 2},
      {2, -4, -1, 2},
      {0, 5, 0, 1},
      {6, 3, 2, 1},
      {0, 0, 0, 0},
      {INT32_MIN, INT32_MIN, 1, 1},
      {INT32_MIN, 2, INT32_MIN / 2, 1},
  };
  for (const auto& c : cases) {
    Fraction f = frac(c.n, c.d);
    EXPECT_EQ(f.reduction(), &f);
    EXPECT_EQ(f.numerator, c.rn) << c.n << "/" << c.d;
    EXPECT_EQ(f.denominator, c.rd) << c.n << "/" << c.d;
  }
  EXPECT_EQ(Fraction::gcd(0, 7), 7u);
  EXPECT_EQ(Fraction::gcd(0, 0), 0u);
  EXPECT_EQ(Fraction::gcd(-12, 18), 6u);
  // gcd returns an unsigned value, so the magnitude of INT32_MIN, 2^31, fits.
  EXPECT_EQ(Fraction::gcd(INT32_MIN, 0), 0x80000000u);
}

// Products past 32 bits wrap (the sanitizer build traps any signed overflow),
// and the quotients that cannot be represented do not trap either.
TEST(FractionTest, ExtremeValuesWrapInsteadOfOverflowing) {
  EXPECT_EQ(frac(INT32_MAX, 1).multiply(2), -2);          // 0xFFFFFFFE
  EXPECT_EQ(frac(INT32_MIN, -1).multiply(1), INT32_MIN);  // INT32_MIN / -1 wraps
  EXPECT_EQ(frac(1, 0).multiply(5), 0);                   // a zero divisor gives 0
  // The expected value is (2n + d) / 2d worked in 32 bits: 2 × INT32_MAX + 1 wraps to -1, and -1 /
  // 2 is 0.
  EXPECT_EQ(frac(INT32_MAX, 1).toInt(), int32_t(uint32_t(INT32_MAX) * 2u + 1u) / 2);
  Fraction big = frac(65536, 65536) * frac(1, 65536);  // denominator wraps to 0
  EXPECT_EQ(big.denominator, 0);
  // INT32_MAX + 1 wraps to INT32_MIN, and the denominator stays 1.
  Fraction sum = frac(INT32_MAX, 1) + frac(1, 1);
  EXPECT_EQ(sum.numerator, INT32_MIN);
  EXPECT_EQ(sum.denominator, 1);
}

}  // namespace
