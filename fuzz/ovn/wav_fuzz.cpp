// Sound effect files are untrusted: any bytes must decode or be refused.
#include "ovn/wav.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ovn::WavSound sound;
  std::string error;
  if (ovn::decodeWav(data, size, sound, error)) {
    // What decodes is whole mono frames at a rate the device can take.
    std::size_t bytesPerFrame = static_cast<std::size_t>(sound.bits / 8);
    if (sound.samples.empty() || sound.samples.size() % bytesPerFrame != 0 || sound.rate <= 0)
      std::abort();
  } else if (error.empty()) {
    std::abort();
  }
  return 0;
}
