// wux.video.font: lines of UTF-8 text as textured quads for the screen pass.
// The Font owns one face of the font wrapper (wuxfont) at a pixel size taken
// from the screen height when it is made; each Text is rasterised once, when
// it is created, into an opaque RGB texture (the colour on white) on a quad
// sized in screen units (the screen is 2 units high). There is no glyph
// cache and nothing is rasterised per frame. Each Text owns its texture and
// display list; they must be released while the window's context exists.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "wux/video/basicmesh.h"
#include "wux/video/color.h"
#include "wux/video/material.h"

struct KIV_Face;

namespace wux::file {
struct Path;
}

namespace wux::video {

class GraphicContext;
class Screen;

class Text {
 public:
  // Rasterises text into the quad; a bitmap the wrapper cannot make leaves
  // the text empty (no mesh, zero size).
  void initialize(KIV_Face* face, std::string_view text, Color color, GraphicContext& gc,
                  float scale);
  // Draws the quad centred at the screen position (x, y); nothing for an
  // empty text.
  void draw(float x, float y);

  // One RGB pixel per coverage value: white where there is no glyph, the
  // colour where it is full, (v·c + 255·(255 − v)) / 255 per channel.
  static std::vector<uint8_t> toRGBPixels(std::span<const uint8_t> coverage, uint8_t r, uint8_t g,
                                          uint8_t b);

  std::shared_ptr<BasicMesh> mesh;
  std::shared_ptr<Material> material;
  float width = 0.0f;  // screen units
  float height = 0.0f;
};

class Font {
 public:
  // Opens the font at path for the screen's current height. Throws
  // wux::file::FileError "<path>: not found" when it cannot be opened.
  Font(GraphicContext& gc, const Screen& screen, const wux::file::Path& path);
  virtual ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  virtual std::unique_ptr<Text> createText(std::string_view text, Color color);

  // (height × 16 + 240) / 480: 16 pixels at 480, one more per 30.
  static uint32_t pixelSize(int32_t screenHeight);

  GraphicContext* graphicContext;
  KIV_Face* face = nullptr;
  float scale;  // pixels per screen unit: half the screen height
};

}  // namespace wux::video
