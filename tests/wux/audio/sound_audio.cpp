// Sound over the real audio layer on OpenAL Soft's null backend: a cached
// buffer let go while its sounds play.
#include "ovn/ovn.h"
#include "tests/ovn/testsignal.h"
#include "wux/audio/music.h"
#include "wux/audio/sound.h"
#include "wux/file/cache.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

using wux::audio::Music;
using wux::audio::Sound;
using wux::math::Vector3;
using wux::file::Cache;

const bool NULL_BACKEND = [] { return setenv("ALSOFT_DRIVERS", "null", 0) == 0; }();

class RealSound : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NULL_BACKEND);
    Music::initialize();
    std::string folder = testsignal::scratchFolder(QEL_TEST_BINARY_DIR, "real_sound");
    file = folder + "/long.wav";
    testsignal::writeFile(file, testsignal::toneWav(1, 16, 22050, 22050 * 3));
    Cache::instance().clear();
  }
  void TearDown() override {
    Cache::instance().clear();
    Music::quit();
  }
  std::string file;
};

TEST_F(RealSound, BufferLetGoWhilePlayingStopsItsSoundsCleanly) {
  std::optional<Sound> a(std::in_place, file), b(std::in_place, file);
  ASSERT_TRUE(a->buffer->isValid());
  EXPECT_EQ(a->buffer, b->buffer);
  a->play(Vector3(1, 0, 0));
  b->play(Vector3(-1, 0, 0));
  ASSERT_TRUE(OVN_isSoundPlaying(&a->playState));
  ASSERT_TRUE(OVN_isSoundPlaying(&b->playState));

  Cache::instance().clear();
  EXPECT_TRUE(OVN_isSoundPlaying(&a->playState)) << "the sounds still hold the buffer";
  int32_t stateOfA = a->playState;
  alGetError();
  a.reset();
  b.reset();  // the last holder: the buffer goes while both play
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
  EXPECT_FALSE(OVN_isSoundPlaying(&stateOfA));

  // The file loads afresh and plays; the old state cannot stop it.
  Sound c(file);
  c.play(Vector3(0, 0, 0));
  EXPECT_TRUE(OVN_isSoundPlaying(&c.playState));
  OVN_stopSound(&stateOfA);
  EXPECT_TRUE(OVN_isSoundPlaying(&c.playState));
  c.stop();
  EXPECT_FALSE(OVN_isSoundPlaying(&c.playState));
}

}  // namespace
