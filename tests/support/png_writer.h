// PNG files for the tests and the screenshot tool: the shared writer of
// tools/media (any colour type and bit depth libpng writes) and the saving of
// a frame read back from OpenGL. Test-side only; the game never writes PNG.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/media/png.h"

namespace qeltest {

using qelmedia::encodePng;
using qelmedia::PngSpec;

// Writes 8-bit RGBA rows given bottom-up (as glReadPixels returns them).
inline void writeRgbaPng(const std::string& file, uint32_t width, uint32_t height,
                         const std::vector<uint8_t>& bottomUp) {
  PngSpec spec;
  spec.width = width;
  spec.height = height;
  spec.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  spec.data.resize(size_t{width} * height * 4);
  for (uint32_t y = 0; y < height; ++y)
    std::copy_n(bottomUp.begin() + size_t{height - 1 - y} * width * 4, width * 4,
                spec.data.begin() + size_t{y} * width * 4);
  std::vector<uint8_t> bytes = encodePng(spec);
  FILE* f = std::fopen(file.c_str(), "wb");
  if (f == nullptr) throw std::runtime_error(file + ": couldn't open for writing");
  size_t written = std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  if (written != bytes.size()) throw std::runtime_error(file + ": short write");
}

}  // namespace qeltest
