// qel.random: the game's random numbers from one program-wide uniform 32-bit
// generator, seeded once at start-up (seed() again, or a scripted source,
// only in tests), and the generic min and max used across the game code,
// whose ties and unordered (NaN) comparisons go to the later argument. Main
// thread only; the sequence is never stored or sent, so the generator may
// change freely.
#pragma once

#include <cstdint>

#include "wux/base/curry.h"

namespace qel {

// Seeds the generator; the program does it once at start-up.
void seed(uint32_t value);
// Where natural() takes its raw values from: the generator, or a source a
// test installs to script the draws. An empty delegate restores the generator.
void setRandomSource(wux::base::Delegate<uint32_t()> source);
// Seeds from the clock and the system's entropy source.
void seedRandomly();

// The next raw value.
uint32_t natural();
// natural() mod n; 0 for an empty range (n = 0).
uint32_t natural(uint32_t n);
// lo + natural() mod (hi - lo) in unsigned arithmetic: uniform in [lo, hi);
// lo for an empty range.
uint32_t natural(uint32_t lo, uint32_t hi);
// (natural() & 0xFFFF) / 65535.0: one of 65536 values from 0 to 1, both included.
double fraction();
// The same conversion of a given raw value.
double fractionOf(uint32_t raw);

template <class T>
constexpr T min(T a, T b) {
  return a < b ? a : b;
}
template <class T>
constexpr T max(T a, T b) {
  return a > b ? a : b;
}
template <class T>
constexpr T min(T a, T b, T c) {
  return b <= a ? (c <= b ? c : b) : (c <= a ? c : a);
}
template <class T>
constexpr T max(T a, T b, T c) {
  return b >= a ? (c >= b ? c : b) : (c >= a ? c : a);
}

}  // namespace qel
