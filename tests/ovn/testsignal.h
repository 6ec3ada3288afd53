// Test sounds made on the spot: WAV files of a sine tone in any of the PCM
// layouts the audio layer reads, and Ogg Vorbis tracks encoded with
// libvorbisenc. Nothing is downloaded; tests and benchmarks write what they
// play into their own folder.
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/media/ogg.h"
#include "tools/media/wav.h"

namespace testsignal {

// For tests that build broken files by hand.
inline void put16(std::vector<uint8_t>& out, uint32_t v) { qelmedia::putLittle16(out, v); }
inline void put32(std::vector<uint8_t>& out, uint32_t v) { qelmedia::putLittle32(out, v); }
inline void putTag(std::vector<uint8_t>& out, const char* tag) {
  out.insert(out.end(), tag, tag + 4);
}

// A sine tone at `hertz`; channel c is scaled by gains[c] (1.0 full scale).
inline std::vector<uint8_t> toneWav(int channels, int bits, int rate, int frames,
                                    double hertz = 440.0, std::vector<double> gains = {}) {
  gains.resize(static_cast<std::size_t>(channels), 0.8);
  std::vector<uint8_t> samples;
  for (int i = 0; i < frames; ++i) {
    double s = std::sin(2.0 * M_PI * hertz * i / rate);
    for (int c = 0; c < channels; ++c) {
      double v = s * gains[static_cast<std::size_t>(c)];
      if (bits == 8)
        samples.push_back(static_cast<uint8_t>(std::lround(128.0 + 127.0 * v)));
      else
        put16(samples, static_cast<uint16_t>(static_cast<int16_t>(std::lround(32767.0 * v))));
    }
  }
  return qelmedia::encodeWav(channels, bits, rate, samples);
}

// Tests run in parallel processes that share these files: each file appears
// whole, under its name, or not at all.
inline void writeFile(const std::string& name, const void* data, std::size_t size) {
  std::string temporary = name + ".part" + std::to_string(::getpid());
  FILE* f = std::fopen(temporary.c_str(), "wb");
  if (f == nullptr) throw std::runtime_error(temporary + ": cannot write");
  bool written = std::fwrite(data, 1, size, f) == size;
  if (std::fclose(f) != 0 || !written || std::rename(temporary.c_str(), name.c_str()) != 0)
    throw std::runtime_error(name + ": cannot write");
}
inline void writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  writeFile(name, bytes.data(), bytes.size());
}

// Encodes `seconds` of a tone (stereo channels a fifth apart) as Ogg Vorbis.
inline void writeToneOgg(const std::string& name, double seconds, int rate = 44100,
                         int channels = 2) {
  const long total = std::lround(seconds * rate);
  std::vector<std::vector<float>> samples(static_cast<size_t>(channels));
  for (int c = 0; c < channels; ++c) {
    samples[size_t(c)].resize(static_cast<size_t>(total));
    for (long i = 0; i < total; ++i)
      samples[size_t(c)][size_t(i)] =
          0.5f * static_cast<float>(std::sin(2.0 * M_PI * (440.0 + 220.0 * c) * i / rate));
  }
  qelmedia::OggSpec spec;
  spec.rate = rate;
  spec.quality = 0.1f;
  spec.serial = 1;
  const std::vector<uint8_t> file = qelmedia::encodeOgg(spec, samples);
  writeFile(name, file);
}

// A folder of its own under the test's build folder.
inline std::string scratchFolder(const std::string& base, const std::string& name) {
  std::filesystem::path folder = std::filesystem::path(base) / name;
  std::filesystem::create_directories(folder);
  return folder.string();
}

}  // namespace testsignal
