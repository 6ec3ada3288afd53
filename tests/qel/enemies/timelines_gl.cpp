// The timelines of the ordinary kinds, read back through the recording
// audio layer and the scene's animators: the drum fan of three shots from
// one pool, spirit-shot speeds from the kind's speed, footstep events on
// every loop of "walk", and the boomerang out and back with its whooshes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qel/core/input.h"
#include "tests/qel/enemies/enemy_fixture.h"
#include "tests/wux/audio/recording_ovn.h"

namespace {

using qel::Animator;
using qel::Vector3;

class TimelinesTest : public qeltest::EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    wux::file::Cache::instance().clear();  // sounds load again, and are seen loading
    recording::reset();
  }
  Animator* puppet(const std::string& name) {
    fighters->online = true;
    fighters->enemies->drivesEnemies = false;
    Animator* e = enterEnemy(enemy(name, 1), Vector3(0, 0, 0));
    step();
    return e;
  }
  void press(Animator* e, int32_t button) {
    e->input->buttons[button] = true;
    step();
    e->input->buttons[button] = false;
  }
  size_t animators() { return qel::animatorRegistry(*scene).animators.size(); }
  // Sounds of files whose name ends in `file`, played since the last reset.
  int plays(const std::string& file) {
    int n = 0;
    for (const auto& c : recording::calls) {
      if (c.name != "playSound") continue;
      for (const auto& load : recording::calls)
        if (load.name == "loadSound" && load.sound == c.sound && load.text.size() >= file.size() &&
            load.text.compare(load.text.size() - file.size(), file.size(), file) == 0)
          ++n;
    }
    return n;
  }
};

TEST_F(TimelinesTest, DrumFanFiresThreeShotsFromOnePoolOfThree) {
  Animator* drum = puppet("taiko");
  const size_t before = animators();
  const auto shots = [&] {
    const Mark m = mark();
    press(drum, 1);
    EXPECT_EQ(animationOf(drum), "attack1");
    // From the start at −8/30 s to frame 69.
    steps(int((qel::f2t(69) + 8.0 / 30.0) * 60) + 2);
    return startedSince(m);
  };
  const std::vector<Animator*> first = shots();
  EXPECT_EQ(first.size(), 3u);
  steps(4 * 60);  // every shot ended; the drum stands again
  ASSERT_EQ(animationOf(drum), "stand");
  EXPECT_EQ(shots(), first);
  EXPECT_EQ(animators(), before);  // the pool was made with the drum
}

TEST_F(TimelinesTest, SpiritShotSpeedFollowsTheKindsSpeed) {
  struct Case {
    const char* kind;
    double speed;
  } cases[] = {{"hitodama_kon", 50.0 / 7.0}, {"onryou_kei", 0.75 * 50.0 / 7.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Animator* e = puppet(c.kind);
    const Mark m = mark();
    press(e, 1);
    int frames = 0;
    while (startedSince(m).empty() && frames < 200) {
      step();
      ++frames;
    }
    ASSERT_FALSE(startedSince(m).empty());
    Animator* shot = startedSince(m).front();
    const Vector3 start = shot->position;
    steps(30);
    const Vector3 d = shot->position - start;
    EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y) / 0.5, c.speed, 0.1);
    e->terminate();
    steps(200);
  }
}

TEST_F(TimelinesTest, WalkingPlaysItsStepOnEveryLoop) {
  Animator* e = puppet("onryou_kei");
  e->input->cursor = Vector3(0.0f, 40.0f, 0.0f);  // far ahead: it walks there
  steps(10);
  ASSERT_EQ(animationOf(e), "walk");
  const int before = plays("enemy/onryou_kei/walk.wav");
  const double loop = e->timer.length(e->timer.indexOf("walk"));
  steps(int(3 * loop * 60) + 2);
  EXPECT_EQ(plays("enemy/onryou_kei/walk.wav") - before, 3);
}

TEST_F(TimelinesTest, BoomerangFliesOutAndBackWithFourWhooshes) {
  // The sounds are counted by their loads, which the maid's binding makes.
  wux::file::Cache::instance().clear();
  recording::reset();
  Animator* maid = puppet("maid_boomerang");
  const Mark m = mark();
  press(maid, 1);
  ASSERT_EQ(animationOf(maid), "attack_r");
  for (int i = 0; i < 200 && startedSince(m).empty(); ++i) step();
  ASSERT_FALSE(startedSince(m).empty());
  Animator* boomerang = startedSince(m).front();
  const Vector3 start = boomerang->position;
  double farthest = 0.0;
  int frames = 0;
  while (boomerang->useCount > 0 && frames < 200) {
    step();
    ++frames;
    const Vector3 d = boomerang->position - start;
    farthest = std::max(farthest, double(std::sqrt(d.x * d.x + d.y * d.y)));
  }
  EXPECT_NEAR(frames / 60.0, 43.0 / 30.0, 2.0 / 60.0);
  EXPECT_NEAR(farthest, 8.0, 0.2);
  const Vector3 d = boomerang->position - start;
  EXPECT_LT(std::sqrt(d.x * d.x + d.y * d.y), 0.5f);
  EXPECT_EQ(plays("player/twinblade/r1.wav"), 4);
}

}  // namespace
