// Test sounds made on the spot: WAV files of a sine tone in any of the PCM
// layouts the audio layer reads, and Ogg Vorbis tracks encoded with
// libvorbisenc. Nothing is downloaded; tests and benchmarks write what they
// play into their own folder.
#pragma once

#include <unistd.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsignal {

inline void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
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
  std::vector<uint8_t> out;
  putTag(out, "RIFF");
  put32(out, static_cast<uint32_t>(36 + samples.size()));
  putTag(out, "WAVE");
  putTag(out, "fmt ");
  put32(out, 16);
  put16(out, 1);
  put16(out, static_cast<uint32_t>(channels));
  put32(out, static_cast<uint32_t>(rate));
  put32(out, static_cast<uint32_t>(rate * channels * bits / 8));
  put16(out, static_cast<uint32_t>(channels * bits / 8));
  put16(out, static_cast<uint32_t>(bits));
  putTag(out, "data");
  put32(out, static_cast<uint32_t>(samples.size()));
  out.insert(out.end(), samples.begin(), samples.end());
  return out;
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
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, channels, rate, 0.1f) != 0)
    throw std::runtime_error("vorbisenc init");
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1);

  std::vector<uint8_t> file;
  auto flushPages = [&](bool force) {
    ogg_page page;
    while (force ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
      file.insert(file.end(), page.header, page.header + page.header_len);
      file.insert(file.end(), page.body, page.body + page.body_len);
    }
  };
  ogg_packet header, commentPacket, codebook;
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebook);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentPacket);
  ogg_stream_packetin(&stream, &codebook);
  flushPages(true);

  const long total = std::lround(seconds * rate);
  long done = 0;
  while (true) {
    long n = total - done < 4096 ? total - done : 4096;
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
      for (long i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
          buffer[c][i] = 0.5f * static_cast<float>(
                                    std::sin(2.0 * M_PI * (440.0 + 220.0 * c) * (done + i) / rate));
      vorbis_analysis_wrote(&dsp, static_cast<int>(n));
      done += n;
    } else {
      vorbis_analysis_wrote(&dsp, 0);
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        flushPages(false);
      }
    }
    if (n == 0) break;
  }
  flushPages(true);
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  writeFile(name, file);
}

// A folder of its own under the test's build folder.
inline std::string scratchFolder(const std::string& base, const std::string& name) {
  std::filesystem::path folder = std::filesystem::path(base) / name;
  std::filesystem::create_directories(folder);
  return folder.string();
}

}  // namespace testsignal
