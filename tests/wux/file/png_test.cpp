#include "wux/file/png.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "tests/support/png_writer.h"
#include "wuxpng/wuxpng.h"

namespace {

using wux::file::Png;
using wux::file::PngError;

// A 2 × 2 image whose pixel values tell rows and columns apart.
struct DecodeCase {
  const char* name;
  qeltest::PngSpec spec;
  Png::ColorType type;
  // Expected pixels, bottom row first, bytesPerPixel each.
  std::vector<uint8_t> expected;
};

qeltest::PngSpec spec(int colorType, int bitDepth, std::vector<uint8_t> data) {
  qeltest::PngSpec s;
  s.width = 2;
  s.height = 2;
  s.colorType = colorType;
  s.bitDepth = bitDepth;
  s.data = std::move(data);
  return s;
}

std::vector<DecodeCase> decodeCases() {
  std::vector<DecodeCase> cases;
  cases.push_back({"rgb8",
                   spec(PNG_COLOR_TYPE_RGB, 8,
                        {1, 2, 3, 4, 5, 6,  //
                         7, 8, 9, 10, 11, 12}),
                   Png::ColorType::RGB,
                   {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}});
  cases.push_back({"rgba8",
                   spec(PNG_COLOR_TYPE_RGB_ALPHA, 8,
                        {1, 2, 3, 4, 5, 6, 7, 8,  //
                         9, 10, 11, 12, 13, 14, 15, 16}),
                   Png::ColorType::RGBA,
                   {9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8}});
  // 16-bit samples keep their high byte.
  cases.push_back({"rgb16",
                   spec(PNG_COLOR_TYPE_RGB, 16,
                        {0x10, 0xFF, 0x20, 0x00, 0x30, 0x80, 0x40, 0x01, 0x50, 0x02, 0x60, 0x03,
                         0x70, 0x00, 0x80, 0x00, 0x90, 0x00, 0xA0, 0x00, 0xB0, 0x00, 0xC0, 0x00}),
                   Png::ColorType::RGB,
                   {0x70, 0x80, 0x90, 0xA0, 0xB0, 0xC0, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60}});
  {
    qeltest::PngSpec s = spec(PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2, 0});
    s.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    s.trnsAlpha = {255, 128};  // entry 2 has no alpha: opaque
    cases.push_back({"palette with transparency",
                     s,
                     Png::ColorType::RGBA,
                     {0, 0, 255, 255, 255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 128}});
  }
  {
    qeltest::PngSpec s = spec(PNG_COLOR_TYPE_PALETTE, 2, {0x10, 0x20});  // indices 0,1 / 0,2
    s.palette = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    cases.push_back({"palette 2-bit without transparency",
                     s,
                     Png::ColorType::RGB,
                     {1, 1, 1, 3, 3, 3, 1, 1, 1, 2, 2, 2}});
  }
  {
    qeltest::PngSpec s = spec(PNG_COLOR_TYPE_RGB, 8, {1, 1, 1, 9, 9, 9, 9, 9, 9, 1, 1, 1});
    s.trnsColor = true;
    s.trnsValue.red = s.trnsValue.green = s.trnsValue.blue = 9;
    cases.push_back({"rgb with transparency colour",
                     s,
                     Png::ColorType::RGBA,
                     {9, 9, 9, 0, 1, 1, 1, 255, 1, 1, 1, 255, 9, 9, 9, 0}});
  }
  {
    qeltest::PngSpec s = spec(PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    s.interlace = true;
    cases.push_back(
        {"interlaced rgb", s, Png::ColorType::RGB, {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}});
  }
  return cases;
}

TEST(Png, DecodesColourImagesBottomUp) {
  for (const DecodeCase& c : decodeCases()) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> file = qeltest::encodePng(c.spec);
    Png png(file);
    EXPECT_EQ(png.width(), 2u);
    EXPECT_EQ(png.height(), 2u);
    EXPECT_EQ(png.colorType(), c.type);
    std::vector<uint8_t> got(png.pixels().begin(), png.pixels().end());
    EXPECT_EQ(got, c.expected);
  }
}

