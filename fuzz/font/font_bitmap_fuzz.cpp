// Feeds arbitrary text to the font wrapper's bitmap path: the first byte
// picks the face (the game's font, or an oblique face whose glyphs reach out
// of their advance) and the pixel size, the rest is the line. Every bitmap
// must keep its margins and its stated size; nothing is written outside it
// (AddressSanitizer watches the blits).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "wuxfont/wuxfont.h"

namespace {

KIV_Face* face(uint8_t selector) {
  static KIV_Face* faces[2][4] = {};
  static const char* FILES[2] = {"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
                                 "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf"};
  static const unsigned SIZES[4] = {1, 8, 16, 40};
  int file = selector & 1, size = (selector >> 1) & 3;
  if (!faces[file][size]) faces[file][size] = KIV_load(FILES[file], SIZES[size]);
  return faces[file][size];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  KIV_Face* f = face(data[0]);
  if (!f) std::abort();  // the fonts are part of the build's dependencies
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);  // stops at an inner zero
  KIV_Bitmap* bitmap = KIV_createBitmap(f, text.c_str());
  if (!bitmap) return 0;
  int32_t width = KIV_bitmapSize(bitmap)[0], height = KIV_bitmapSize(bitmap)[1];
  if (width < 0 || height < 0 || width > KIV_MAX_SIDE || height > KIV_MAX_SIDE) std::abort();
  const uint8_t* pixels = KIV_bitmapPixels(bitmap);
  if (width > 0 && height > 0)
    for (int32_t x = 0; x < width; ++x)
      if (pixels[x] != 0 || pixels[static_cast<size_t>(height - 1) * width + x] != 0) std::abort();
  KIV_releaseBitmap(bitmap);
  return 0;
}
