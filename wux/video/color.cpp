#include "wux/video/color.h"

#include <cmath>

namespace wux::video {

namespace {

// Truncates toward zero and keeps the low eight bits, as the effects expect
// (a product above 255 wraps instead of saturating). Out-of-range values of
// a weight outside [0, 1] wrap the same way instead of being undefined.
uint8_t lowByte(long double v) {
  if (!std::isfinite(v)) return 0;
  long double t = std::trunc(v);
  if (t > 1e15L || t < -1e15L) return 0;
  return static_cast<uint8_t>(static_cast<int64_t>(t) & 0xFF);
}

}  // namespace

Color Color::mix(float t, Color a, Color b) {
  long double w = t;
  auto channel = [w](uint8_t x, uint8_t y) { return lowByte(w * x + (1.0L - w) * y); };
  return Color{channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a)};
}

uint8_t saturate(int v) { return v >= 256 ? 255 : static_cast<uint8_t>(v); }

Color Color::operator+(Color o) const {
  return Color{saturate(r + o.r), saturate(g + o.g), saturate(b + o.b), saturate(a + o.a)};
}

Color Color::operator*(float f) const {
  auto channel = [f](uint8_t x) { return lowByte(static_cast<long double>(x) * f); };
  return Color{channel(r), channel(g), channel(b), channel(a)};
}

}  // namespace wux::video
