// Textures uploaded for real (Mesa's software renderer under Xvfb) and read
// back level by level: padding by edge replication, unaligned RGB rows,
// empty images, file textures and their error messages, the cache.
#include "wux/video/texture.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/support/mesa_pin.h"
#include "tests/support/png_writer.h"
#include "tests/support/shared_window.h"
#include "wux/file/path.h"
#include "wux/file/cache.h"
#include "wux/video/context.h"

namespace {

using wux::video::Texture;

// The window is opened once for the suite, and the graphic context is initialised again before
// each test.
class TextureTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { qeltest::openSharedWindow(); }
  void SetUp() override { wux::video::GraphicContext::instance().initialize(); }

  // Level 0 as stored, bottom row first, bytesPerPixel per texel.
  static std::vector<uint8_t> level0(const Texture& t, int bytesPerPixel, int* w, int* h) {
    glBindTexture(GL_TEXTURE_2D, t.id());
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, h);
    std::vector<uint8_t> out(size_t(*w) * size_t(*h) * bytesPerPixel);
    // Byte packing stops RGB rows such as 3 × 3 = 9 bytes from being padded to 12 in the readback
    // buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, bytesPerPixel == 4 ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE,
                  out.data());
    return out;
  }
};

// Source pixel (x, y) of a test image: distinct in every channel.
uint8_t sample(int x, int y, int c) { return uint8_t(10 * y + x + 60 * c); }

// Each case is width, height, bytes per pixel, then the padded size expected. For 3x5 at 4 bytes:
// padded 4x8, coord_r 3/4, coord_t 5/8, and size() 3 × 5 × 4 = 60. Size counts 4 bytes per pixel
// even for RGB input.
TEST_F(TextureTest, PadsToPowersOfTwoByRepeatingTheLastColumnAndRow) {
  const struct {
    int width, height, bytesPerPixel, paddedWidth, paddedHeight;
  } cases[] = {
      {3, 5, 4, 4, 8}, {3, 5, 3, 4, 8},  // 9-byte rows: read right only with byte alignment
      {5, 1, 3, 8, 1}, {1, 3, 4, 1, 4},
      {4, 4, 3, 4, 4},  // already a power of two: uploaded as it is
      {2, 2, 3, 2, 2},  // 6-byte rows uploaded as they are
      {2, 3, 3, 2, 4},  // 6-byte rows after padding
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.bytesPerPixel);
    std::vector<uint8_t> pixels;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        for (int k = 0; k < c.bytesPerPixel; ++k) pixels.push_back(sample(x, y, k));
    Texture texture(pixels.data(), c.width, c.height, c.bytesPerPixel);
    EXPECT_EQ(texture.width(), c.width);
    EXPECT_EQ(texture.height(), c.height);
    EXPECT_EQ(texture.size(), uint32_t(c.width * c.height * 4));
    EXPECT_FLOAT_EQ(texture.coord_r(), float(c.width) / c.paddedWidth);
    EXPECT_FLOAT_EQ(texture.coord_t(), float(c.height) / c.paddedHeight);
    int w = 0, h = 0;
    std::vector<uint8_t> got = level0(texture, c.bytesPerPixel, &w, &h);
    ASSERT_EQ(w, c.paddedWidth);
    ASSERT_EQ(h, c.paddedHeight);
    // Every padded texel must equal the source pixel clamped to the last column and row, which is
    // edge replication.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int k = 0; k < c.bytesPerPixel; ++k)
          ASSERT_EQ(got[(size_t(y) * w + x) * c.bytesPerPixel + k],
                    sample(std::min(x, c.width - 1), std::min(y, c.height - 1), k))
              << "texel " << x << "," << y << " channel " << k;
    // Mipmaps were built down to one texel.
    GLint smallest = 0;
    int levels = 0;
    // Counts halvings of the larger side: 8 goes to 4, 2, then 1, which is 3 levels. Level 3 must
    // then be 1 texel wide.
    for (int m = std::max(w, h); m > 1; m /= 2) ++levels;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, levels, GL_TEXTURE_WIDTH, &smallest);
    EXPECT_EQ(smallest, 1);
    GLint wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    // Without repeat(), the wrap mode is clamp-to-edge.
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
  }
}

TEST_F(TextureTest, ColorArraysAndEmptyImages) {
  const wux::video::Color row[3] = {wux::video::RED, wux::video::GREEN, wux::video::BLUE};
  // Three colours padded to 4x1: the fourth texel repeats blue. Two by two needs four colours, so
  // three throw.
  Texture colors{std::span<const wux::video::Color>(row), 3, 1};
  int w = 0, h = 0;
  std::vector<uint8_t> got = level0(colors, 4, &w, &h);
  EXPECT_EQ(got,
            (std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255}));
  EXPECT_THROW(Texture(std::span<const wux::video::Color>(row), 2, 2), std::invalid_argument);

  // No pixel to repeat: a single transparent texel, nothing read.
  for (auto [width, height] : {std::pair{0, 0}, std::pair{0, 5}, std::pair{3, 0}}) {
    SCOPED_TRACE(testing::Message() << width << "x" << height);
    Texture empty(std::span<const wux::video::Color>(), width, height);
    EXPECT_EQ(empty.size(), 0u);
    std::vector<uint8_t> texels = level0(empty, 4, &w, &h);
    EXPECT_EQ(w, int(Texture::nextPowerOf2(width)));
    EXPECT_EQ(h, int(Texture::nextPowerOf2(height)));
    EXPECT_TRUE(std::all_of(texels.begin(), texels.end(), [](uint8_t b) { return b == 0; }));
  }
}

