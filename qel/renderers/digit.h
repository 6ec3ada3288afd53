// qel.digit: numbers on screen (damage numbers, life and maximum, page
// counters) drawn with one mesh per decimal digit from "$LIB/digit/digit.wuxm".
// One Digit per scene (scene unique "digit"); the meshes and their shared
// materials belong to the resource cache. The draw operations run while the
// scene is drawn, in the screen layer, and allocate nothing: a value's
// digits live in an eight-byte buffer on the stack.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "qel/core/collisiondispatcher.h"
#include "wux/math/vector.h"
#include "wux/video/color.h"
#include "wux/video/material.h"
#include "wux/video/mesh.h"

namespace wux::system {
class Scene;
}

namespace qel {

using wux::math::Vector2;

struct Digit {
  static constexpr const char* PATH = "$LIB/digit/digit.wuxm";

  // The decimal digits of one value, least significant first; values above
  // 99,999,999 show as eight nines.
  struct BCD {
    static constexpr uint32_t CAPACITY = 8;
    void set(uint32_t value);
    std::span<const uint8_t> used() const { return {buffer, count}; }

    uint8_t buffer[CAPACITY] = {};
    uint32_t count = 0;
  };

  // Loads the eleven parts "0".."9" and "slash"; a missing part is an error
  // "<path>: missing part <name>".
  void initialize(wux::system::Scene& scene);
  // One number centred on position.x, one size per digit.
  void draw(uint32_t value, Vector2 position, float size, wux::video::Color colour);
  // "a/b" centred on position.x as a row of all its characters.
  void draw(uint32_t a, uint32_t b, Vector2 position, float size, wux::video::Color colour);
  // The material the digits are queued with (the screen queue).
  const wux::video::Material* material() const;

  std::shared_ptr<wux::video::Mesh> digits[10];
  std::shared_ptr<wux::video::Mesh> slash;

 private:
  float drawDigits(const BCD& bcd, float x, float y, float size, wux::video::Color colour);
};

// The scene's digit set, loaded on first use.
Digit& sceneDigit(wux::system::Scene& scene);

// The digit renderer of the damage numbers: the scene's digit set. The
// client's start-up puts it in its wiring.
DigitRenderer digitRenderer(wux::system::Scene& scene);

}  // namespace qel
