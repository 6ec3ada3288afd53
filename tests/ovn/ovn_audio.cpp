// The audio layer on OpenAL Soft: the null backend for effects and music, the
// wave-file backend (in a fresh process) to hear what actually came out.
#include "ovn/ovn.h"
#include "tests/ovn/testsignal.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Without a sound card the tests run on the null backend; the runner may
// choose another one through the same variable.
const bool NULL_BACKEND = [] { return setenv("ALSOFT_DRIVERS", "null", 0) == 0; }();

std::string folder() {
  static const std::string f = testsignal::scratchFolder(QEL_TEST_BINARY_DIR, "ovn_audio");
  return f;
}

std::string toneFile(const char* name, int channels, int bits, double seconds) {
  std::string file = folder() + "/" + name;
  testsignal::writeFile(
      file, testsignal::toneWav(channels, bits, 22050, static_cast<int>(seconds * 22050)));
  return file;
}

class Effects : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NULL_BACKEND);
    ASSERT_EQ(OVN_initialize(), 1) << "OpenAL Soft opened no device";
    tone = OVN_loadSound(toneFile("long.wav", 1, 16, 3.0).c_str());
    other = OVN_loadSound(toneFile("other.wav", 2, 8, 3.0).c_str());
    ASSERT_NE(tone, nullptr);
    ASSERT_NE(other, nullptr);
  }
  void TearDown() override {
    OVN_freeSound(tone);
    OVN_freeSound(other);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    OVN_quit();
  }
  OVN_Sound* tone = nullptr;
  OVN_Sound* other = nullptr;
  float at[3] = {1.0f, 2.0f, 0.0f};
};

TEST_F(Effects, ThirtyTwoOverlapAndTheOldestGivesWay) {
  int32_t states[33] = {};
  for (int i = 0; i < 32; ++i) {
    float p[3] = {static_cast<float>(i), 0.0f, 0.0f};
    OVN_playSound(i % 2 ? other : tone, p, &states[i]);
  }
  for (int i = 0; i < 32; ++i) {
    EXPECT_TRUE(OVN_isSoundPlaying(&states[i])) << i;
    for (int j = 0; j < i; ++j) EXPECT_NE(states[i], states[j]);
  }
  // A 33rd playback takes the oldest source; its old state goes stale and
  // must not stop the newcomer.
  OVN_playSound(tone, at, &states[32]);
  EXPECT_TRUE(OVN_isSoundPlaying(&states[32]));
  EXPECT_FALSE(OVN_isSoundPlaying(&states[0]));
  int32_t stale = states[0];
  OVN_stopSound(&stale);
  EXPECT_EQ(stale, 0);
  EXPECT_TRUE(OVN_isSoundPlaying(&states[32]));

  for (int i = 1; i <= 32; ++i) OVN_stopSound(&states[i]);
  for (int i = 1; i <= 32; ++i) {
    EXPECT_EQ(states[i], 0);
    EXPECT_FALSE(OVN_isSoundPlaying(&states[i]));
  }
}

TEST_F(Effects, FreeingAPlayingBufferStopsOnlyItsPlaybacks) {
  OVN_Sound* doomed = OVN_loadSound(toneFile("doomed.wav", 1, 8, 3.0).c_str());
  ASSERT_NE(doomed, nullptr);
  int32_t a = 0, b = 0, keep = 0;
  OVN_playSound(doomed, at, &a);
  OVN_playSound(doomed, at, &b);
  OVN_playSound(other, at, &keep);
  ASSERT_TRUE(OVN_isSoundPlaying(&a) && OVN_isSoundPlaying(&b) && OVN_isSoundPlaying(&keep));
  alGetError();
  OVN_freeSound(doomed);
  EXPECT_EQ(alGetError(), AL_NO_ERROR) << "the buffer was deleted while attached";
  EXPECT_FALSE(OVN_isSoundPlaying(&a));
  EXPECT_FALSE(OVN_isSoundPlaying(&b));
  EXPECT_TRUE(OVN_isSoundPlaying(&keep));
  // The freed playbacks' sources are reused; their states stay stale.
  int32_t fresh[2] = {};
  OVN_playSound(tone, at, &fresh[0]);
  OVN_playSound(tone, at, &fresh[1]);
  OVN_stopSound(&a);
  OVN_stopSound(&b);
  EXPECT_TRUE(OVN_isSoundPlaying(&fresh[0]));
  EXPECT_TRUE(OVN_isSoundPlaying(&fresh[1]));
}

