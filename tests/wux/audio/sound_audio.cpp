// Sound and music over the real audio layer on OpenAL Soft's null backend: a
// cached buffer let go while its sounds play; a track of the data folder
// played or prepared after a file of the home folder was written (a save),
// which leaves the working directory there.
#include "ovn/ovn.h"
#include "tests/ovn/testsignal.h"
#include "wux/audio/music.h"
#include "wux/audio/sound.h"
#include "tests/wux/file/temp_layout.h"
#include "wux/file/cache.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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

class DataFolderMusic : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NULL_BACKEND);
    layout.emplace();
    std::filesystem::create_directory(layout->program / "bgm");
    testsignal::writeToneOgg((layout->program / "bgm" / "base.ogg").string(), 1.0, 22050, 1);
    Music::initialize();
  }
  void TearDown() override {
    Music::stop();
    Music::quit();
    layout.reset();
  }
  std::optional<qeltest::TempLayout> layout;
};

TEST_F(DataFolderMusic, PlaysAfterASaveWasWrittenUnderTheHomeFolder) {
  enum When { beforeTheSave, afterTheSave, never };  // the track is prepared
  struct Case {
    const char* name;
    When prepared;
  } cases[] = {
      {"played", never},
      {"prepared_after_the_save", afterTheSave},
      {"prepared_before_the_save", beforeTheSave},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Music::stop();
    Music track(wux::file::Path("$LIB/bgm/base.ogg"));  // its name is made here
    if (c.prepared == beforeTheSave) track.prepare();
    wux::file::Path("$HOME/save0.txt").write("playtime\t1\n");
    if (c.prepared == afterTheSave) track.prepare();
    track.play();
    OVN_MusicStatus status{};
    OVN_getMusicStatus(&status);
    EXPECT_TRUE(status.playing) << "the track's name was looked up in the home folder";
  }
}

}  // namespace
