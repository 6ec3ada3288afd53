#include "wux/file/png.h"

#include <climits>

#include "wuxpng/wuxpng.h"

namespace wux::file {

// Builds a Png by decoding the bytes with PNG_read and keeps only 3- or 4-byte pixels. The pixel
// buffer stays the wrapper's until the destructor gives it back with PNG_release.
Png::Png(std::span<const uint8_t> data) {
  PNG_Image image{};
  // PNG_read takes an int length, so a larger input is turned away before the call.
  if (data.size() > static_cast<size_t>(INT_MAX) ||
      PNG_read(data.data(), static_cast<int>(data.size()), &image) == nullptr)
    throw PngError("invalid PNG file!");
  switch (image.bytesPerPixel) {
    case 3: colorTypeValue = ColorType::RGB; break;
    case 4: colorTypeValue = ColorType::RGBA; break;
    // The constructor throws here, so no destructor runs; the buffer is released before the throw.
    default: PNG_release(image.pixels); throw PngError("unsupported pixel format!");
  }
  imageWidth = image.width;
  imageHeight = image.height;
  pixelData = {static_cast<uint8_t*>(image.pixels),
               size_t{image.width} * image.height * image.bytesPerPixel};
}

Png::~Png() {
  if (!pixelData.empty()) PNG_release(pixelData.data());
}

}  // namespace wux::file
