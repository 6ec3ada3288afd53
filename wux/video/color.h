// wux.video.color: the four-byte colour stored and passed everywhere (material,
// light and text colours, procedural texture pixels). A plain value: an array
// of Color is an RGBA8 pixel buffer as OpenGL reads it. Owns nothing, never
// allocates, never throws.
#pragma once

#include <cstdint>

namespace wux::video {

struct Color {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 255;

  // Per channel t·a + (1 − t)·b, truncated; only the low byte is kept.
  static Color mix(float t, Color a, Color b);

  Color operator+(Color o) const;  // per channel, saturated at 255
  Color operator*(float f) const;  // per channel, truncated, low byte kept

  friend bool operator==(Color, Color) = default;
};

static_assert(sizeof(Color) == 4, "Color is an RGBA8 pixel");

// 255 for 256 and above, else the value as a byte (inputs are never negative).
uint8_t saturate(int v);

inline constexpr Color WHITE{255, 255, 255, 255};
inline constexpr Color BLACK{0, 0, 0, 255};
inline constexpr Color RED{255, 0, 0, 255};
inline constexpr Color GREEN{0, 255, 0, 255};
inline constexpr Color BLUE{0, 0, 255, 255};
inline constexpr Color YELLOW{255, 255, 0, 255};

}  // namespace wux::video
