// The WAV reader behind OVN_loadSound: RIFF/WAVE files of 8 or 16 bit PCM,
// mono or stereo; stereo is mixed down to mono so the sound can be positioned.
// Files are untrusted: every chunk length is checked against the bytes held,
// and a bad file gives an error text, never an exception or a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ovn {

struct WavSound {
  int bits = 0;                  // 8 (unsigned samples) or 16 (signed, little-endian)
  int rate = 0;                  // frames per second
  std::vector<uint8_t> samples;  // mono frames
};

// Largest sound file read; a sound effect is far smaller.
constexpr std::size_t MAX_WAV_FILE_SIZE = 64u << 20;

// Decodes a whole file held in memory. On failure returns false and sets error.
bool decodeWav(const uint8_t* data, std::size_t size, WavSound& out, std::string& error);

// Reads and decodes a file; the error names the reason, not the file.
bool loadWav(const char* file, WavSound& out, std::string& error);

}  // namespace ovn
