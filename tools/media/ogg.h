// Encoding Ogg Vorbis files in memory with libvorbisenc, for the data
// generator and the tests: planar float samples in [-1, 1] at a variable bit
// rate. Header-only; the caller links libvorbisenc, libvorbis and libogg.
// Throws std::runtime_error when the encoder refuses its settings.
#pragma once

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace qelmedia {

struct OggSpec {
  int rate = 44100;
  float quality = 0.1f;  // libvorbisenc's -0.1..1
  int serial = 1;        // the stream's serial number
  std::string title;     // a TITLE comment when not empty
};

// channels: one vector of samples per channel, all of one length.
inline std::vector<uint8_t> encodeOgg(const OggSpec& spec,
                                      const std::vector<std::vector<float>>& channels) {
  if (channels.empty()) throw std::runtime_error("encodeOgg: no channel");
  const long total = static_cast<long>(channels[0].size());
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, static_cast<long>(channels.size()), spec.rate, spec.quality) !=
      0) {
    vorbis_info_clear(&info);
    throw std::runtime_error("encodeOgg: the vorbis encoder refused its settings");
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  if (!spec.title.empty()) vorbis_comment_add_tag(&comment, "TITLE", spec.title.c_str());
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, spec.serial);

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

  constexpr long CHUNK = 4096;
  long done = 0;
  while (true) {
    const long n = std::min(CHUNK, total - done);
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
      for (size_t c = 0; c < channels.size(); ++c)
        std::copy_n(channels[c].begin() + done, n, buffer[c]);
      vorbis_analysis_wrote(&dsp, static_cast<int>(n));
      done += n;
    } else {
      vorbis_analysis_wrote(&dsp, 0);  // the end of the stream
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
    if (n <= 0) break;
  }
  flushPages(true);
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return file;
}

}  // namespace qelmedia
