// wux.file.png: decodes a PNG held in memory through the wuxpng wrapper into
// 8-bit RGB or RGBA pixels, rows bottom-up. The decoded buffer belongs to the
// wrapper and is released by the destructor. Input is untrusted: anything but
// a sound colour PNG raises PngError ("invalid PNG file!" or "unsupported
// pixel format!"); nothing else is thrown and nothing is cached.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace wux::file {

class PngError : public std::runtime_error {
 public:
  explicit PngError(const std::string& message) : std::runtime_error(message) {}
};

class Png {
 public:
  enum class ColorType : int32_t { RGB = 0, RGBA = 1 };

  explicit Png(std::span<const uint8_t> data);
  virtual ~Png();

  Png(const Png&) = delete;
  Png& operator=(const Png&) = delete;

  virtual uint32_t width() const { return imageWidth; }
  virtual uint32_t height() const { return imageHeight; }
  // width × height × bytesPerPixel() bytes, last image row first.
  virtual std::span<const uint8_t> pixels() const { return pixelData; }
  virtual ColorType colorType() const { return colorTypeValue; }

  int bytesPerPixel() const { return colorTypeValue == ColorType::RGBA ? 4 : 3; }

 private:
  ColorType colorTypeValue = ColorType::RGB;
  std::span<uint8_t> pixelData;
  uint32_t imageWidth = 0;
  uint32_t imageHeight = 0;
};

}  // namespace wux::file
