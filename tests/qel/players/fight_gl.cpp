// A scripted fight on the generated data under Xvfb: a fighter of each
// weapon class (the doll waits for its dolls), built by the game's builder with the game's hooks,
// runs its left chain (button held frame by frame) among dummy targets standing in reach; the
// targets count the hits their collision handlers receive, and one screenshot per class is saved in
// the build folder for review.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/core/input.h"
#include "qel/core/wiring.h"
#include "qel/players/fighter.h"
#include "qel/updaters/movement.h"
#include "tests/qel/core/animator_fixture.h"
#include "tests/support/png_writer.h"
#include "wux/file/path.h"
#include "wux/physics/rigidbody.h"
#include "wux/physics/shape.h"
#include "wux/physics/world.h"

namespace {

using qel::Animator;
using qel::Vector3;

constexpr int WIDTH = 320, HEIGHT = 240;

class FightTest : public qeltest::AnimatorTest {
 protected:
  void SetUp() override {
    AnimatorTest::SetUp();
    wux::file::Path::initialize(QEL_PROGRAM_DIR "/qel-datagen");
    qel::wire({});  // the collision rule
    loop->step = 1.0 / 30.0;
    fighters = qel::SceneFighters::of(*scene, 8);
    wux::video::Camera* camera = scene->camera();
    camera->position = Vector3(0.0f, -5.0f, 1.6f);
    Vector3 view(0.0f, 1.0f, -0.2f);
    view.normalize();
    camera->orientation()->lookat(view);
  }
  void TearDown() override { qel::wire({}); }

  // One drawn frame of the scene.
  void drawnFrame() { scene->execute(0); }

  void save(const std::string& name) {
    std::vector<uint8_t> px(size_t(WIDTH) * HEIGHT * 4, 0);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    qeltest::writeRgbaPng(std::string(QEL_TEST_BINARY_DIR) + "/fight_" + name + ".png", WIDTH,
                          HEIGHT, px);
  }

  qel::SceneFighters* fighters = nullptr;
};

struct Target {
  int hits = 0;
};

void counted(Target* t, Animator*, Animator::CollisionContext c) {
  if (c.result != qel::CollisionResult::none) ++t->hits;
}

TEST_F(FightTest, EveryClassRunsItsLeftChainAmongDummies) {
  struct Case {
    const char* weapon;
    int held;  // frames the left button is held
  } cases[] = {
      {"ironsword", 40},    {"irontwinblade", 50}, {"irongreatsword", 60}, {"deathscythe", 60},
      {"krando", 70},       {"gersk", 70},         {"sotobaff", 30},       {"woodbow", 40},
      {"ironvolmitar", 80}, {"steeldagger", 40},
  };
  auto world = std::make_shared<wux::physics::World>();
  scene->setUnique<wux::physics::World>("world", world);
  wux::physics::RigidBody ground(
      0.0f, nullptr, std::make_shared<wux::physics::StaticPlaneShape>(0.0f, 0.0f, 1.0f, 0.0f),
      wux::physics::CollisionObjectContainer{
          std::make_shared<qel::AnimatorCollisionContainer>(nullptr), 0},
      Vector3(0.0f, 0.0f, 0.0f));
  ground.enter(*world, qel::CollisionGroup::neutral, 0xFFFF);
  wux::base::Task step = [w = world.get()](int32_t) -> int32_t {
    w->update(float(1.0 / 30.0));
    return 0;
  };
  scene->tasks.add(step, 100);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.weapon);
    const qel::Equipment items[] = {qel::Equipment(c.weapon), qel::Equipment("woodring")};
    Animator* fighter = qel::createPlayer(qel::playerHooks(), fighters, "dalvek", items,
                                          qel::CookBonus{}, Animator::Event());
    Target target;
    // Dummies all around: the generated armature's blades sweep wherever
    // its made-up bones carry them.
    std::vector<Animator*> dummies;
    for (int k = 0; k < 8; ++k) {
      Animator* dummy = Animator::create(*scene, nullptr, "stand", qeltest::standTable(),
                                         qel::characterController(0.4f, 1.4f));
      dummy->life.set(1000000);
      dummy->collision.handler = wux::base::curry(&counted, &target);
      Animator::Starter d;
      const float angle = float(k) * 0.785398f;
      d.position = Vector3(0.75f * std::cos(angle), 0.75f * std::sin(angle), 0.05f);
      d.group = qel::CollisionGroup::enemies;
      dummy->enter(&d);
      dummies.push_back(dummy);
    }
    Animator::Starter s;
    s.position = Vector3(0.0f, 0.0f, 0.05f);
    s.group = qel::CollisionGroup::players;
    fighter->enter(&s);
    // The cursor straight above: the fighter turns nowhere.
    fighter->input->cursor = Vector3(0.0f, 0.0f, 0.7f);

    for (int f = 0; f < c.held + 40; ++f) {
      fighter->input->buttons[qel::Input::attack] = f < c.held;
      for (Animator* d : dummies) d->life.fill();
      drawnFrame();
      if (f == 12) save(c.weapon);
    }
    EXPECT_GT(target.hits, 0);
    RecordProperty(std::string("hits_") + c.weapon, target.hits);
    fighter->terminate();
    for (Animator* d : dummies) d->terminate();
    drawnFrame();
  }
}

}  // namespace
