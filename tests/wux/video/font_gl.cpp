// Texts drawn for real under Xvfb: the quad's size follows the font's pixel
// size for the screen height, and a red text shows only the colour on white.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/wux/video/drawing_fixture.h"
#include "wux/file/path.h"
#include "wux/video/font.h"
#include "wux/video/screen.h"
#include "wuxfont/wuxfont.h"

namespace {

using wux::video::Font;
using wux::video::Screen;
using wux::video::testing::DrawingTest;

constexpr const char* FONT = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

class FontDrawing : public DrawingTest {
 protected:
  // Screen units as pixels: one unit is `scale` pixels around the centre.
  void pixelProjection(float scale) {
    wux::math::Matrix projection;
    float half = SIZE / 2.0f / scale;
    projection.ortho(wux::math::Vector3(-half, -half, -2), wux::math::Vector3(half, half, 2));
    context->projectionMatrix(&projection);
  }
};

TEST_F(FontDrawing, TextSizeFollowsTheScreenHeight) {
  for (int height : {480, 600, 720}) {
    SCOPED_TRACE(height);
    Screen screen(640, height, false);  // not opened: only its size is read
    Font font(*context, screen, FONT);
    EXPECT_FLOAT_EQ(font.scale, height / 2.0f);
    auto text = font.createText("AB\xE6\x94\xBB", wux::video::RED);
    // The same line straight from the wrapper at the expected pixel size.
    KIV_Face* face = KIV_load(FONT, Font::pixelSize(height));
    ASSERT_NE(face, nullptr);
    KIV_Bitmap* bitmap = KIV_createBitmap(face, "AB\xE6\x94\xBB");
    const int32_t* size = KIV_bitmapSize(bitmap);
    EXPECT_FLOAT_EQ(text->width, size[0] / font.scale);
    EXPECT_FLOAT_EQ(text->height, size[1] / font.scale);
    // Two half-width letters and one full-width glyph: two pixel sizes.
    EXPECT_EQ(size[0], static_cast<int32_t>(2 * Font::pixelSize(height)));
    KIV_releaseBitmap(bitmap);
    KIV_release(face);
    ASSERT_NE(text->mesh, nullptr);
    EXPECT_EQ(text->mesh->material()->queue, wux::video::QUEUE_SCREEN);
  }
}

TEST_F(FontDrawing, RedTextIsTheColourOnWhite) {
  Screen screen(1280, 960, false);  // 32-pixel glyphs: strokes several pixels wide
  Font font(*context, screen, FONT);
  auto text = font.createText("AB", wux::video::RED);
  pixelProjection(font.scale);
  text->draw(0, 0);
  int w = static_cast<int>(text->width * font.scale),
      h = static_cast<int>(text->height * font.scale);
  int full = 0, white = 0;
  for (int y = SIZE / 2 - h / 2 + 1; y < SIZE / 2 + h / 2 - 1; ++y)
    for (int x = SIZE / 2 - w / 2 + 1; x < SIZE / 2 + w / 2 - 1; ++x) {
      wux::video::Color c = pixel(x, y);
      // Every pixel lies between white and red: red full, green equals blue.
      ASSERT_GE(c.r, 250) << x << "," << y << " " << describe(c);
      ASSERT_LE(std::abs(c.g - c.b), 2) << x << "," << y << " " << describe(c);
      if (c.g <= 4) ++full;
      if (c.g >= 251) ++white;
    }
  EXPECT_GT(full, 10);
  EXPECT_GT(white, 10);
  EXPECT_EQ(pixel(2, 2), wux::video::BLACK) << "the quad covers only the text";
}

TEST_F(FontDrawing, EmptyTextAndMissingFont) {
  Screen screen(640, 480, false);
  Font font(*context, screen, FONT);
  auto empty = font.createText("", wux::video::RED);
  EXPECT_EQ(empty->width, 0);
  EXPECT_EQ(empty->height, 0);
  EXPECT_EQ(empty->mesh, nullptr);
  empty->draw(0, 0);
  EXPECT_EQ(pixel(SIZE / 2, SIZE / 2), wux::video::BLACK);
  try {
    Font missing(*context, screen, "$LIB/nofont.ttf");
    ADD_FAILURE() << "opened a missing font";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "$LIB/nofont.ttf: not found");
  }
}

}  // namespace