// Playing, stopping and moving the listener make no OpenAL call on the
// caller's thread (such a call can wait for the mixer): this thread is given
// a context of its own, which sees none of them, while the device's context
// gets them from the layer's thread.
TEST_F(Effects, PlayingAndTheListenerLeaveTheCallersThreadAlone) {
  auto setThreadContext = reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(
      alcGetProcAddress(nullptr, "alcSetThreadContext"));
  ASSERT_NE(setThreadContext, nullptr) << "OpenAL Soft without ALC_EXT_thread_local_context";
  ALCcontext* own = alcCreateContext(alcGetContextsDevice(alcGetCurrentContext()), nullptr);
  ASSERT_NE(own, nullptr);
  ASSERT_TRUE(setThreadContext(own));
  const float place[3] = {5.0f, 6.0f, 7.0f};
  const float frontAndUp[6] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
  int32_t state = 0;
  OVN_setListenerPosition(place);
  OVN_setListenerOrientation(frontAndUp);
  OVN_playSound(tone, at, &state);
  EXPECT_TRUE(OVN_isSoundPlaying(&state));
  OVN_stopSound(&state);
  OVN_setVolume(OVN_CHANNEL_EFFECTS, 0.5f);
  float seen[3] = {-1.0f, -1.0f, -1.0f};
  alGetListenerfv(AL_POSITION, seen);
  EXPECT_EQ(seen[0], 0.0f);
  EXPECT_EQ(seen[1], 0.0f);
  EXPECT_EQ(seen[2], 0.0f);
  setThreadContext(nullptr);
  alcDestroyContext(own);
  // The device's own context, from the layer's thread (bounded wait).
  for (int i = 0; i < 400 && seen[0] != 5.0f; ++i) {
    alGetListenerfv(AL_POSITION, seen);
    if (seen[0] != 5.0f) OVN_delay(5);
  }
  EXPECT_EQ(seen[0], 5.0f);
  EXPECT_EQ(seen[1], 6.0f);
  EXPECT_EQ(seen[2], 7.0f);
}

TEST_F(Effects, HarmlessInputsChangeNothing) {
  int32_t state = 12345;
  OVN_playSound(nullptr, at, &state);
  EXPECT_EQ(state, 0) << "a failed play leaves no state to misuse";
  float nan[3] = {NAN, 0.0f, 0.0f};
  state = 1;
  OVN_playSound(tone, nan, &state);
  EXPECT_EQ(state, 0);
  OVN_playSound(tone, nullptr, &state);
  EXPECT_EQ(state, 0);
  OVN_playSound(tone, at, nullptr);  // plays, records nothing
  int32_t forged[] = {0, -1, 0x7FFFFFFF, 0x100 | 200, 0x1};
  for (int32_t& f : forged) {
    OVN_stopSound(&f);
    EXPECT_EQ(f, 0);
  }
  OVN_stopSound(nullptr);
  EXPECT_FALSE(OVN_isSoundPlaying(nullptr));
  OVN_freeSound(nullptr);
  OVN_setListenerPosition(nullptr);
  OVN_setListenerOrientation(nan);
  OVN_setMinDistance(-1.0f);
  OVN_setVolume(7, 0.5f);
  OVN_setVolume(OVN_CHANNEL_EFFECTS, NAN);
  OVN_setVolume(OVN_CHANNEL_MUSIC, 1e30f);
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
  EXPECT_EQ(OVN_loadSound(nullptr), nullptr);
  EXPECT_EQ(OVN_loadSound((folder() + "/missing.wav").c_str()), nullptr);
}

class Music : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testsignal::writeToneOgg(folder() + "/twenty.ogg", 20.0);
    testsignal::writeToneOgg(folder() + "/short.ogg", 1.0, 22050, 1);
    testsignal::writeFile(folder() + "/fake.ogg", testsignal::toneWav(1, 16, 22050, 2000));
  }
  void SetUp() override {
    ASSERT_TRUE(NULL_BACKEND);
    ASSERT_EQ(OVN_initialize(), 1);
  }
  void TearDown() override {
    OVN_stopMusic();
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    OVN_quit();
  }
  static OVN_MusicStatus status() {
    OVN_MusicStatus s{};
    OVN_getMusicStatus(&s);
    return s;
  }
};

