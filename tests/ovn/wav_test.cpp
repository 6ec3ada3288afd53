/*
 * Checks the WAV reader against files built byte by byte. build lays out a RIFF file from a Layout
 * whose defaults give a valid 22050 Hz mono 16-bit file of 64 sample bytes, and each case changes
 * only the fields it names. Accepted files must come back as mono at the source bit depth, with
 * stereo averaged into one channel. Refused files must fail with a non-empty error. Loading from
 * disk is checked for its error text, for a size limit on endless input, and for whole reads at
 * sizes around the 64 KiB step.
 */
#include "ovn/wav.h"
#include "tests/ovn/testsignal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using testsignal::put16;
using testsignal::put32;
using testsignal::putTag;
using Bytes = std::vector<uint8_t>;

// A WAV file from its parts, so each case spells out what differs.
struct Layout {
  uint16_t tag = 1;
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t bits = 16;
  int blockAlign = -1;  // -1: the right value
  // This is written as the format chunk's length. A value below 16 also cuts the body, while one
  // above leaves the body at 16 bytes, so the declared length and the bytes can disagree.
  uint32_t fmtLength = 16;
  Bytes samples = Bytes(64, 0x10);
  int dataLength = -1;  // -1: the bytes given
  bool dataFirst = false;
  // Inserts a 3-byte LIST chunk between format and data, so that chunk needs a pad byte.
  bool oddChunkBeforeData = false;
};

Bytes build(const Layout& l) {
  Bytes fmt;
  put16(fmt, l.tag);
  put16(fmt, l.channels);
  put32(fmt, l.rate);
  // Byte rate, e.g. 22050 * 2 * 16 / 8 = 88200 for 16-bit stereo. It is computed from the other
  // fields even when blockAlign is forced.
  put32(fmt, l.rate * l.channels * l.bits / 8);
  put16(fmt, l.blockAlign >= 0 ? static_cast<uint32_t>(l.blockAlign) : l.channels * l.bits / 8u);
  put16(fmt, l.bits);
  fmt.resize(l.fmtLength < fmt.size() ? l.fmtLength : fmt.size(), 0);
  Bytes chunks;
  // The pad byte follows the body's real size, not the declared length, so a lying length never
  // shifts the chunks after it.
  auto putChunk = [&](const char* tag, const Bytes& body, uint32_t length) {
    putTag(chunks, tag);
    put32(chunks, length);
    chunks.insert(chunks.end(), body.begin(), body.end());
    if (body.size() % 2) chunks.push_back(0);
  };
  auto putData = [&] {
    putChunk("data", l.samples,
             l.dataLength >= 0 ? static_cast<uint32_t>(l.dataLength)
                               : static_cast<uint32_t>(l.samples.size()));
  };
  if (l.dataFirst) putData();
  putChunk("fmt ", fmt, l.fmtLength);
  if (l.oddChunkBeforeData) putChunk("LIST", Bytes{'a', 'b', 'c'}, 3);
  if (!l.dataFirst) putData();
  Bytes out;
  putTag(out, "RIFF");
  // The RIFF length counts the WAVE tag plus every chunk: for the defaults that is 4 + (8 + 16) +
  // (8 + 64) = 100, in a 108-byte file.
  put32(out, static_cast<uint32_t>(4 + chunks.size()));
  putTag(out, "WAVE");
  out.insert(out.end(), chunks.begin(), chunks.end());
  return out;
}

bool decode(const Bytes& file, ovn::WavSound& out, std::string& error) {
  return ovn::decodeWav(file.data(), file.size(), out, error);
}

struct Accepted {
  const char* name;
  Layout layout;
  int bits;
  // Expected decoded size, e.g. 64 bytes of 16-bit stereo are 16 frames, leaving 32 bytes once
  // mixed to mono.
  std::size_t monoBytes;
};

