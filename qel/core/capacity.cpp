/*
 * Implements the bounded gauge and the exact rational type. Capacity methods read and write value
 * against max directly. Fraction arithmetic sends every product, sum and quotient through
 * file-local helpers that compute in uint32_t, so overflow wraps instead of being undefined. The
 * binary operators build cross products of the operands and pass them to reduced, which sets them
 * and calls reduction. Reduction divides both terms by gcd and then moves any minus sign onto the
 * numerator.
 */
#include "qel/core/capacity.h"

#include <utility>

namespace qel {

namespace {

// 32-bit arithmetic that wraps instead of overflowing.
int32_t wrap(uint32_t v) { return static_cast<int32_t>(v); }
// The unsigned product keeps the low 32 bits: mul(65536, 65536) is 2^32, which wraps to 0.
int32_t mul(int32_t a, int32_t b) { return wrap(uint32_t(a) * uint32_t(b)); }
int32_t add(int32_t a, int32_t b) { return wrap(uint32_t(a) + uint32_t(b)); }
int32_t sub(int32_t a, int32_t b) { return wrap(uint32_t(a) - uint32_t(b)); }

// Truncating division; the one overflowing quotient (INT32_MIN / -1) wraps
// back to INT32_MIN, and a zero divisor gives 0 rather than a trap.
int32_t div(int32_t a, int32_t b) {
  if (b == 0) return 0;
  // Negation replaces the plain division for -1, so a / b below never sees INT32_MIN / -1.
  if (b == -1) return sub(0, a);
  return a / b;
}

// Used by the binary operators, so every sum, difference and product comes back reduced with a
// non-negative denominator.
Fraction reduced(int32_t n, int32_t d) {
  Fraction f;
  f.set(n, d);
  f.reduction();
  return f;
}

}  // namespace

// A max of 0 with a nonzero value gives infinity.
float Capacity::fraction() const { return static_cast<float>(value) / static_cast<float>(max); }

void Capacity::fill() { value = max; }

void Capacity::set(uint32_t n) {
  max = n;
  value = n;
}

// With value 30 and max 32, add(5) gives 35, clamped to 32; add(-40) gives -10, clamped to 0.
void Capacity::add(int32_t n) {
  // In 64 bits: neither -INT32_MIN nor a sum past 2^32 can wrap around.
  int64_t v = int64_t(value) + int64_t(n);
  if (v < 0) v = 0;
  if (v > int64_t(max)) v = max;
  value = uint32_t(v);
}

bool Capacity::pay(uint32_t n) {
  // pay(0) always succeeds. With value 5, pay(6) fails.
  if (value < n) return false;
  value -= n;
  return true;
}

void Fraction::set(int32_t n, int32_t d) {
  numerator = n;
  denominator = d;
}

int32_t Fraction::multiply(int32_t x) const { return div(mul(numerator, x), denominator); }

int32_t Fraction::toInt() const {
  // Computes (2n + d) / 2d, which is n/d + 1/2 truncated: 3/2 gives (6 + 2) / 4 = 2, and 5/4 gives
  // (10 + 4) / 8 = 1.
  return div(add(mul(2, numerator), denominator), mul(2, denominator));
}

double Fraction::toReal() const { return double(numerator) / double(denominator); }

Fraction Fraction::operator*(const Fraction& f) const {
  return reduced(mul(numerator, f.numerator), mul(denominator, f.denominator));
}

Fraction Fraction::operator+(const Fraction& f) const {
  return reduced(add(mul(numerator, f.denominator), mul(denominator, f.numerator)),
                 mul(denominator, f.denominator));
}

Fraction& Fraction::operator+=(const Fraction& f) {
  *this = *this + f;
  return *this;
}

Fraction Fraction::operator-(const Fraction& f) const {
  return reduced(sub(mul(numerator, f.denominator), mul(denominator, f.numerator)),
                 mul(denominator, f.denominator));
}

Fraction Fraction::operator-(int32_t k) const {
  Fraction f;
  f.set(k, 1);
  return *this - f;
}

Fraction operator-(int32_t k, const Fraction& f) {
  Fraction a;
  a.set(k, 1);
  return a - f;
}

bool Fraction::operator==(const Fraction& f) const {
  return mul(numerator, f.denominator) == mul(denominator, f.numerator);
}

int32_t Fraction::compare(const Fraction& f) const {
  return sub(mul(numerator, f.denominator), mul(denominator, f.numerator));
}

uint32_t Fraction::gcd(int32_t a, int32_t b) {
  // Magnitudes as unsigned: |INT32_MIN| is 2^31, which int32 cannot hold.
  uint32_t x = a < 0 ? 0u - uint32_t(a) : uint32_t(a);
  uint32_t y = b < 0 ? 0u - uint32_t(b) : uint32_t(b);
  if (x < y) std::swap(x, y);
  while (y != 0) {
    uint32_t r = x % y;
    x = y;
    y = r;
  }
  return x;
}

Fraction* Fraction::reduction() {
  uint32_t g = gcd(numerator, denominator);
  if (g == 0) return this;  // 0/0 has no reduced form
  // Here int32_t(g) would be -2^31 and would flip the sign of each quotient, so the terms are set
  // directly (INT32_MIN / 2^31 is -1).
  if (g == 0x80000000u) {
    // Only INT32_MIN and 0 have this divisor: each term becomes -1, 0 or 1.
    numerator = numerator == 0 ? 0 : -1;
    denominator = denominator == 0 ? 0 : -1;
  } else {
    numerator /= int32_t(g);
    denominator /= int32_t(g);
  }
  // For 3/-6, gcd 3 gives 1/-2, and this flips it to -1/2.
  if (denominator < 0) {
    numerator = sub(0, numerator);
    denominator = sub(0, denominator);
  }
  return this;
}

}  // namespace qel
