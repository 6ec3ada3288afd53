// The shared effect entities on real data files: smoke puffs and skinned
// billboards that end with "stand", sounds linked to a start (played at the
// camera on every restart), linked animators started at the pose, rings,
// the potion sparkle's emitters, and a mesh file without parts.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "qel/players/effects.h"
#include "qel/players/tirmo.h"
#include "tests/qel/players/weapon_fixture.h"
#include "wux/system/gameloop.h"
#include "wux/video/camera.h"

namespace {

using namespace qeltest;
using qel::SkinnedBillboardSource;

class EffectsTest : public WeaponTest {
 protected:
  // Runs frames until the animator has left (at most limit frames); returns
  // how many frames it was in the scene.
  int framesUntilGone(Animator* a, int limit = 200) {
    int n = 0;
    while (a->useCount > 0 && n < limit) {
      frame();
      ++n;
    }
    return n;
  }
};

TEST_F(EffectsTest, SmokeAndBillboardsPlayStandOnceAndBillboardsSoundAtTheirStart) {
  Animator* smoke = qel::createSmoke(scene.get());
  smoke->enter(Vector3(1.0f, 2.0f, 0.0f));
  const double stand = smoke->timer.length(smoke->timer.indexOf("stand"));
  EXPECT_NEAR(framesUntilGone(smoke), stand * 32.0, 1.5);
  EXPECT_TRUE(smoke->isFree());

  SkinnedBillboardSource source = qel::hit1EffectSource();
  Animator* hit = qel::createSkinnedBillboard(&source, scene.get());
  EXPECT_FALSE(bool(hit->collision.handler));
  recording::reset();
  hit->enter(Vector3(3.0f, 4.0f, 5.0f));
  frame();
  ASSERT_EQ(count("playSound"), 1);
  for (const auto& c : recording::calls) {
    if (c.name == "playSound") {
      EXPECT_EQ(c.floats, (std::vector<float>{3.0f, 4.0f, 5.0f}));
    }
  }
  framesUntilGone(hit);
  EXPECT_EQ(count("playSound"), 1) << "once per start";

  // A source whose sound file is missing still shows and ends.
  SkinnedBillboardSource silent{source.armature, source.mesh, "$LIB/se/missing.wav"};
  Animator* quiet = qel::createSkinnedBillboard(&silent, scene.get());
  recording::reset();
  quiet->enter(Vector3(0.0f, 0.0f, 0.0f));
  EXPECT_GT(framesUntilGone(quiet), 3);
  EXPECT_EQ(count("playSound"), 0);
}

TEST_F(EffectsTest, LinkedSoundPlaysAtTheCameraOnEveryRestart) {
  scene->camera()->position = Vector3(7.0f, -8.0f, 9.0f);
  Animator* ring =
      qel::createRing(2.0f, 0.25f, wux::video::WHITE, wux::video::Color{1, 2, 3, 255}, scene.get());
  EXPECT_EQ(qel::linkSE(ring, "$LIB/se/potion.wav"), ring);
  recording::reset();
  for (int run = 1; run <= 3; ++run) {
    ring->enter(Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(count("playSound"), run);
    EXPECT_EQ(recording::calls.back().floats, (std::vector<float>{7.0f, -8.0f, 9.0f}));
    // The ring ends by itself after its time.
    EXPECT_NEAR(framesUntilGone(ring), 0.25 * 32.0, 1.5);
  }
}

TEST_F(EffectsTest, LinkedAnimatorStartsAtThePoseAndGroupOfEachStart) {
  Animator* flash = qel::createRing(1.0f, 0.5f, wux::video::WHITE, wux::video::WHITE, scene.get());
  Animator* other = make(standTable());
  EXPECT_EQ(qel::linkAnimator(flash, other), flash);
  Animator::Starter s = pose(Vector3(2.0f, 3.0f, 4.0f), Vector3(1.0f, 0.0f, 0.0f), ENEMIES);
  flash->enter(&s);
  EXPECT_EQ(other->useCount, 1);
  EXPECT_EQ(other->position, s.position);
  EXPECT_EQ(other->orientation.front, s.orientation.front);
  EXPECT_EQ(other->group, ENEMIES);
  other->terminate();
  framesUntilGone(flash);
  s.position = Vector3(-1.0f, 0.0f, 0.0f);
  flash->enter(&s);
  EXPECT_EQ(other->useCount, 1) << "started again with the flash";
  EXPECT_EQ(other->position, s.position);
}

TEST_F(EffectsTest, PotionSparkleSoundsAndItsEmittersRepeatTheTetrahedron) {
  Animator* fighter = owner(1);
  Animator* sparkle = qel::createPotionEffect(fighter);
  recording::reset();
  sparkle->enterWithAnimator(fighter);
  EXPECT_EQ(count("playSound"), 1);
  // Both sets end after their emission time plus their life.
  EXPECT_NEAR(framesUntilGone(sparkle), 1.0 * 32.0, 2.0);

  const auto first = qel::tetrahedronEmitters(16, 0.2f, 8.0f, 4.0f);
  const auto second = qel::tetrahedronEmitters(8, 0.1f, 4.0f, 2.0f);
  ASSERT_EQ(first.size(), 16u);
  ASSERT_EQ(second.size(), 8u);
  for (uint32_t i = 0; i < 16; ++i) {
    const Vector3 p = qel::TETRAHEDRON[i % 4];
    EXPECT_EQ(first[i].position, p);
    EXPECT_EQ(first[i].velocity, Vector3(8.0f * p.x, 4.0f * p.y, 0.0f));
  }
  for (uint32_t i = 0; i < 8; ++i) {
    const Vector3 p = qel::TETRAHEDRON[i % 4] * 0.5f;
    EXPECT_EQ(second[i].position, p);
    EXPECT_EQ(second[i].velocity, Vector3(4.0f * p.x, 2.0f * p.y, 0.0f));
  }
}

TEST_F(EffectsTest, TheFostrabellinBurstSoundsAtEveryStartAndTheSmallSparksAreSilent) {
  Animator* fighter = owner(10);
  // The sounds played from call `from` on, by file name.
  auto played = [](size_t from) {
    std::vector<std::string> files;
    for (size_t k = from; k < recording::calls.size(); ++k) {
      const auto& c = recording::calls[k];
      if (c.name != "playSound") continue;
      std::string file = "?";
      for (const auto& load : recording::calls)
        if (load.name == "loadSound" && load.sound == c.sound) file = load.text;
      files.push_back(file.substr(file.rfind('/') + 1));
    }
    return files;
  };
  recording::reset();
  for (int32_t kind : {0, 1}) {
    SCOPED_TRACE(kind);
    const size_t from = recording::calls.size();
    Animator* sparks = qel::createFostrabellinSpark(kind, fighter);
    for (int run = 1; run <= 2; ++run) {
      sparks->enter(fighter->position);
      // Born over 0.125 s, each living 0.5 s.
      EXPECT_NEAR(framesUntilGone(sparks), 0.625 * 32.0, 1.5);
    }
    const std::vector<std::string> expected =
        kind == 0 ? std::vector<std::string>{"ougi.wav", "ougi.wav"} : std::vector<std::string>{};
    EXPECT_EQ(played(from), expected);
  }
}

TEST_F(EffectsTest, AMeshFileWithoutPartsIsAnErrorNamingTheFile) {
  const std::string path = std::string(QEL_TEST_BINARY_DIR) + "/noparts.wuxm";
  {
    std::ofstream out(path);
    out << "\"mesh\" 0\n";
  }
  try {
    qel::firstPart(path, loop->graphicContext());
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
  std::remove(path.c_str());
}

}  // namespace
