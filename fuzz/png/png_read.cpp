// Feeds arbitrary bytes to the PNG wrapper: it must return null or a buffer
// of exactly width × height × bytesPerPixel bytes within its limits.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "wuxpng/wuxpng.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x7FFFFFFF) return 0;
  PNG_Image image;
  std::memset(&image, 0xCD, sizeof image);
  PNG_Image* result = PNG_read(data, static_cast<int>(size), &image);
  if (result == nullptr) {
    if (image.pixels != nullptr || image.width != 0) std::abort();
    return 0;
  }
  if (image.width == 0 || image.height == 0 || image.width > PNG_MAX_SIDE ||
      image.height > PNG_MAX_SIDE || image.bytesPerPixel < 1 || image.bytesPerPixel > 4)
    std::abort();
  size_t bytes = size_t{image.width} * image.height * image.bytesPerPixel;
  if (bytes > PNG_MAX_BYTES) std::abort();
  // Touch the first and last byte so the sanitizer sees the whole extent.
  volatile uint8_t sink = static_cast<uint8_t*>(image.pixels)[0];
  sink = static_cast<uint8_t*>(image.pixels)[bytes - 1];
  (void)sink;
  PNG_release(image.pixels);
  return 0;
}
