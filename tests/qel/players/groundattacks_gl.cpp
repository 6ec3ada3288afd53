// The shock wave on a ground plane: its sphere grows to 4 units over its
// first 0.2 s and hits a body in reach with its owner's attack; it and the
// rock upheaval end by themselves.
#include <gtest/gtest.h>

#include <memory>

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
    wux::file::Path::initialize(QEL_PROGRAM_DIR "/qel-datagen");
    qel::wire({});  // the collision rule, before the world steps
    world = std::make_shared<wux::physics::World>();
    scene->setUnique<wux::physics::World>("world", world);
    task = wux::base::curry(&stepWorld, world.get());
    scene->tasks.add(task, 100);
  }
  void TearDown() override { scene.reset(); }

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
  std::shared_ptr<wux::physics::World> world;
  wux::base::Task task;
};

TEST_F(GroundAttacksTest, ShockWaveGrowsAndHitsWithItsOwnersAttack) {
  Animator* owner = make(qeltest::standTable());
  owner->attack.damage = 10;
  Animator::Starter s;
  s.position = Vector3(0, 0, 0.7f);
  s.group = qel::CollisionGroup::enemies;
  owner->enter(&s);
  Animator* near = target(3.0f);
  Animator* wave = qel::createVirleshShockwave(owner);
  EXPECT_EQ(wave->parent, owner);
  wave->enter(&s);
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
  // It ends after its "run"; its hit list was cleared at 1.0 s of its
  // clock (a second hit needs the contact reported again).
  EXPECT_EQ(wave->useCount, 0);
  EXPECT_LE(near->life.value, 990u);

  Animator* rocks = qel::createIwamoriagari(owner);
  rocks->enter(&s);
  frames(int(rocks->timer.length(rocks->timer.indexOf("run")) * 60) + 3);
  EXPECT_EQ(rocks->useCount, 0);
}

}  // namespace
