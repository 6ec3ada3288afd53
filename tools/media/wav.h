// Writing PCM WAV files in memory, for the data generator and the tests:
// the RIFF header around samples the caller has already quantised, so each
// caller keeps its own rounding. Header-only, no dependency.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qelmedia {

inline void putLittle16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void putLittle32(std::vector<uint8_t>& out, uint32_t v) {
  putLittle16(out, v & 0xFFFF);
  putLittle16(out, v >> 16);
}

// pcm: interleaved frames of `channels` samples of `bits` bits (8 unsigned,
// 16 signed little-endian).
inline std::vector<uint8_t> encodeWav(int channels, int bits, int rate,
                                      std::span<const uint8_t> pcm) {
  auto tag = [](std::vector<uint8_t>& out, const char* t) { out.insert(out.end(), t, t + 4); };
  std::vector<uint8_t> out;
  out.reserve(44 + pcm.size());
  tag(out, "RIFF");
  putLittle32(out, static_cast<uint32_t>(36 + pcm.size()));
  tag(out, "WAVE");
  tag(out, "fmt ");
  putLittle32(out, 16);
  putLittle16(out, 1);  // PCM
  putLittle16(out, static_cast<uint32_t>(channels));
  putLittle32(out, static_cast<uint32_t>(rate));
  putLittle32(out, static_cast<uint32_t>(rate * channels * bits / 8));
  putLittle16(out, static_cast<uint32_t>(channels * bits / 8));
  putLittle16(out, static_cast<uint32_t>(bits));
  tag(out, "data");
  putLittle32(out, static_cast<uint32_t>(pcm.size()));
  out.insert(out.end(), pcm.begin(), pcm.end());
  return out;
}

}  // namespace qelmedia
