// The shock wave on a ground plane: its sphere grows to 4 units over its
// first 0.2 s and hits a body in reach with its owner's attack, again once
// the next whole second of its clock begins while the body still stands in
// it; it and the rock upheaval end by themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "qel/core/wiring.h"
#include "qel/players/groundattacks.h"
#include "qel/updaters/movement.h"
#include "tests/qel/core/animator_fixture.h"
#include "wux/base/curry.h"
#include "wux/file/path.h"
#include "wux/physics/rigidbody.h"
#include "wux/physics/shape.h"
#include "wux/physics/world.h"

namespace {

using qel::Animator;
using qel::Vector3;

class GroundAttacksTest : public qeltest::AnimatorTest {
 protected:
  static int32_t stepWorld(wux::physics::World* world, int32_t) {
    world->update(static_cast<float>(loop->deltaTime()));
    return 0;
  }
  void SetUp() override {
    AnimatorTest::SetUp();
    loop->step = 1.0 / 60.0;
    wux::file::Path::initialize(std::string(QEL_PROGRAM_DIR) + "/qel-datagen");
    qel::wire({});  // the collision rule, before the world steps
    world = std::make_shared<wux::physics::World>();
    scene->setUnique<wux::physics::World>("world", world);
    task = wux::base::curry(&stepWorld, world.get());
    scene->tasks.add(task, 100);
    // Bodies stand on it: without it they fall out of the wave's reach.
    ground = std::make_unique<wux::physics::RigidBody>(
        0.0f, nullptr, std::make_shared<wux::physics::StaticPlaneShape>(0.0f, 0.0f, 1.0f, 0.0f),
        wux::physics::CollisionObjectContainer{
            std::make_shared<qel::AnimatorCollisionContainer>(nullptr), 0},
        Vector3(0.0f, 0.0f, 0.0f));
    ground->enter(*world, qel::CollisionGroup::neutral, 0xFFFF);
  }
  void TearDown() override {
    scene.reset();
    ground.reset();
  }

  // A body of the players' group standing at (x, 0).
  Animator* target(float x) {
    Animator* a = make(qeltest::standTable(), {qel::characterController(0.4f, 1.4f)});
    Animator::Starter s;
    s.position = Vector3(x, 0.0f, 0.7f);
    s.group = qel::CollisionGroup::players;
    a->enter(&s);
    a->life = qel::Capacity{1000, 1000};
    a->regist.knockbackRate = 0.0f;  // it stays in the wave's reach
    return a;
  }
  // An owner of the enemies' group at the origin, attack 10.
  Animator* owner() {
    Animator* o = make(qeltest::standTable());
    o->attack.damage = 10;
    Animator::Starter s;
    s.position = Vector3(0, 0, 0.7f);
    s.group = qel::CollisionGroup::enemies;
    o->enter(&s);
    return o;
  }
  Animator* wave(Animator* o) {
    Animator* w = qel::createVirleshShockwave(o);
    Animator::Starter s;
    s.position = o->position;
    s.group = o->group;
    w->enter(&s);
    return w;
  }

  std::shared_ptr<wux::physics::World> world;
  wux::base::Task task;
  std::unique_ptr<wux::physics::RigidBody> ground;
};

TEST_F(GroundAttacksTest, ShockWaveGrowsAndHitsWithItsOwnersAttack) {
  Animator* owner = this->owner();
  Animator* near = target(3.0f);
  Animator* wave = this->wave(owner);
  EXPECT_EQ(wave->parent, owner);
  // Out of reach until the radius passes 3 (at 0.15 s) less the body's radius.
  frames(6);
  EXPECT_EQ(near->life.value, 1000u);
  frames(10);
  EXPECT_EQ(near->life.value, 990u);
  EXPECT_FLOAT_EQ(wave->attack.freeze, 0.4f);
  int n = 0;
  while (wave->useCount > 0 && n < 400) {
    frame();
    ++n;
  }
  EXPECT_EQ(wave->useCount, 0);  // it ends after its "run"

  Animator::Starter s;
  s.position = owner->position;
  Animator* rocks = qel::createIwamoriagari(owner);
  rocks->enter(&s);
  frames(int(rocks->timer.length(rocks->timer.indexOf("run")) * 60) + 3);
  EXPECT_EQ(rocks->useCount, 0);
}

TEST_F(GroundAttacksTest, ShockWaveRadiusOverTime) {
  // A body d units away (radius 0.2) is first touched when the radius
  // 4.0 × t / 0.2 reaches d − 0.2; one wave per body, since each hit stops
  // the wave's clock for its hit-stop.
  const struct {
    float distance;
    double firstHit;  // wave time of the testing frame; NaN: never
  } CASES[] = {{1.2f, 0.05}, {2.4f, 0.11}, {3.4f, 0.16}, {4.1f, 0.195}, {4.5f, NAN}};
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.distance);
    Animator* o = owner();
    Animator* body = target(c.distance);
    Animator* w = wave(o);
    double hitAt = NAN;
    for (int n = 0; n < 30 && std::isnan(hitAt); ++n) {
      const double before = w->timer.position.time;
      frame();
      if (body->life.value < 1000u) hitAt = before;
    }
    if (std::isnan(c.firstHit)) {
      EXPECT_TRUE(std::isnan(hitAt)) << "hit at " << hitAt;
    } else {
      EXPECT_NEAR(hitAt, c.firstHit, 1.0 / 60.0 + 1e-6);
    }
    o->terminate();
    body->terminate();
    frames(2);
    EXPECT_EQ(w->useCount, 0);  // it goes with its owner
  }
}

TEST_F(GroundAttacksTest, ShockWaveHitsABodyStandingInItAgainAfterOneSecond) {
  Animator* o = owner();
  Animator* body = target(3.0f);
  Animator* w = wave(o);
  std::vector<double> hits;  // wave times of the hitting frames
  uint32_t life = body->life.value;
  for (int n = 0; n < 400 && w->useCount > 0; ++n) {
    const double before = w->timer.position.time;
    frame();
    if (body->life.value != life) hits.push_back(before);
    life = body->life.value;
  }
  // Its "run" lasts under 2 s: a first hit while it grows and one more as
  // its second whole second begins, each with the full attack.
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_LT(hits[0], 0.2);
  EXPECT_GE(hits[1], 1.0);
  EXPECT_LT(hits[1], 1.0 + 2.5 / 60.0);
  EXPECT_EQ(body->life.value, 980u);
}

}  // namespace
