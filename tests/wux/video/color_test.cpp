/*
 * Checks Color's default value and memory layout, then its arithmetic: weighted mix, saturating
 * add, scaling by a float and the saturate helper. Each case compares a computed colour against
 * its expected value under a trace naming the case.
 */
#include "wux/video/color.h"

#include <gtest/gtest.h>

namespace {

using wux::video::Color;

TEST(Color, DefaultIsOpaqueBlackAndFourBytes) {
  EXPECT_EQ(Color{}, (Color{0, 0, 0, 255}));
  Color pixels[2] = {wux::video::RED, wux::video::BLUE};
  // Two colours side by side are eight bytes: byte 0 is RED's red, bytes 6 and 7 are BLUE's blue
  // and alpha, so each colour is r, g, b, a with no padding.
  const auto* bytes = reinterpret_cast<const unsigned char*>(pixels);
  EXPECT_EQ(bytes[0], 255);
  EXPECT_EQ(bytes[6], 255);
  EXPECT_EQ(bytes[7], 255);
}

TEST(Color, Arithmetic) {
  // The weight goes to the first colour and results truncate: 0.25 × 255 = 63.75 gives 63. Scaling
  // by 2 gives 400 for red, whose low byte is 144, and 510 for alpha, whose low byte is 254.
  const struct {
    const char* name;
    Color got;
    Color expected;
  } cases[] = {
      {"mix quarter white on black",
       Color::mix(0.25f, wux::video::WHITE, wux::video::BLACK),
       {63, 63, 63, 255}},
      {"mix weight 1 gives a",
       Color::mix(1.0f, {10, 20, 30, 40}, {200, 201, 202, 203}),
       {10, 20, 30, 40}},
      {"mix weight 0 gives b",
       Color::mix(0.0f, {10, 20, 30, 40}, {200, 201, 202, 203}),
       {200, 201, 202, 203}},
      {"add saturates", Color{200, 100, 0, 255} + Color{100, 100, 100, 0}, {255, 200, 100, 255}},
      {"add exactly 255", Color{155, 0, 0, 0} + Color{100, 0, 0, 0}, {255, 0, 0, 0}},
      {"scale truncates alpha too", Color{200, 100, 51, 255} * 0.5f, {100, 50, 25, 127}},
      // Above 255 the product wraps to its low byte, it does not saturate.
      {"scale above one wraps", Color{200, 10, 0, 255} * 2.0f, {144, 20, 0, 254}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.expected);
  }
  // saturate clamps at 255 and passes smaller values through.
  EXPECT_EQ(wux::video::saturate(256), 255);
  EXPECT_EQ(wux::video::saturate(255), 255);
  EXPECT_EQ(wux::video::saturate(17), 17);
}

}  // namespace