TEST(WavReader, AcceptsPcmLayoutsAndMixesStereoToMono) {
  Layout stereo16{.channels = 2, .samples = Bytes(64, 0x10)};
  Layout stereo8{.channels = 2, .bits = 8};
  Layout truncated{.samples = Bytes(40, 0x10), .dataLength = 4000};
  Layout padded{.oddChunkBeforeData = true};
  const Accepted cases[] = {
      {"mono 16", Layout{}, 16, 64},
      {"mono 8", Layout{.bits = 8}, 8, 64},
      {"stereo 16", stereo16, 16, 32},
      {"stereo 8", stereo8, 8, 32},
      {"data cut short keeps what is there", truncated, 16, 40},
      {"odd chunk is padded", padded, 16, 64},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.name);
    ovn::WavSound sound;
    std::string error;
    ASSERT_TRUE(decode(build(c.layout), sound, error)) << error;
    EXPECT_EQ(sound.bits, c.bits);
    EXPECT_EQ(sound.rate, 22050);
    EXPECT_EQ(sound.samples.size(), c.monoBytes);
  }
}

TEST(WavReader, ExtensiblePcmIsPcm) {
  Layout l{.tag = 0xFFFE, .fmtLength = 40};
  Bytes file = build(l);
  // The sub-format GUID starts 24 bytes into the format body: PCM is 1.
  std::size_t body = 12 + 8;
  // build wrote only 16 body bytes under a declared length of 40, so 24 zero bytes go in after
  // them to make the chunk whole.
  file.insert(file.begin() + static_cast<long>(body + 16), 24, 0);
  file[body + 24] = 1;
  // The RIFF length is stale after the insertion; zeroed, the file must still decode, so the
  // reader must not go by that field.
  std::memcpy(&file[4], "\0\0\0\0", 4);
  ovn::WavSound sound;
  std::string error;
  EXPECT_TRUE(decode(file, sound, error)) << error;
  file[body + 24] = 3;  // float
  EXPECT_FALSE(decode(file, sound, error));
}

TEST(WavReader, StereoMixdownAveragesChannels) {
  struct Case {
    const char* name;
    int bits;
    std::vector<double> gains;
    double expectedPeak;  // of the mono result, full scale 1
  } cases[] = {
      {"16 bit in phase", 16, {0.8, 0.8}, 0.8},
      {"16 bit opposite cancels", 16, {0.8, -0.8}, 0.0},
      {"16 bit one side halves", 16, {0.8, 0.0}, 0.4},
      {"8 bit in phase", 8, {0.8, 0.8}, 0.8},
      {"8 bit opposite cancels", 8, {0.8, -0.8}, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 800 frames of a 100 Hz tone at 8000 Hz are ten whole cycles of 80 samples. Sample 20 of each
    // cycle lands on the crest, so the true peak is sampled.
    Bytes file = testsignal::toneWav(2, c.bits, 8000, 800, 100.0, c.gains);
    ovn::WavSound sound;
    std::string error;
    ASSERT_TRUE(decode(file, sound, error)) << error;
    double peak = 0;
    for (std::size_t i = 0; i < 800; ++i) {
      // Undoes each format's scale: 8-bit is unsigned around 128, 16-bit is signed little-endian.
      // One side at 0.8 then reads back as (0.8 + 0) / 2 = 0.4.
      double v = c.bits == 8
                     ? (sound.samples[i] - 128.0) / 127.0
                     : static_cast<int16_t>(sound.samples[2 * i] | sound.samples[2 * i + 1] << 8) /
                           32767.0;
      peak = std::max(peak, std::abs(v));
    }
    EXPECT_NEAR(peak, c.expectedPeak, 0.02);
  }
}

struct Refused {
  const char* name;
  Bytes file;
};

TEST(WavReader, RefusesWhatItCannotPlay) {
  Bytes good = build(Layout{});
  Bytes notRiff = good;
  notRiff[0] = 'X';
  Bytes notWave = good;
  notWave[8] = 'X';
  Bytes hugeFmt = good;
  put32(hugeFmt, 0);  // ensure at least one byte follows
  hugeFmt[16] = 0xFF, hugeFmt[17] = 0xFF, hugeFmt[18] = 0xFF, hugeFmt[19] = 0xFF;
  Bytes hugeData = good;
  // The RIFF header and format chunk end at byte 36 (12 + 24). The data chunk starts there, so its
  // length sits at bytes 40 to 43.
  Bytes oddAtEnd(good.begin(), good.begin() + 36);
  putTag(oddAtEnd, "LIST");
  put32(oddAtEnd, 3);
  oddAtEnd.insert(oddAtEnd.end(), {'a', 'b', 'c'});
  // The data length is 0xFFFFFFFF: the reader takes only what the file holds.
  const Refused cases[] = {
      {"empty", {}},
      {"short header", Bytes(good.begin(), good.begin() + 11)},
      {"not RIFF", notRiff},
      {"not WAVE", notWave},
      {"format chunk longer than file", hugeFmt},
      {"format chunk too short", build(Layout{.fmtLength = 14})},
      {"float samples", build(Layout{.tag = 3})},
      {"three channels", build(Layout{.channels = 3, .samples = Bytes(60, 0)})},
      {"no channels", build(Layout{.channels = 0})},
      {"24 bit", build(Layout{.bits = 24, .samples = Bytes(60, 0)})},
      {"rate 0", build(Layout{.rate = 0})},
      {"rate absurd", build(Layout{.rate = 4000000})},
      {"block alignment lies", build(Layout{.blockAlign = 7})},
      {"data before format", build(Layout{.dataFirst = true})},
      {"no samples", build(Layout{.samples = {}})},
      {"less than one frame", build(Layout{.channels = 2, .samples = Bytes(3, 0)})},
      {"no data chunk", Bytes(good.begin(), good.begin() + 36)},
      {"odd last chunk without its pad byte", oddAtEnd},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.name);
    ovn::WavSound sound;
    std::string error;
    EXPECT_FALSE(ovn::decodeWav(c.file.data(), c.file.size(), sound, error));
    EXPECT_FALSE(error.empty());
  }
  // These are four bytes past the 64 samples. With the length forced high, the data runs to the
  // file's end: 68 bytes, an even count of whole 16-bit frames.
  put32(hugeData, 0);
  hugeData[40] = 0xFF, hugeData[41] = 0xFF, hugeData[42] = 0xFF, hugeData[43] = 0xFF;
  ovn::WavSound sound;
  std::string error;
  EXPECT_TRUE(decode(hugeData, sound, error)) << error;
  EXPECT_EQ(sound.samples.size(), 68u);
}

