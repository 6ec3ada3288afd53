/*
 * Turns a RIFF/WAVE file into the mono sample buffer of a WavSound. loadWav reads the whole file
 * into memory in bounded steps and hands the bytes to decodeWav. decodeWav walks the chunk list to
 * find a PCM format chunk followed by a data chunk, checks the format, then copies or mixes the
 * frames. Each failure returns false with a short text in error and leaves out untouched, because
 * out is written only after every check has passed.
 */
#include "ovn/wav.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "wuxsys/wuxsys.h"

namespace ovn {
namespace {

// Little-endian readers; the caller must make sure that 2 or 4 bytes can be read at p.
uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

constexpr uint16_t FORMAT_PCM = 1;
constexpr uint16_t FORMAT_EXTENSIBLE = 0xFFFE;
constexpr uint32_t MIN_RATE = 1000;
constexpr uint32_t MAX_RATE = 384000;

bool fail(std::string& error, const char* text) {
  error = text;
  return false;
}

}  // namespace

bool decodeWav(const uint8_t* data, std::size_t size, WavSound& out, std::string& error) {
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
    return fail(error, "not a RIFF/WAVE file");

  bool haveFormat = false;
  uint16_t channels = 0, bits = 0, blockAlign = 0;
  uint32_t rate = 0;
  const uint8_t* samples = nullptr;
  std::size_t sampleBytes = 0;

  std::size_t at = 12;
  // The walk stops at the first data chunk, so a format chunk after it is never seen, while a
  // second fmt chunk before data overrides the first. Because each step is checked against left,
  // at never passes size and size - at cannot wrap.
  while (size - at >= 8 && samples == nullptr) {
    const uint8_t* chunk = data + at;
    std::size_t length = u32(chunk + 4);
    std::size_t left = size - at - 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      // The length must fit in the bytes after the chunk header, and at least 16 bytes cover every
      // field read below.
      if (length < 16 || length > left) return fail(error, "bad format chunk");
      const uint8_t* f = chunk + 8;
      uint16_t tag = u16(f);
      channels = u16(f + 2);
      rate = u32(f + 4);
      blockAlign = u16(f + 12);
      bits = u16(f + 14);
      // The extensible form carries the real format in its sub-format GUID.
      if (tag == FORMAT_EXTENSIBLE && length >= 40) tag = u16(f + 24);
      // For the extensible form the tag has been replaced by the first two bytes of its
      // sub-format; an extensible chunk shorter than 40 bytes keeps FORMAT_EXTENSIBLE and fails
      // here.
      if (tag != FORMAT_PCM) return fail(error, "not PCM");
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) return fail(error, "data before format chunk");
      // A truncated file keeps the samples it holds.
      samples = chunk + 8;
      sampleBytes = length < left ? length : left;
      break;
    }
    // Chunks are padded to even lengths; a last chunk may lack its pad byte.
    std::size_t step = length + (length & 1);
    // A chunk whose padded length overruns the buffer ends the walk quietly, and the checks below
    // then report what is missing.
    if (step > left) break;
    at += 8 + step;
  }

  if (!haveFormat) return fail(error, "no format chunk");
  if (channels != 1 && channels != 2) return fail(error, "not mono or stereo");
  if (bits != 8 && bits != 16) return fail(error, "not 8 or 16 bit");
  if (rate < MIN_RATE || rate > MAX_RATE) return fail(error, "unsupported sample rate");
  // Channels and bits are checked first, so blockAlign must be 1, 2 or 4 and the division below
  // never divides by zero.
  if (blockAlign != channels * bits / 8) return fail(error, "bad block alignment");
  if (samples == nullptr) return fail(error, "no data chunk");
  // A trailing partial frame is dropped: 10 data bytes of 16-bit stereo (blockAlign 4) give 2
  // frames.
  std::size_t frames = sampleBytes / blockAlign;
  if (frames == 0) return fail(error, "no samples");

  std::size_t bytesPerSample = bits / 8;
  out.bits = bits;
  out.rate = static_cast<int>(rate);
  // The output holds a single channel, so 2 frames of 16-bit stereo become 4 bytes.
  out.samples.resize(frames * bytesPerSample);
  if (channels == 1) {
    std::memcpy(out.samples.data(), samples, out.samples.size());
  } else if (bits == 8) {
    // 8-bit samples are unsigned, so a plain average works: 200 and 100 give 150.
    for (std::size_t i = 0; i < frames; ++i)
      out.samples[i] = static_cast<uint8_t>((samples[2 * i] + samples[2 * i + 1]) / 2);
  } else {
    for (std::size_t i = 0; i < frames; ++i) {
      // 16-bit samples are read as signed before averaging and written back little-endian; even
      // -32768 and -32768 average to -32768, which stays inside the int16 range.
      int left = static_cast<int16_t>(u16(samples + 4 * i));
      int right = static_cast<int16_t>(u16(samples + 4 * i + 2));
      auto mono = static_cast<uint16_t>(static_cast<int16_t>((left + right) / 2));
      out.samples[2 * i] = static_cast<uint8_t>(mono & 0xFF);
      out.samples[2 * i + 1] = static_cast<uint8_t>(mono >> 8);
    }
  }
  return true;
}

bool loadWav(const char* file, WavSound& out, std::string& error) {
  if (file == nullptr) return fail(error, "no file name");
  // The unique_ptr closes the file on every return path.
  std::unique_ptr<FILE, int (*)(FILE*)> in(WUXS_fopen(file, "rb"), &std::fclose);
  if (!in) {
    error = std::strerror(errno);
    return false;
  }
  // Read in steps rather than trusting a reported size, and stop at the
  // limit; the first step holds the size the file reports and one byte more
  // (to see its end), so that a short sound touches no more memory than it
  // needs: a fresh page costs more than its read.
  std::vector<uint8_t> bytes;
  std::size_t got = 0;
  std::size_t step = 65536;
  // If seeking fails, reading starts with a full 65536-byte step. If the file reports 1000 bytes,
  // the first buffer is 1001 bytes and the first fread returns 1000. The buffer is not full, so
  // the next fread returns 0 and the loop ends after a single allocation.
  if (std::fseek(in.get(), 0, SEEK_END) == 0) {
    const long reported = std::ftell(in.get());
    if (reported >= 0 && std::size_t(reported) < step) step = std::size_t(reported) + 1;
    if (std::fseek(in.get(), 0, SEEK_SET) != 0) return fail(error, "read error");
  }
  for (;;) {
    // The buffer grows only when it is full and only while it is not over the limit. A file of
    // exactly MAX_WAV_FILE_SIZE bytes grows once more, reads nothing and passes the final check.
    if (bytes.size() == got) {
      if (bytes.size() > MAX_WAV_FILE_SIZE) return fail(error, "file too large");
      bytes.resize(bytes.size() + step);
      step = 65536;
    }
    std::size_t n = std::fread(bytes.data() + got, 1, bytes.size() - got, in.get());
    got += n;
    // A zero read means either end of file or an error; ferror below tells the two apart.
    if (n == 0) break;
  }
  if (std::ferror(in.get())) return fail(error, "read error");
  if (got > MAX_WAV_FILE_SIZE) return fail(error, "file too large");
  return decodeWav(bytes.data(), got, out, error);
}

}  // namespace ovn
