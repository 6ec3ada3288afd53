/*
 * Turns text into screen quads through the font wrapper. Font opens one face sized from the screen
 * height and hands it, with its scale, to each Text it creates. Text::initialize rasterises the
 * string once into an RGB texture on a quad, and Text::draw only places that quad. The face is
 * released with the Font.
 */
#include "wux/video/font.h"

#include <string>

#include "wux/file/path.h"
#include "wux/video/context.h"
#include "wux/video/genericdisplaylist.h"
#include "wux/video/screen.h"
#include "wux/video/texture.h"
#include "wuxfont/wuxfont.h"

namespace wux::video {

uint32_t Font::pixelSize(int32_t screenHeight) {
  // Rounds height/30 to the nearest integer: 480 gives (7680 + 240) / 480 = 16 and 720 gives 11760
  // / 480 = 24; the 64-bit product cannot overflow.
  return static_cast<uint32_t>((static_cast<int64_t>(screenHeight) * 16 + 240) / 480);
}

Font::Font(GraphicContext& gc, const Screen& screen, const wux::file::Path& path)
    : graphicContext(&gc), scale(static_cast<float>(screen.height()) * 0.5f) {
  face = KIV_load(path.toStringz().c_str(), pixelSize(screen.height()));
  if (!face) {
    // A missing file and a file the wrapper rejects throw different errors, each naming the path
    // as shown.
    if (!path.exists()) throw wux::file::MissingFile(path.shown(), "not found");
    throw wux::file::FileError(path.shown(), "not a font that can be read");
  }
}

Font::~Font() { face = KIV_release(face); }

std::unique_ptr<Text> Font::createText(std::string_view text, Color color) {
  auto result = std::make_unique<Text>();
  result->initialize(face, text, color, *graphicContext, scale);
  return result;
}

std::vector<uint8_t> Text::toRGBPixels(std::span<const uint8_t> coverage, uint8_t r, uint8_t g,
                                       uint8_t b) {
  std::vector<uint8_t> rgb(coverage.size() * 3);
  auto channel = [](unsigned v, unsigned c) {
    // Gives 255 (white) at v = 0 and c at v = 255; e.g. v = 128, c = 0 gives (0 + 255·127) / 255 =
    // 127. The largest sum, 2·255·255, fits in unsigned.
    return static_cast<uint8_t>((v * c + 255u * (255u - v)) / 255u);
  };
  for (size_t i = 0; i < coverage.size(); ++i) {
    rgb[3 * i] = channel(coverage[i], r);
    rgb[3 * i + 1] = channel(coverage[i], g);
    rgb[3 * i + 2] = channel(coverage[i], b);
  }
  return rgb;
}

void Text::initialize(KIV_Face* face, std::string_view text, Color color, GraphicContext& gc,
                      float scale) {
  // The wrapper reads up to a terminating zero.
  std::string zeroTerminated(text);
  KIV_Bitmap* bitmap = KIV_createBitmap(face, zeroTerminated.c_str());
  if (!bitmap) return;
  struct Release {
    KIV_Bitmap* bitmap;
    ~Release() { KIV_releaseBitmap(bitmap); }
  } release{bitmap};

  const int32_t* size = KIV_bitmapSize(bitmap);
  int32_t pixelWidth = size[0], pixelHeight = size[1];
  // On a 480-pixel screen scale is 240, so a bitmap 48 pixels wide becomes 0.2 units.
  width = static_cast<float>(pixelWidth) / scale;
  height = static_cast<float>(pixelHeight) / scale;
  // Made before the empty check, so an empty text still has a material but no texture or mesh.
  material = std::make_shared<Material>();
  material->queue = QUEUE_SCREEN;
  // An empty text has no pixels to show: no texture, no quad.
  if (pixelWidth <= 0 || pixelHeight <= 0) return;

  auto pixels = toRGBPixels(std::span<const uint8_t>(KIV_bitmapPixels(bitmap),
                                                     static_cast<size_t>(pixelWidth) * pixelHeight),
                            color.r, color.g, color.b);
  // Three bytes per pixel, as toRGBPixels produces; the quad maps its corners to texture
  // coordinates from (0, 0) to (coord_r, coord_t).
  auto texture = std::make_shared<Texture>(pixels.data(), pixelWidth, pixelHeight, 3);
  material->texture = texture;
  float w = width, h = height, r = texture->coord_r(), t = texture->coord_t();
  // Corners in strip order (bottom-left, bottom-right, top-left, top-right), centred on the origin
  // so the position given to draw is the text's centre.
  Vertex<1> quad[4] = {{{-w / 2, -h / 2, 0}, {0, 0}},
                       {{w / 2, -h / 2, 0}, {r, 0}},
                       {{-w / 2, h / 2, 0}, {0, t}},
                       {{w / 2, h / 2, 0}, {r, t}}};
  std::shared_ptr<DisplayList> list =
      createStaticDisplayList<1>(std::span<const Vertex<1>>(quad), gc);
  // The getter holds its own shared pointer, so the material lives as long as the mesh keeps the
  // getter.
  std::shared_ptr<Material> own = material;
  mesh = std::make_shared<BasicMesh>(std::move(list),
                                     BasicMesh::MaterialGetter([own] { return own.get(); }));
}

void Text::draw(float x, float y) {
  if (mesh) mesh->draw(wux::math::Vector3(x, y, 0.0f));
}

}  // namespace wux::video