TEST(Png, RefusesGreyOfEveryDepth) {
  const struct {
    int colorType;
    int bitDepth;
  } greys[] = {{PNG_COLOR_TYPE_GRAY, 1},       {PNG_COLOR_TYPE_GRAY, 4},
               {PNG_COLOR_TYPE_GRAY, 8},       {PNG_COLOR_TYPE_GRAY, 16},
               {PNG_COLOR_TYPE_GRAY_ALPHA, 8}, {PNG_COLOR_TYPE_GRAY_ALPHA, 16}};
  for (auto g : greys) {
    SCOPED_TRACE(testing::Message() << "type " << g.colorType << " depth " << g.bitDepth);
    qeltest::PngSpec s;
    s.width = 3;
    s.height = 2;
    s.colorType = g.colorType;
    s.bitDepth = g.bitDepth;
    int channels = g.colorType == PNG_COLOR_TYPE_GRAY ? 1 : 2;
    s.data.assign(size_t{2} * ((3 * channels * g.bitDepth + 7) / 8), 0x5A);
    std::vector<uint8_t> file = qeltest::encodePng(s);
    try {
      Png png(file);
      ADD_FAILURE() << "grey image accepted";
    } catch (const PngError& e) {
      EXPECT_STREQ(e.what(), "unsupported pixel format!");
    }
  }
}

std::vector<uint8_t> validFile() {
  return qeltest::encodePng(spec(PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

// Rewrites the IHDR size fields and fixes the chunk's CRC, so that only the
// size is wrong and libpng's own limits must refuse it.
std::vector<uint8_t> withSize(uint32_t width, uint32_t height) {
  std::vector<uint8_t> f = validFile();
  auto put = [&](size_t at, uint32_t v) {
    f[at] = uint8_t(v >> 24);
    f[at + 1] = uint8_t(v >> 16);
    f[at + 2] = uint8_t(v >> 8);
    f[at + 3] = uint8_t(v);
  };
  put(16, width);
  put(20, height);
  put(29, static_cast<uint32_t>(crc32(0, f.data() + 12, 17)));
  return f;
}

TEST(Png, BrokenFilesAreInvalid) {
  std::vector<uint8_t> good = validFile();
  std::vector<uint8_t> wrongSignature = good;
  wrongSignature[1] = 'Q';
  std::vector<uint8_t> corruptData = good;
  corruptData[corruptData.size() - 20] ^= 0xFF;  // inside IDAT: CRC or zlib fails
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"seven bytes", std::vector<uint8_t>(good.begin(), good.begin() + 7)},
      {"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 8)},
      {"wrong signature", wrongSignature},
      {"truncated in the header", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
      {"truncated in the data", std::vector<uint8_t>(good.begin(), good.end() - 16)},
      {"corrupt data", corruptData},
      // An ancillary chunk claiming nearly 2 GiB in a file of a few bytes:
      // refused at the end of the data, not after checksumming the claim.
      {"chunk longer than the file",
       {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0x79, 0x79, 0x79, 0x79, 'y', 'y', 'y', 'y',
        0}},
      {"wider than the limit", withSize(PNG_MAX_SIDE + 1, 2)},
      {"huge on both sides", withSize(0x7FFFFFFF, 0x7FFFFFFF)},
      {"zero width", withSize(0, 2)},
      // Within the limits, but no 80-byte file can hold 64 MiB of pixels.
      {"largest size from a few bytes", withSize(PNG_MAX_SIDE, PNG_MAX_SIDE)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      Png png(c.bytes);
      ADD_FAILURE() << "accepted";
    } catch (const PngError& e) {
      EXPECT_STREQ(e.what(), "invalid PNG file!");
    }
  }
}

TEST(PngWrapper, ClearsTheImageAndReportsFailureByNull) {
  PNG_Image image;
  std::memset(&image, 0xAB, sizeof image);
  const uint8_t notPng[16] = {1, 2, 3};
  EXPECT_EQ(PNG_read(notPng, sizeof notPng, &image), nullptr);
  EXPECT_EQ(image.pixels, nullptr);
  EXPECT_EQ(image.width, 0u);
  EXPECT_EQ(PNG_read(notPng, -5, &image), nullptr);
  EXPECT_EQ(PNG_read(nullptr, 100, &image), nullptr);
  EXPECT_EQ(PNG_read(notPng, 16, nullptr), nullptr);
  PNG_release(nullptr);

  std::vector<uint8_t> good = validFile();
  ASSERT_EQ(PNG_read(good.data(), int(good.size()), &image), &image);
  EXPECT_EQ(image.bytesPerPixel, 3u);
  PNG_release(image.pixels);
}

}  // namespace