TEST_F(Music, TwentySecondTrackStreamsWithoutRunningDry) {
  OVN_playMusic((folder() + "/twenty.ogg").c_str());
  ASSERT_TRUE(status().playing);
  // A frame every 16 ms, with a few long frames as a loaded machine has.
  // The ring holds about half a second, of which the buffer playing and the
  // device's own periods leave about a third of a second sure to be queued
  // after an update: a longer gap between updates (this process not run at
  // all on a crowded machine) may run it dry whatever the streaming does, so
  // only those gaps excuse an underrun.
  constexpr uint32_t RING_MS = 330;
  uint32_t start = OVN_getTicks();
  uint32_t last = start;
  int frames = 0;
  uint32_t starved = 0;
  while (OVN_getTicks() - start < 20500) {
    OVN_updateMusic();
    const uint32_t now = OVN_getTicks();
    if (now - last > RING_MS) ++starved;
    last = now;
    OVN_delay(++frames % 200 == 0 ? 120 : 16);
  }
  OVN_MusicStatus s = status();
  EXPECT_GT(frames, 500);
  EXPECT_LE(s.underruns, starved) << starved << " gaps between updates longer than the ring";
  EXPECT_TRUE(s.playing) << "the track loops";
  EXPECT_GE(s.framesStreamed, 20u * 44100u) << "the whole track went out";
  EXPECT_LE(s.framesStreamed, 22u * 44100u) << "no faster than the device plays";
}

TEST_F(Music, ASecondTrackReplacesTheFirst) {
  OVN_playMusic((folder() + "/twenty.ogg").c_str());
  for (int i = 0; i < 10; ++i) OVN_updateMusic(), OVN_delay(10);
  OVN_playMusic((folder() + "/short.ogg").c_str());
  OVN_MusicStatus s = status();
  EXPECT_TRUE(s.playing);
  // Counted afresh: one refill of the new mono track, not the old one's.
  EXPECT_LE(s.framesStreamed, 6u * 8192u);
  // The short track loops through many updates without ending.
  for (int i = 0; i < 150; ++i) OVN_updateMusic(), OVN_delay(10);
  EXPECT_TRUE(status().playing);
  EXPECT_EQ(status().underruns, 0u);
}

// Each says why on the error output, so that a track that does not play
// points at its cause.
TEST_F(Music, MissingOrUnreadableTrackPlaysNothing) {
  struct Case {
    std::string name;
    const char* why;
  } cases[] = {
      {folder() + "/missing.ogg", "No such file or directory"},
      {folder() + "/fake.ogg", "not an Ogg Vorbis file"},
      {folder(), "could not be read"},
      {"", "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OVN_playMusic((folder() + "/short.ogg").c_str());
    ASSERT_TRUE(status().playing);
    testing::internal::CaptureStderr();
    OVN_playMusic(c.name.c_str());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("couldn't open music " + c.name + ": "), std::string::npos) << said;
    EXPECT_NE(said.find(c.why), std::string::npos) << said;
    EXPECT_FALSE(status().playing) << "the old track stops, nothing replaces it";
    OVN_updateMusic();
    EXPECT_FALSE(status().playing);
  }
  OVN_playMusic(nullptr);
  EXPECT_FALSE(status().playing);
}

TEST(Ticks, CountMillisecondsAndDelayWaits) {
  uint32_t before = OVN_getTicks();
  OVN_delay(30);
  uint32_t waited = OVN_getTicks() - before;
  EXPECT_GE(waited, 30u);
  EXPECT_LT(waited, 5000u);
}

