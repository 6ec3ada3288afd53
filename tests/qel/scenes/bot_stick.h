// The joystick of the scripted players (the playthrough and the two-client
// run): one stick, two axes and four buttons that the bot sets each frame
// and the game reads through the input layer like a real pad's.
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

}  // namespace qeltest
