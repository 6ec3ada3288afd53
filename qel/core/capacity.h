// qel.capacity: the two value types behind life and rates. Capacity is a
// bounded gauge (an animator's life, 32 of 32 by default); Fraction an exact
// rational number for damage rates, multipliers and prices (1/1 by default).
// Plain values: copied freely, embedded in other records, no heap storage.
// Fraction arithmetic is 32-bit and wraps like unsigned integers: it never
// overflows into undefined behaviour, and a zero divisor yields 0 instead of
// trapping. Capacity never leaves 0..max except through a raw field write.
#pragma once

#include <cstdint>

namespace qel {

struct Capacity {
  uint32_t value = 32;
  uint32_t max = 32;

  // value / max in single precision; 0/0 gives NaN, no error.
  float fraction() const;
  void fill();
  void set(uint32_t n);
  // Adds a signed amount, clamped to 0..max.
  void add(int32_t n);
  // Takes n when there is enough; otherwise false and nothing changes.
  bool pay(uint32_t n);

  friend bool operator==(const Capacity&, const Capacity&) = default;
};

struct Fraction {
  int32_t numerator = 1;
  int32_t denominator = 1;

  // No reduction.
  void set(int32_t n, int32_t d);
  // (numerator * x) / denominator, truncating toward zero.
  int32_t multiply(int32_t x) const;
  // Rounds half up for non-negative values.
  int32_t toInt() const;
  double toReal() const;

  // The binary operators form cross products of the unreduced operands and
  // reduce only the result.
  Fraction operator*(const Fraction& f) const;
  Fraction operator+(const Fraction& f) const;
  Fraction& operator+=(const Fraction& f);
  Fraction operator-(const Fraction& f) const;
  Fraction operator-(int32_t k) const;
  friend Fraction operator-(int32_t k, const Fraction& f);

  // Equal as rational numbers: 2/4 == 1/2.
  bool operator==(const Fraction& f) const;
  bool operator==(const Fraction* f) const { return *this == *f; }
  // numerator * f.denominator - denominator * f.numerator; its sign orders
  // the two when both denominators are positive.
  int32_t compare(const Fraction& f) const;
  int32_t compare(const Fraction* f) const { return compare(*f); }

  // Greatest common divisor of the absolute values (Euclid); gcd(0, 0) is 0.
  static uint32_t gcd(int32_t a, int32_t b);
  // Reduces in place (denominator made positive) and returns this.
  Fraction* reduction();
};

}  // namespace qel
