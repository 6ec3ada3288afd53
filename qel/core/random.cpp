/*
 * Every draw goes through natural(), which asks a test's installed source first and the
 * program-wide Mersenne Twister otherwise; the ranged forms and fractions are all built on it.
 */
#include "qel/core/random.h"

#include <chrono>
#include <random>
#include <utility>

namespace qel {

namespace {

std::mt19937& generator() {
  static std::mt19937 g(5489u);
  return g;
}

wux::base::Delegate<uint32_t()>& source() {
  static wux::base::Delegate<uint32_t()> s;
  return s;
}

}  // namespace

void setRandomSource(wux::base::Delegate<uint32_t()> s) { source() = std::move(s); }

void seed(uint32_t value) { generator().seed(value); }

void seedRandomly() {
  std::random_device device;
  // The clock count is cut to 32 bits and XORed in, so the seed varies even where the device value
  // repeats.
  uint32_t clock = uint32_t(std::chrono::steady_clock::now().time_since_epoch().count());
  seed(device() ^ clock);
}

uint32_t natural() {
  if (source()) return source()();
  return uint32_t(generator()());
}

uint32_t natural(uint32_t n) { return n == 0 ? 0 : natural() % n; }

// Example: lo 10, hi 13 gives span 3 and a result from 10 to 12.
uint32_t natural(uint32_t lo, uint32_t hi) {
  uint32_t span = hi - lo;
  return span == 0 ? lo : lo + natural() % span;
}

double fractionOf(uint32_t raw) { return double(raw & 0xFFFFu) / 65535.0; }

double fraction() { return fractionOf(natural()); }

}  // namespace qel
