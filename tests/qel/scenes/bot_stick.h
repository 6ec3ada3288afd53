// The joysticks of the scene tests: the scripted players' one stick (the
// playthrough, the two-client run, the movies), two axes and four buttons
// that the bot sets each frame and the game reads through the input layer
// like a real pad's; and a row of idle sticks for the menus.
#pragma once

#include <algorithm>
#include <cstdint>

#include "qel/core/input.h"

namespace qeltest {

class BotStick : public qel::JoystickDevice {
 public:
  bool present(uint32_t joystick) override { return joystick == 0; }
  int32_t axisCount(uint32_t) override { return 2; }
  int32_t buttonCount(uint32_t) override { return 4; }
  int32_t axes(uint32_t, float* out, int32_t count) override {
    if (count < 2) return 0;
    out[0] = x;
    out[1] = y;
    return 2;
  }
  int32_t buttons(uint32_t, uint8_t* out, int32_t count) override {
    for (int32_t i = 0; i < count && i < 4; ++i) out[i] = held[i] ? 1 : 0;
    return std::min(count, 4);
  }
  float x = 0.0f, y = 0.0f;
  bool held[4] = {};
};

// Joysticks 0 .. count−1 are present, each with two axes at rest and 12
// buttons; `held` is the button held on joystick 0 (−1: none).
class Sticks : public qel::JoystickDevice {
 public:
  uint32_t count = 0;
  int32_t held = -1;
  bool present(uint32_t j) override { return j < count; }
  int32_t axisCount(uint32_t j) override { return j < count ? 2 : 0; }
  int32_t buttonCount(uint32_t j) override { return j < count ? 12 : 0; }
  int32_t axes(uint32_t j, float* out, int32_t n) override {
    if (j >= count) return 0;
    for (int32_t i = 0; i < n && i < 2; ++i) out[i] = 0.0f;
    return std::min(n, 2);
  }
  int32_t buttons(uint32_t j, uint8_t* out, int32_t n) override {
    if (j >= count) return 0;
    const int32_t m = std::min(n, 12);
    for (int32_t i = 0; i < m; ++i) out[i] = (j == 0 && i == held) ? 1 : 0;
    return m;
  }
};

}  // namespace qeltest

namespace qeltest {

// Up to four such pads at once, for several local players: pad i is
// joystick i, present while i is below count.
class BotPads : public qel::JoystickDevice {
 public:
  bool present(uint32_t joystick) override { return joystick < count; }
  int32_t axisCount(uint32_t) override { return 2; }
  int32_t buttonCount(uint32_t) override { return 4; }
  int32_t axes(uint32_t joystick, float* out, int32_t count) override {
    return present(joystick) ? pads[joystick].axes(0, out, count) : 0;
  }
  int32_t buttons(uint32_t joystick, uint8_t* out, int32_t count) override {
    return present(joystick) ? pads[joystick].buttons(0, out, count) : 0;
  }
  void release() {
    for (BotStick& p : pads) {
      p.x = p.y = 0.0f;
      for (bool& b : p.held) b = false;
    }
  }
  BotStick pads[4];
  uint32_t count = 1;
};

}  // namespace qeltest
