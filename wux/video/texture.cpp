/*
 * Creates GL textures from a PNG file, a Color span or raw bytes, all through create, which checks
 * the arguments, generates a GL name, sets edge clamping and trilinear filtering, and uploads
 * mipmaps through glfw::build2DMipmaps. A side that is not a power of two is first padded into a
 * larger zeroed buffer. The destructor deletes the name; repeat rebinds it to change wrapping.
 * coord_r and coord_t derive the covered fraction from the stored unpadded sizes.
 */
#include "wux/video/texture.h"

#include <GL/gl.h>
// GL_CLAMP_TO_EDGE (OpenGL 1.2): Windows' gl.h stops at 1.1.
#include <GL/glext.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "wux/file/path.h"
#include "wux/file/png.h"
#include "wux/file/cache.h"
#include "wux/video/glfw.h"

namespace wux::video {

Texture::Texture(const wux::file::Path& path) {
  std::string bytes = path.read();
  try {
    wux::file::Png png(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    create(static_cast<int>(png.width()), static_cast<int>(png.height()), png.pixels().data(),
           png.bytesPerPixel());
  } catch (const wux::file::PngError& e) {
    throw std::runtime_error(path.path + ": couldn't read texture: " + e.what());
  }
}

Texture::Texture(std::span<const Color> pixels, int width, int height) {
  // Checks the span before its data is read as width × height pixels; the product is taken in
  // size_t so large sides cannot overflow int.
  if (width < 0 || height < 0 || pixels.size() < size_t(width) * size_t(height))
    throw std::invalid_argument("Texture: fewer pixels than width × height");
  create(width, height, pixels.data(), 4);
}

Texture::Texture(const void* pixels, int width, int height, int bytesPerPixel) {
  create(width, height, pixels, bytesPerPixel);
}

Texture::~Texture() {
  // Id 0 means no name was generated, as when create threw before glGenTextures.
  if (textureId != 0) {
    GLuint name = textureId;
    glDeleteTextures(1, &name);
  }
}

std::shared_ptr<Texture> Texture::Cached(const wux::file::Path& path) {
  return wux::file::Cached<Texture>::get(path);
}

void Texture::repeat() {
  glBindTexture(GL_TEXTURE_2D, textureId);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

uint32_t Texture::size() const { return uint32_t(textureWidth) * uint32_t(textureHeight) * 4u; }

float Texture::coord_r() const {
  // Example: width 100 pads to 128, so coord_r is 100 / 128 = 0.78125.
  return float(textureWidth) / float(nextPowerOf2(uint32_t(textureWidth)));
}

float Texture::coord_t() const {
  return float(textureHeight) / float(nextPowerOf2(uint32_t(textureHeight)));
}

uint32_t Texture::nextPowerOf2(uint32_t n) {
  uint32_t p = 1;
  while (p < n && p < 0x80000000u) p <<= 1;
  // The loop stops at 2^31, so an n above that comes back as n itself. Example: n = 5 steps 1, 2,
  // 4, 8 and returns 8; n = 0 returns 1.
  return p < n ? n : p;
}

void Texture::create(int width, int height, const void* pixels, int bytesPerPixel) {
  // Sides above this cannot be a texture anywhere; the product below stays
  // far inside size_t.
  constexpr int MAX_SIDE = 16384;
  // With both sides at most 16384 the int product width × height stays below 2^28; a null pixel
  // pointer passes only for an empty image.
  if (width < 0 || height < 0 || width > MAX_SIDE || height > MAX_SIDE ||
      (bytesPerPixel != 3 && bytesPerPixel != 4) || (pixels == nullptr && width * height != 0))
    throw std::invalid_argument("Texture: bad size or pixel format");
  textureWidth = width;
  textureHeight = height;
  const size_t w = nextPowerOf2(uint32_t(width));
  const size_t h = nextPowerOf2(uint32_t(height));
  const size_t bpp = size_t(bytesPerPixel);

  GLuint name = 0;
  glGenTextures(1, &name);
  textureId = name;
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  const GLint internalFormat = bytesPerPixel == 4 ? GL_RGBA : GL_RGB8;
  const GLenum format = bytesPerPixel == 4 ? GL_RGBA : GL_RGB;

  // Power-of-two sizes upload the caller's pixels directly, with no copy.
  if (w == size_t(width) && h == size_t(height)) {
    glfw::build2DMipmaps(GL_TEXTURE_2D, internalFormat, int(w), int(h), format, GL_UNSIGNED_BYTE,
                         pixels);
    return;
  }

  // The image sits in the lower-left corner; its last column repeats to the
  // right edge and its last row to the top. An empty image has no row or
  // column to repeat and stays a transparent texel.
  std::vector<uint8_t> padded(bpp * w * h, 0);
  if (width > 0 && height > 0) {
    const auto* source = static_cast<const uint8_t*>(pixels);
    // Source rows are read at a stride of exactly bpp × width bytes, so the caller's rows must be
    // packed with no padding between them.
    const size_t sourceRow = bpp * size_t(width);
    const size_t row = bpp * w;
    for (size_t y = 0; y < h; ++y) {
      // Rows at or past height reuse the last source row. Example: a 3×3 RGB image pads to 4×4;
      // rows 0 to 2 are copied and row 3 repeats row 2, and in every row column 3 repeats column
      // 2's three bytes.
      const uint8_t* src = source + sourceRow * (y < size_t(height) ? y : size_t(height) - 1);
      uint8_t* dst = padded.data() + row * y;
      std::memcpy(dst, src, sourceRow);
      for (size_t x = size_t(width); x < w; ++x)
        std::memcpy(dst + bpp * x, src + sourceRow - bpp, bpp);
    }
  }
  // Padded sizes upload the filled buffer in place of the caller's pixels.
  glfw::build2DMipmaps(GL_TEXTURE_2D, internalFormat, int(w), int(h), format, GL_UNSIGNED_BYTE,
                       padded.data());
}

}  // namespace wux::video
