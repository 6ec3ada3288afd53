// Text colouring and the font's pixel size: plain arithmetic, no window.
#include <gtest/gtest.h>

#include <vector>

#include "wux/video/font.h"

using wux::video::Font;
using wux::video::Text;

namespace {

TEST(FontSize, FollowsTheScreenHeight) {
  struct Case {
    int height;
    uint32_t pixels;
  } cases[] = {{480, 16}, {600, 20}, {720, 24}, {495, 17}, {494, 16}, {0, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(Font::pixelSize(c.height), c.pixels) << "height " << c.height;
}

// Each channel moves from white toward the colour in step with coverage. For a zero channel at
// coverage 128 that is 255 − 128 = 127.
TEST(TextPixels, ColourOnWhiteByCoverage) {
  struct Case {
    uint8_t coverage;
    std::vector<uint8_t> red;  // the pixel of coverage in (255, 0, 0)
  } cases[] = {
      {0, {255, 255, 255}}, {255, {255, 0, 0}}, {128, {255, 127, 127}}, {1, {255, 254, 254}}};
  for (const auto& c : cases) {
    uint8_t v = c.coverage;
    EXPECT_EQ(Text::toRGBPixels(std::span<const uint8_t>(&v, 1), 255, 0, 0), c.red) << int(v);
  }
  // Each coverage byte becomes three bytes, in input order.
  std::vector<uint8_t> row = {0, 255};
  EXPECT_EQ(Text::toRGBPixels(row, 10, 20, 30), (std::vector<uint8_t>{255, 255, 255, 10, 20, 30}));
  // No coverage gives no pixels.
  EXPECT_TRUE(Text::toRGBPixels({}, 1, 2, 3).empty());
}

}  // namespace
