// Writing PNG files in memory, for the data generator and the tests (the
// game only reads PNG): any colour type and bit depth libpng writes, with an
// optional palette, transparency chunk and compression level. Header-only;
// the caller links libpng. Throws std::runtime_error when libpng fails or the
// data does not match the header.
#pragma once

#include <png.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace qelmedia {

struct PngSpec {
  uint32_t width = 1;
  uint32_t height = 1;
  int colorType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  // Rows top-down as libpng writes them, packed at bitDepth; 16-bit samples
  // big-endian.
  std::vector<uint8_t> data;
  std::vector<png_color> palette;
  std::vector<uint8_t> trnsAlpha;  // palette transparency
  bool trnsColor = false;          // RGB or grey transparency colour
  png_color_16 trnsValue{};
  bool interlace = false;
  int compressionLevel = -1;  // zlib's 0..9; -1 keeps libpng's default
};

inline std::vector<uint8_t> encodePng(const PngSpec& spec) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error("encodePng: libpng could not start");
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("encodePng failed");
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep bytes, png_size_t n) {
        auto* o = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        o->insert(o->end(), bytes, bytes + n);
      },
      nullptr);
  if (spec.compressionLevel >= 0) png_set_compression_level(png, spec.compressionLevel);
  png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType,
               spec.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!spec.palette.empty())
    png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
  if (!spec.trnsAlpha.empty())
    png_set_tRNS(png, info, spec.trnsAlpha.data(), static_cast<int>(spec.trnsAlpha.size()),
                 nullptr);
  if (spec.trnsColor) png_set_tRNS(png, info, nullptr, 0, &spec.trnsValue);
  png_write_info(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  if (spec.data.size() != rowBytes * spec.height) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("encodePng: data size does not match the header");
  }
  std::vector<png_bytep> rows(spec.height);
  for (uint32_t y = 0; y < spec.height; ++y)
    rows[y] = const_cast<png_bytep>(spec.data.data() + y * rowBytes);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace qelmedia
