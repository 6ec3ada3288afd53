// wux.video.texture: one OpenGL 2-D texture with mipmaps, owning its GL name.
// Any size is accepted: sizes that are not powers of two are padded up by
// replicating the last column and row, and coord_r/coord_t tell the fraction
// the real pixels cover. File textures are decoded from PNG (wux.file.png) and
// shared through the resource cache; a decoding failure becomes an exception
// naming the file. Needs a current OpenGL context; never called per frame.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "wux/video/color.h"

namespace wux::file {
struct Path;
}

namespace wux::video {

class Texture {
 public:
  // Decodes a PNG file. Throws path + ": couldn't read texture: " + reason
  // for a broken file; a missing file raises the path layer's own error.
  explicit Texture(const wux::file::Path& path);
  // width × height RGBA pixels, row 0 at texture coordinate t = 0.
  Texture(std::span<const Color> pixels, int width, int height);
  // Raw rows of bytesPerPixel (3 RGB or 4 RGBA) bytes per pixel, bottom-up.
  Texture(const void* pixels, int width, int height, int bytesPerPixel);
  virtual ~Texture();

  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  // The texture of a file, loaded once per path text and kept in the cache.
  static std::shared_ptr<Texture> Cached(const wux::file::Path& path);

  virtual int width() const { return textureWidth; }
  virtual int height() const { return textureHeight; }
  // Binds the texture and switches both wrap modes to repeat.
  virtual void repeat();
  virtual uint32_t id() const { return textureId; }
  // Cache cost: width × height × 4 whatever the format and padding.
  virtual uint32_t size() const;
  virtual float coord_r() const;
  virtual float coord_t() const;

  // Smallest power of two ≥ n; 1 for n ≤ 1.
  static uint32_t nextPowerOf2(uint32_t n);

 protected:
  void create(int width, int height, const void* pixels, int bytesPerPixel);

  int32_t textureWidth = 0;
  int32_t textureHeight = 0;
  uint32_t textureId = 0;
};

}  // namespace wux::video
