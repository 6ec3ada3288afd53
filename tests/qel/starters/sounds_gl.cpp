// What the starters enter and play, in order, through the recording audio
// layer (this test program links it in place of the audio library) with
// the generated data folder as "$LIB/".
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qel/starters/effects.h"
#include "qel/starters/shots.h"
#include "tests/qel/core/animator_fixture.h"
#include "tests/wux/audio/recording_ovn.h"
#include "wux/file/cache.h"
#include "wux/file/path.h"

namespace {

using namespace qeltest;
using Starter = Animator::Starter;

class StarterSoundsTest : public AnimatorTest {
 protected:
  void SetUp() override {
    AnimatorTest::SetUp();
    // Makes "$LIB/" resolve to the generated data folder next to the test program.
    wux::file::Path::initialize(std::string(QEL_PROGRAM_DIR) + "/qel-datagen");
    // Clearing the cache makes each test load its sounds anew, so the recorded loadSound calls
    // carry their file names.
    wux::file::Cache::instance().clear();
    recording::reset();
    // Reset together with the recording, since it indexes recording::calls.
    flushed = 0;
  }
  void TearDown() override { wux::file::Cache::instance().clear(); }

  // Appends the sounds played since the last flush, by file name.
  void flush() {
    // For each playSound since the last flush, finds the loadSound with the same sound (the last
    // match wins) to name the file. A leading "./" is stripped, and "?" is kept when no load
    // matches.
    for (; flushed < recording::calls.size(); ++flushed) {
      const auto& c = recording::calls[flushed];
      if (c.name != "playSound") continue;
      std::string file = "?";
      for (const auto& load : recording::calls)
        if (load.name == "loadSound" && load.sound == c.sound) file = load.text;
      if (file.rfind("./", 0) == 0) file = file.substr(2);
      log.push_back("play " + file);
    }
  }
  // A maker whose animators log their name as they enter.
  qel::AnimatorMaker named(std::string name) {
    // The owner animator passed in is ignored; each call makes a new logged animator.
    return [this, name](Animator*) { return logged(name); };
  }
  Animator* logged(const std::string& name) {
    Animator* a = make(standTable());
    a->addEvent(
        [this, name](Animator*) {
          // Flushing before logging the name puts any sound played before this animator entered
          // ahead of it in the log.
          flush();
          log.push_back(name);
        },
        nullptr);
    return a;
  }
  // Clears the log, spawns once from a fresh owner, then flushes again to catch sounds played
  // after the last animator entered.
  Log spawnOnce(qel::SpawnerFactory factory) {
    log.clear();
    Starter s;
    factory(make(standTable()))(&s);
    flush();
    return log;
  }

  Log log;
  size_t flushed = 0;
};

TEST_F(StarterSoundsTest, ShotsEnterAndPlayInTheirOrder) {
  qel::ChargeShotMaker charge = [this](Animator*, bool flag) {
    return logged(flag ? "glow true" : "glow false");
  };
  qel::ChargeEffectMaker numbered = [this](Animator*, int32_t i) {
    return logged("glow " + std::to_string(i));
  };
  // Also checks the sizes and colours that addVolmitarLChargeEffect hands to its ring maker.
  qel::RingMaker ring = [this](float a, float b, wux::video::Color c1, wux::video::Color c2,
                               wux::system::Scene*) {
    EXPECT_EQ(a, 3.0f);
    EXPECT_EQ(b, 0.5f);
    EXPECT_EQ(c1, wux::video::WHITE);
    EXPECT_EQ(c2, (wux::video::Color{160, 224, 255, 255}));
    return logged("ring");
  };
  qel::SpiritShotMaker spirit = [this](float speed, Animator*) {
    return logged("spirit " + std::to_string(int(speed)));
  };
  struct Case {
    const char* name;
    qel::SpawnerFactory factory;
    Log expected;
  };
  // Each row is the exact order of entering and playing, for example the arrow enters before
  // shotarrow.wav plays, and the charge sound plays before the ring enters.
  const Case cases[] = {
      {"shotArrow", qel::shotArrow(named("arrow")), {"arrow", "play se/shotarrow.wav"}},
      {"chargeShot", qel::chargeShot(named("beam")), {"beam", "play se/chargeshot.wav"}},
      {"chargeShotEffect",
       qel::chargeShotEffect(charge),
       {"glow true", "glow false", "play se/charge.wav"}},
      {"shotVolmitarL", qel::shotVolmitarL(named("left"), named("muzzle")), {"left", "muzzle"}},
      {"shotVolmitarR",
       qel::shotVolmitarR(named("right"), named("particles")),
       {"right", "particles", "play player/volmitar/r/shot.wav"}},
      {"addVolmitarLChargeEffect",
       qel::addVolmitarLChargeEffect(ring, numbered),
       {"play player/volmitar/l/charge.wav", "ring", "glow 0", "glow 1", "glow 2"}},
      {"addVolmitarRChargeEffect",
       qel::addVolmitarRChargeEffect(numbered),
       {"play player/volmitar/r/charge.wav", "glow 0", "glow 1"}},
      {"shotOnryou", qel::shotOnryou(7.0f, spirit), {"spirit 7", "play se/shotarrow.wav"}},
      {"shotTaikoOnryou", qel::shotTaikoOnryou(named("drum")), {"drum"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(spawnOnce(c.factory), c.expected);
  }
}

// Spawning again while the first shot is still live returns nullptr both times and repeats the
// whole entering-and-playing sequence.
TEST_F(StarterSoundsTest, ShotSpawnedTwiceWhileLiveGrowsItsPoolsAndPlaysTwice) {
  Animator* owner = make(standTable());
  qel::Spawner spawn = qel::shotVolmitarR(named("right"), named("particles"))(owner);
  Starter s;
  EXPECT_EQ(spawn(&s), nullptr);
  EXPECT_EQ(spawn(&s), nullptr);
  flush();
  EXPECT_EQ(log, (Log{"right", "particles", "play player/volmitar/r/shot.wav", "right", "particles",
                      "play player/volmitar/r/shot.wav"}));
}

TEST_F(StarterSoundsTest, SmokePlaysAfterItsPuffs) {
  auto smoke = [this](wux::system::Scene*) { return logged("puff"); };
  // Eight puffs, then the smoke's own sound; runSmoke makes one puff and then plays step.wav.
  Log ring(8, "puff");
  Log avoid = ring, stamp = ring;
  avoid.push_back("play se/avoid.wav");
  stamp.push_back("play se/stamp.wav");
  EXPECT_EQ(spawnOnce(qel::runSmoke(smoke)), (Log{"puff", "play se/step.wav"}));
  EXPECT_EQ(spawnOnce(qel::avoidSmoke(smoke)), avoid);
  EXPECT_EQ(spawnOnce(qel::stampSmoke(smoke)), stamp);
}

TEST_F(StarterSoundsTest, MissingSoundFileMakesNoPlayCall) {
  // play() on a sound whose file does not exist.
  qel::SpawnerFactory f = qel::play(wux::audio::Sound(wux::file::Path("$LIB/se/missing.wav")));
  Starter s;
  f(make(standTable()))(&s);
  const auto names = recording::names();
  EXPECT_EQ(std::count(names.begin(), names.end(), "playSound"), 0);
  // The missing file causes neither a load call nor a play call.
  EXPECT_EQ(std::count(names.begin(), names.end(), "loadSound"), 0)
      << "a missing file is not loaded";
}

}  // namespace