// Runs `body` in a fresh copy of this program, where OpenAL Soft reads its
// configuration anew; the child's exit code is the result.
class FreshProcess : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(FreshProcess, WithoutADeviceEveryCallWorksSilently) {
  std::string tone = toneFile("silent.wav", 1, 16, 0.2);
  std::string track = folder() + "/silent.ogg";
  testsignal::writeToneOgg(track, 0.5);
  auto run = [&] {
    setenv("ALSOFT_DRIVERS", "no-such-backend", 1);
    ::testing::internal::CaptureStderr();
    int first = OVN_initialize();
    int second = OVN_initialize();
    std::string said = ::testing::internal::GetCapturedStderr();
    OVN_Sound* sound = OVN_loadSound(tone.c_str());
    int32_t state = 99;
    float p[3] = {0, 0, 0};
    OVN_playSound(sound, p, &state);
    OVN_stopSound(&state);
    OVN_setListenerPosition(p);
    OVN_setVolume(0, 0.5f);
    OVN_playMusic(track.c_str());
    OVN_updateMusic();
    OVN_MusicStatus s{};
    OVN_getMusicStatus(&s);
    OVN_freeSound(sound);
    OVN_quit();
    std::size_t told = said.find("no audio device");
    bool once =
        told != std::string::npos && said.find("no audio device", told + 1) == std::string::npos;
    std::exit(
        first == 0 && second == 0 && once && sound != nullptr && state == 0 && !s.playing ? 0 : 1);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

struct Loudness {
  double left = 0, right = 0;  // RMS, full scale 1
  std::size_t frames = 0;
};

// Reads the 16-bit stereo file the wave backend wrote.
Loudness measure(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  Loudness l;
  std::size_t at = 12;
  while (at + 8 <= bytes.size() && std::string(bytes.begin() + static_cast<long>(at),
                                               bytes.begin() + static_cast<long>(at) + 4) != "data")
    at += 8 + (bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 |
               static_cast<std::size_t>(bytes[at + 7]) << 24);
  at += 8;
  for (; at + 4 <= bytes.size(); at += 4, ++l.frames) {
    double left = static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8) / 32768.0;
    double right = static_cast<int16_t>(bytes[at + 2] | bytes[at + 3] << 8) / 32768.0;
    l.left += left * left;
    l.right += right * right;
  }
  if (l.frames > 0) l.left = std::sqrt(l.left / l.frames), l.right = std::sqrt(l.right / l.frames);
  return l;
}

TEST_F(FreshProcess, AnEffectReachesTheOutputOnItsSide) {
  struct Case {
    const char* name;
    float x;  // the listener faces +y with +z up, so +x is on its right
    bool louderLeft;
  } cases[] = {{"left", -4.0f, true}, {"right", 4.0f, false}};
  std::string tone = toneFile("heard.wav", 1, 16, 0.5);
  auto output = [](const Case& c) { return folder() + "/out-" + c.name + ".wav"; };
  // A child re-runs this body up to its own EXPECT_EXIT: so every child runs
  // first and only the parent, past the loop, reads the outputs. Opening the
  // wave backend replaces an old output file.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string conf = folder() + "/alsoft-" + c.name + ".conf";
    std::ofstream(conf) << "[general]\ndrivers = wave\nchannels = stereo\nsample-type = int16\n"
                           "frequency = 44100\nhrtf = false\nstereo-mode = speakers\n"
                           "stereo-encoding = panpot\n[wave]\nfile = "
                        << output(c) << "\n";
    auto run = [&] {
      setenv("ALSOFT_CONF", conf.c_str(), 1);
      setenv("ALSOFT_DRIVERS", "wave", 1);
      if (OVN_initialize() != 1) std::exit(2);
      const float listener[3] = {0, 0, 0}, frontUp[6] = {0, 1, 0, 0, 0, 1};
      OVN_setListenerPosition(listener);
      OVN_setListenerOrientation(frontUp);
      OVN_setMinDistance(10.0f);
      OVN_setVolume(OVN_CHANNEL_EFFECTS, 1.0f);
      OVN_Sound* sound = OVN_loadSound(tone.c_str());
      int32_t state = 0;
      const float where[3] = {c.x, 0, 0};
      OVN_playSound(sound, where, &state);
      OVN_delay(800);
      OVN_freeSound(sound);
      OVN_quit();
      std::exit(state != 0 ? 0 : 3);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loudness l = measure(output(c));
    EXPECT_GT(l.frames, 22050u) << "the backend wrote half a second or more";
    EXPECT_GT(std::max(l.left, l.right), 0.05) << "the tone was heard";
    if (c.louderLeft)
      EXPECT_GT(l.left, 2 * l.right);
    else
      EXPECT_GT(l.right, 2 * l.left);
  }
}

}  // namespace
