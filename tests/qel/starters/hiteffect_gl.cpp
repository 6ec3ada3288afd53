// A hit effect drawn for real under Xvfb: a collision handler shows a
// billboard made from the generated hit-effect files at the contact, it
// plays its sound, and it ends with its "stand" animation. The billboard
// maker here stands in for the effect entity of the weapons module, built
// from the same renderer and terminator.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/renderers/skinnedmesh.h"
#include "qel/starters/effects.h"
#include "tests/qel/renderers/renderer_fixture.h"
#include "tests/wux/audio/recording_ovn.h"
#include "wux/audio/sound.h"
#include "wux/file/cache.h"
#include "wux/video/armaturefile.h"

namespace {

using qel::Animator;
using wux::math::Vector3;

constexpr int WIDTH = 320, HEIGHT = 240;

class HitEffectTest : public qeltest::RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    wux::file::Cache::instance().clear();
    recording::reset();
    scene->fade = 0.0f;
    loop->screen().setClearColor(0.0f, 0.0f, 0.0f);
  }
  void TearDown() override { wux::file::Cache::instance().clear(); }

  int litPixels() {
    scene->execute(0);
    std::vector<uint8_t> pixels(size_t(WIDTH) * HEIGHT * 4, 0);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int n = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
      if (pixels[i] > 16 || pixels[i + 1] > 16 || pixels[i + 2] > 16) ++n;
    return n;
  }

  static Animator* makeBillboard(qel::SkinnedBillboardSource* source, wux::system::Scene* scene) {
    auto armature = wux::video::ArmatureFile::opCall(wux::file::Path(source->armature));
    Animator* a =
        Animator::create(*scene, nullptr, "stand", qel::loadBillboard(armature, {source->mesh}),
                         qel::terminator("stand"));
    auto sound = std::make_shared<wux::audio::Sound>(wux::file::Path(source->sound));
    a->addEvent([sound](Animator* b) { sound->play(b->position); }, nullptr);
    return a;
  }
};

TEST_F(HitEffectTest, HitShowsABillboardAtTheContactThatEndsWithItsAnimation) {
  Animator* striker = make(qeltest::standTable());
  Animator::CollisionHandler handler =
      qel::createCollisionEffectViewer(qel::hit1Effect(&makeBillboard), &makeBillboard)(striker);
  EXPECT_EQ(litPixels(), 0);

  Animator::CollisionContext hit;
  hit.result = qel::CollisionResult::hit;
  hit.contact = Vector3(0.0f, 4.0f, 0.0f);  // in front of the default camera
  hit.direction = Vector3(0.0f, -1.0f, 0.0f);
  handler(striker, hit);
  const auto names = recording::names();
  EXPECT_EQ(std::count(names.begin(), names.end(), "playSound"), 1) << "the effect's sound";

  // Runs at 1/32 s a frame until the effect has left.
  int shownFrames = 0;
  int firstLit = -1;
  for (int f = 0; f < 40 && scene->tasks.length() > 0; ++f) {
    const int lit = litPixels();
    if (firstLit < 0) firstLit = lit;
    ++shownFrames;
  }
  EXPECT_GT(firstLit, 50) << "the billboard is drawn";
  const int standFrames = int(std::ceil(7.0 / 30.0 * 32.0));  // 8 poses at 30 per second
  EXPECT_GE(shownFrames, standFrames - 1);
  EXPECT_LE(shownFrames, standFrames + 2) << "it ends with its animation";
  EXPECT_EQ(litPixels(), 0) << "nothing is left on screen";
}

}  // namespace