TEST_F(TextureTest, RepeatSwitchesBothWrapModes) {
  const wux::video::Color one[1] = {wux::video::WHITE};
  Texture texture(std::span<const wux::video::Color>(one), 1, 1);
  texture.repeat();
  GLint s = 0, t = 0, bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &t);
  EXPECT_EQ(GLuint(bound), texture.id());
  EXPECT_EQ(s, GL_REPEAT);
  EXPECT_EQ(t, GL_REPEAT);
}

TEST(TextureSize, NextPowerOfTwo) {
  // 0 gives 1, exact powers are kept, and 1u << 31, the largest power in 32 bits, stays itself.
  const std::pair<uint32_t, uint32_t> cases[] = {
      {0, 1},       {1, 1},         {2, 2},
      {5, 8},       {8, 8},         {9, 16},
      {4097, 8192}, {65535, 65536}, {1u << 31, 1u << 31}};
  for (auto [n, want] : cases) EXPECT_EQ(Texture::nextPowerOf2(n), want) << n;
}

class TextureFileTest : public TextureTest {
 protected:
  TextureFileTest() {
    // One directory per process id keeps runs that happen at the same time apart.
    dir = std::filesystem::path(QEL_TEST_BINARY_DIR) / ("textures-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // The cache is cleared here and in the destructor so counts start at zero and textures loaded
    // here stay out of other tests.
    wux::file::Cache::instance().clear();
  }
  ~TextureFileTest() override {
    wux::file::Cache::instance().clear();
    std::filesystem::remove_all(dir);
  }
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string file = (dir / name).string();
    // Writes the bytes exactly as given, with no text conversion, so broken headers reach the
    // loader intact.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return file;
  }
  std::filesystem::path dir;
};

TEST_F(TextureFileTest, LoadsPngFilesAndSharesThemThroughTheCache) {
  qeltest::PngSpec spec;
  spec.width = 3;
  spec.height = 2;
  spec.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  spec.data = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,  // top row
               13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
  const std::string file = write("rgba.png", qeltest::encodePng(spec));
  wux::file::Path path(file);
  // A second lookup with the same path returns the same pointer. The cache total is 3 × 2 × 4 = 24
  // bytes.
  auto first = Texture::Cached(path);
  EXPECT_EQ(Texture::Cached(path), first);
  EXPECT_EQ(wux::file::Cache::instance().total(), 24u);
  EXPECT_EQ(first->width(), 3);
  int w = 0, h = 0;
  std::vector<uint8_t> got = level0(*first, 4, &w, &h);
  ASSERT_EQ(w, 4);
  ASSERT_EQ(h, 2);
  // Bottom row first: the file's last row.
  EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 4),
            (std::vector<uint8_t>{13, 14, 15, 16}));
  // Bytes 12 to 15 are the padding texel, a copy of the bottom row's last pixel. Bytes 16 to 19
  // begin the stored upper row, which is the file's top row.
  EXPECT_EQ(std::vector<uint8_t>(got.begin() + 12, got.begin() + 16),
            (std::vector<uint8_t>{21, 22, 23, 24}));  // padding repeats the last column
  EXPECT_EQ(std::vector<uint8_t>(got.begin() + 16, got.begin() + 20),
            (std::vector<uint8_t>{1, 2, 3, 4}));
}

// A truncated 7-byte signature and plain text fail as invalid PNG, and a greyscale image as
// unsupported. The message is the path, then a fixed phrase, then the reason.
TEST_F(TextureFileTest, BrokenFilesNameThePathAndTheReason) {
  qeltest::PngSpec grey;
  grey.width = grey.height = 2;
  grey.colorType = PNG_COLOR_TYPE_GRAY;
  grey.data = {1, 2, 3, 4};
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"seven.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A}, "invalid PNG file!"},
      {"text.png", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, "invalid PNG file!"},
      {"grey.png", qeltest::encodePng(grey), "unsupported pixel format!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = write(c.name, c.bytes);
    try {
      Texture::Cached(wux::file::Path(file));
      ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), file + ": couldn't read texture: " + c.reason);
    }
    // A failed load leaves nothing in the cache.
    EXPECT_EQ(wux::file::Cache::instance().count(), 0u);
  }
  // A missing file keeps the path layer's own error, not wrapped.
  try {
    // A file that does not exist fails in the path layer, so its message lacks the texture phrase.
    Texture missing(wux::file::Path((dir / "missing.png").string()));
    ADD_FAILURE() << "loaded";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()).find("couldn't read texture"), std::string::npos) << e.what();
  }
}

}  // namespace
