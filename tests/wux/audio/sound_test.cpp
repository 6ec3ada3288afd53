// Call-level tests of Sound and Music against the recording stand-in.
#include "wux/audio/sound.h"
#include "tests/wux/audio/recording_ovn.h"
#include "wux/audio/music.h"
#include "wux/file/cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace {

using recording::calls;
using wux::audio::Music;
using wux::audio::Sound;
using wux::math::Vector3;
using wux::file::Cache;
using Names = std::vector<std::string>;

class SoundCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::path(QEL_TEST_BINARY_DIR) / "sound_calls";
    std::filesystem::create_directories(folder);
    // The files hold only "RIFF", which is enough because the recording loadSound never reads
    // them. "missing.wav" is never created, so that case fails before any library call.
    for (const char* name : {"hit.wav", "refused.wav"}) std::ofstream(folder / name) << "RIFF";
    Cache::instance().clear();
    // Clearing the cache first, then resetting, keeps any call made by that clear out of this
    // test's record.
    recording::reset();
  }
  void TearDown() override { Cache::instance().clear(); }
  std::string file(const char* name) const { return (folder / name).string(); }
  std::filesystem::path folder;
};

TEST_F(SoundCalls, SoundsOfOneFileShareOneHandleCountedOnce) {
  Sound a(file("hit.wav"));
  // The same path reuses the cached buffer, so only one loadSound is recorded.
  Sound b = Sound::opCall(file("hit.wav"));
  EXPECT_EQ(a.buffer, b.buffer);
  ASSERT_EQ(recording::names(), Names{"loadSound"});
  EXPECT_EQ(calls[0].text, file("hit.wav"));
  // The cache counts 16384 for the one buffer, although the file holds four bytes.
  EXPECT_EQ(Cache::instance().total(), 16384u);
  EXPECT_EQ(Cache::instance().count(), 1u);

  // Each sound stops its own playback, through its own state.
  a.play(Vector3(1, 2, 3));
  b.play(Vector3(4, 5, 6));
  b.stop();
  ASSERT_EQ(recording::names(), (Names{"loadSound", "playSound", "playSound", "stopSound"}));
  // playSound gets the handle that loadSound returned and the shared buffer kept.
  EXPECT_EQ(calls[1].sound, a.buffer->handle);
  EXPECT_EQ(calls[1].floats, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(calls[1].state, &a.playState);
  EXPECT_EQ(calls[2].floats, (std::vector<float>{4, 5, 6}));
  EXPECT_EQ(calls[2].state, &b.playState);
  EXPECT_EQ(calls[3].state, &b.playState);
  // Each recorded playSound gives its state a fresh value from 1 up. stopSound zeroes only the
  // state it is handed, so a's stays nonzero.
  EXPECT_NE(a.playState, 0) << "stopping b left a's state alone";
}

TEST_F(SoundCalls, UnusableFilesAreCachedEmptyAndSilent) {
  struct Case {
    const char* name;
    Names loadCalls;
  } cases[] = {
      {"missing.wav", {}},             // never reaches the library
      {"refused.wav", {"loadSound"}},  // the library said no
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recording::reset();
    Sound sound(file(c.name));
    // Both cases leave an invalid buffer of size 0 that adds nothing to the cache total. Play and
    // stop on it record no call.
    EXPECT_FALSE(sound.buffer->isValid());
    EXPECT_EQ(sound.buffer->size, 0u);
    EXPECT_EQ(Cache::instance().total(), 0u);
    sound.play(Vector3(0, 0, 0));
    sound.stop();
    EXPECT_EQ(recording::names(), c.loadCalls);
  }
}

TEST_F(SoundCalls, BufferIsFreedWhenTheLastHolderLetsGo) {
  std::optional<Sound> holder;
  holder.emplace(file("hit.wav"));
  const OVN_Sound* handle = holder->buffer->handle;
  Cache::instance().clear();
  // The clear drops only the cache's reference. The sound's reference keeps the buffer, so there
  // is no freeSound yet.
  EXPECT_EQ(recording::names(), Names{"loadSound"}) << "the sound still holds its buffer";
  holder.reset();
  ASSERT_EQ(recording::names(), (Names{"loadSound", "freeSound"}));
  EXPECT_EQ(calls[1].sound, handle);

  // An invalid buffer hands its null handle over all the same.
  recording::reset();
  { Sound missing(file("missing.wav")); }
  Cache::instance().clear();
  // The missing file's buffer stays cached after its sound goes. The free therefore comes from the
  // cache clear, and it passes a null handle.
  ASSERT_EQ(recording::names(), Names{"freeSound"});
  EXPECT_EQ(calls[0].sound, nullptr);
}

TEST_F(SoundCalls, StaticOperationsPassTheirArguments) {
  struct Case {
    const char* what;
    void (*call)();
    const char* name;
    int32_t channel;
    std::vector<float> floats;
  } cases[] = {
      {"effect volume", [] { Sound::setVolume(0.5f); }, "setVolume", 1, {0.5f}},
      {"music volume", [] { Music::setVolume(0.5f); }, "setVolume", 0, {0.5f}},
      {"min distance", [] { Sound::setMinDistance(10.0f); }, "setMinDistance", -1, {10.0f}},
      {"listener position",
       [] { Sound::setListenerPosition(Vector3(1, 2, 3)); },
       "setListenerPosition",
       -1,
       {1, 2, 3}},
      {"listener orientation, front then up",
       [] { Sound::setListenerOrientation(Vector3(0, 1, 0), Vector3(0, 0, 1)); },
       "setListenerOrientation",
       -1,
       {0, 1, 0, 0, 0, 1}},
      {"start", [] { Music::initialize(); }, "initialize", -1, {}},
      {"end", [] { Music::quit(); }, "quit", -1, {}},
      {"frame update", [] { Music::update(); }, "updateMusic", -1, {}},
      {"stop music", [] { Music::stop(); }, "stopMusic", -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recording::reset();
    c.call();
    ASSERT_EQ(recording::names(), Names{c.name});
    // -1 is Call's default, meaning the call set no channel. Effect volume goes to channel 1,
    // music volume to 0.
    EXPECT_EQ(calls[0].channel, c.channel);
    EXPECT_EQ(calls[0].floats, c.floats);
  }
}

TEST_F(SoundCalls, ASecondTrackIsHandedOverWithoutStoppingTheFirst) {
  // Resets the path roots, so $LIB resolves from their defaults here.
  wux::file::Path::resetRoots();
  Music title("$LIB/bgm/title.ogg");
  Music boss("$LIB/bgm/boss.ogg");
  title.play();
  boss.play();
  // No stopMusic comes between the two plays; the second track replaces the first through
  // playMusic alone.
  ASSERT_EQ(recording::names(), (Names{"playMusic", "playMusic"}));
  // Resolved against the data folder, which the path made the working one.
  EXPECT_EQ(calls[0].text, "./bgm/title.ogg");
  EXPECT_EQ(calls[1].text, "./bgm/boss.ogg");
}

}  // namespace