TEST(WavReader, LoadNamesTheReason) {
  ovn::WavSound sound;
  std::string error;
  EXPECT_FALSE(ovn::loadWav((std::string(QEL_TEST_BINARY_DIR) + "/no-such-file.wav").c_str(), sound, error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
  // An endless file stops at the size limit instead of filling memory.
  EXPECT_FALSE(ovn::loadWav("/dev/zero", sound, error));
  EXPECT_EQ(error, "file too large");
}

// A file is read whole whatever its size beside the reader's steps: the
// first step holds what the file reports, the next ones 64 KiB each.
TEST(WavReader, LoadReadsFilesOfEverySizeWhole) {
  const std::string path = std::string(QEL_TEST_BINARY_DIR) + "/sized.wav";
  // 12 bytes of RIFF header, 24 of format chunk and 8 of data chunk header.
  const std::size_t HEADER = 44;
  // The sizes put the file just under, at and just over 64 KiB, plus a small one and one several
  // steps long. All are even, so no pad byte is added.
  for (const std::size_t samples : {std::size_t(2), std::size_t(6614), 65536 - HEADER,
                                    65536 - HEADER + 2, 65536 - HEADER - 2, std::size_t(200000)}) {
    SCOPED_TRACE(samples);
    Bytes bytes(samples);
    // Position-dependent bytes, so a step read twice, skipped or out of order changes what is
    // compared at the end.
    for (std::size_t i = 0; i < samples; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 256);
    const Bytes file = build(Layout{.samples = bytes});
    ASSERT_EQ(file.size(), HEADER + samples);
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), out), file.size());
    std::fclose(out);
    ovn::WavSound sound;
    std::string error;
    ASSERT_TRUE(ovn::loadWav(path.c_str(), sound, error)) << error;
    // Mono 16-bit data comes back unchanged, so the decoded samples must equal the bytes written.
    EXPECT_EQ(sound.samples, bytes);
  }
  std::remove(path.c_str());
}

}  // namespace
