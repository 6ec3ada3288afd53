// The generated sounds through the audio layer (OpenAL Soft without a
// device): every effect of the manifest decodes into a cached buffer, and
// every music track starts streaming.
#include <gtest/gtest.h>

#include "ovn/ovn.h"
#include "tests/tools/dataset.h"
#include "wux/audio/music.h"
#include "wux/audio/sound.h"
#include "wux/file/cache.h"

namespace {

class DataSetAudio : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { wux::audio::Music::initialize(); }
  static void TearDownTestSuite() { wux::audio::Music::quit(); }
  void SetUp() override {
    qeltest::useBuiltData();
    wux::file::Cache::instance().clear();
  }
  void TearDown() override { wux::file::Cache::instance().clear(); }
};

TEST_F(DataSetAudio, EveryEffectDecodesIntoACachedBuffer) {
  int effects = 0;
  for (const auto& e : qeltest::manifest().entries) {
    if (e.kind != "wav") continue;
    SCOPED_TRACE(e.path);
    wux::audio::Sound sound(qeltest::lib(e.path));
    ASSERT_NE(sound.buffer, nullptr);
    EXPECT_TRUE(sound.buffer->isValid());
    EXPECT_NE(wux::file::Cache::instance().find(qeltest::lib(e.path)), nullptr);
    sound.play(wux::math::Vector3(0, 0, 0));
    ++effects;
  }
  EXPECT_GT(effects, 0);
}

// Playing never throws: a track that fails to open plays nothing. So the
// stream's own status says whether the track really streamed.
TEST_F(DataSetAudio, EveryTrackStreams) {
  int tracks = 0;
  for (const auto& e : qeltest::manifest().entries) {
    if (e.kind != "ogg") continue;
    SCOPED_TRACE(e.path);
    wux::audio::Music music(qeltest::lib(e.path));
    music.play();
    for (int frame = 0; frame < 5; ++frame) wux::audio::Music::update();
    OVN_MusicStatus status{};
    OVN_getMusicStatus(&status);
    EXPECT_TRUE(status.playing) << "the track opened and has not ended";
    EXPECT_GT(status.framesStreamed, 0u) << "samples reached the device";
    ++tracks;
  }
  wux::audio::Music::stop();
  EXPECT_GT(tracks, 0) << "the manifest holds music";
}

}  // namespace
