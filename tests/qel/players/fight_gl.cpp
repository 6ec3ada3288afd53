// A scripted fight on the generated data under Xvfb: a fighter of each
// weapon class, built by the game's builder with the game's hooks, runs its
// left chain (button held frame by frame) among dummy targets standing in
// reach, and a doll fighter runs its charged and plain left attacks and its
// right attack at a dummy ahead; the targets count the hits their
// collision handlers receive, and one screenshot per class is saved in the
// build folder for review.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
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
    wux::file::Path::initialize(std::string(QEL_PROGRAM_DIR) + "/qel-datagen");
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

// A physics world with a ground plane, stepped in the scene.
struct Ground {
  explicit Ground(wux::system::Scene& scene)
      : world(std::make_shared<wux::physics::World>()),
        plane(0.0f, nullptr,
              std::make_shared<wux::physics::StaticPlaneShape>(0.0f, 0.0f, 1.0f, 0.0f),
              wux::physics::CollisionObjectContainer{
                  std::make_shared<qel::AnimatorCollisionContainer>(nullptr), 0},
              Vector3(0.0f, 0.0f, 0.0f)) {
    scene.setUnique<wux::physics::World>("world", world);
    plane.enter(*world, qel::CollisionGroup::neutral, 0xFFFF);
    wux::base::Task step = [w = world.get()](int32_t) -> int32_t {
      w->update(float(1.0 / 30.0));
      return 0;
    };
    scene.tasks.add(step, 100);
  }
  std::shared_ptr<wux::physics::World> world;
  wux::physics::RigidBody plane;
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
  Ground ground(*scene);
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

// A sword's chain hits what stands straight ahead, against the fighter or a
// step away, small or large: the blade sweeps in front of the fighter, not
// only through bodies pressed into its own (an enemy busy with another
// player, which never comes close, could not be hit).
TEST_F(FightTest, ASwordsChainHitsATargetStraightAhead) {
  struct Case {
    float radius;  // the target's body: a player's, the first floor's enemy's
    float gap;     // between the two bodies
  } cases[] = {{0.4f, 0.0f}, {0.4f, 0.4f}, {0.8f, 0.0f}, {0.8f, 0.4f}};
  Ground ground(*scene);
  for (const Case& c : cases) {
    const float distance = qel::PLAYER_WIDTH + c.radius + c.gap;
    SCOPED_TRACE("radius " + std::to_string(c.radius) + " at " + std::to_string(distance));
    const qel::Equipment items[] = {qel::Equipment("woodsword"), qel::Equipment("woodring")};
    Animator* fighter = qel::createPlayer(qel::playerHooks(), fighters, "brakkel", items,
                                          qel::CookBonus{}, Animator::Event());
    Target target;
    Animator* dummy = Animator::create(*scene, nullptr, "stand", qeltest::standTable(),
                                       qel::characterController(c.radius, 1.4f));
    dummy->life.set(1000000);
    dummy->collision.handler = wux::base::curry(&counted, &target);
    Animator::Starter d;
    d.position = Vector3(0.0f, distance, 0.05f);
    d.group = qel::CollisionGroup::enemies;
    dummy->enter(&d);
    Animator::Starter s;
    s.position = Vector3(0.0f, 0.0f, 0.05f);
    s.group = qel::CollisionGroup::players;
    fighter->enter(&s);
    // Pressed and let go every four frames, as a player mashes the button,
    // the cursor on the target.
    for (int f = 0; f < 40 && target.hits == 0; ++f) {
      fighter->input->cursor = dummy->position;
      fighter->input->buttons[qel::Input::attack] = (f / 4) % 2 == 0;
      drawnFrame();
    }
    EXPECT_GT(target.hits, 0);
    fighter->terminate();
    dummy->terminate();
    drawnFrame();
  }
}

// The doll class at a dummy 4 units ahead: a charged left attack (the four
// dolls fly out beside the fighter and fire the long laser), a plain one,
// then the right attack held (the target cursor marks the dummy, the right
// dolls fly behind the fighter, on to the cursor and fire at the mark).
// What hits tells which projectile flew: the plain laser knocks back 6, the
// "tembra" left laser 3 and its right beam 4, the "inupindrel" daggers 2;
// a charged left shot deals twice a plain one, and with a special-move
// skill three times that (the "inupindrel" dagger keeps its own damage).
TEST_F(FightTest, EveryDollRunsItsChainAtADummy) {
  struct Case {
    const char* weapon;
    float left, right;  // the knock-back of the left and the right projectile
    int special;        // the special-move skill's factor on a charged left shot
  } cases[] = {
      {"mithrildoll", 6.0f, 6.0f, 3},
      {"tembra", 3.0f, 4.0f, 3},
      {"inupindrel", 2.0f, 2.0f, 1},
  };
  struct Hits {
    std::vector<float> knockbacks;
    int damage = 0;  // the most one hit dealt
  };
  Ground ground(*scene);
  const Vector3 mark(0.0f, 4.0f, 0.7f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weapon);
    Hits hits;
    // A fighter whose ring carries the attack skill given (its shots take
    // it when their pools make them, as the fighter is built; a unique
    // weapon's skills are its own).
    Animator* fighter = nullptr;
    auto newFighter = [&](std::string skill) {
      if (fighter != nullptr) fighter->terminate();
      qel::Equipment items[] = {qel::Equipment(c.weapon), qel::Equipment("woodring")};
      items[1].attackSkillCode = std::move(skill);
      fighter = qel::createPlayer(qel::playerHooks(), fighters, "dalvek", items, qel::CookBonus{},
                                  Animator::Event());
      Animator::Starter s;
      s.position = Vector3(0.0f, 0.0f, 0.05f);
      s.group = qel::CollisionGroup::players;
      fighter->enter(&s);
      fighter->input->cursor = mark;
    };
    // A fresh dummy for each attack: the hits knock the last one away.
    Animator* dummy = nullptr;
    auto newDummy = [&] {
      if (dummy != nullptr) dummy->terminate();
      dummy = Animator::create(*scene, nullptr, "stand", qeltest::standTable(),
                               qel::characterController(0.4f, 1.4f));
      dummy->life.set(1000000);
      dummy->collision.handler = [&hits](Animator*, Animator::CollisionContext h) {
        if (h.result == qel::CollisionResult::none || h.other == nullptr) return;
        hits.knockbacks.push_back(h.other->attack.knockback);
        hits.damage = std::max(hits.damage, h.damage);
      };
      Animator::Starter d;
      d.position = Vector3(0.0f, 4.0f, 0.05f);
      d.group = qel::CollisionGroup::enemies;
      dummy->enter(&d);
    };
    // Runs n frames with the buttons as given, the cursor at aim.
    auto play = [&](int n, bool left, bool right, Vector3 aim) {
      qel::Input& input = *fighter->input;
      input.cursor = aim;
      for (int f = 0; f < n; ++f) {
        input.buttons[qel::Input::attack] = left;
        input.buttons[qel::Input::special] = right;
        dummy->life.fill();
        drawnFrame();
      }
      input.buttons[qel::Input::attack] = false;
      input.buttons[qel::Input::special] = false;
    };
    // The fighter runs to the cursor while it stands and no button is
    // held: at rest the cursor stays just above it.
    auto rest = [&](int n) {
      play(n, false, false, fighter->position + Vector3(0.0f, 0.0f, 0.7f));
    };
    // The hits of one attack, until its shots have gone (the left
    // "inupindrel" daggers stay four seconds). The cursor is at the mark
    // when the attack starts and at moveTo from the third frame on.
    auto attack = [&](int held, int after, bool left, bool right, Vector3 moveTo) {
      hits = Hits();
      newDummy();
      play(2, left, right, mark);
      play(held - 2, left, right, moveTo);
      play(after, false, false, moveTo);
      rest(150);
      return hits;
    };

    newFighter("");
    // The left attacks turn the fighter to the cursor until the dolls are out.
    const Hits charged = attack(40, 30, true, false, mark);
    const Hits plain = attack(2, 30, true, false, mark);
    // The mark is where the cursor was when the target cursor appeared; the
    // input cursor then moves aside, where the dolls fly to fire at the mark.
    const Hits right = attack(30, 0, false, true, Vector3(2.5f, 2.0f, 0.7f));
    EXPECT_FALSE(charged.knockbacks.empty());
    EXPECT_FALSE(plain.knockbacks.empty());
    EXPECT_FALSE(right.knockbacks.empty());
    for (float k : charged.knockbacks) EXPECT_FLOAT_EQ(k, c.left);
    for (float k : plain.knockbacks) EXPECT_FLOAT_EQ(k, c.left);
    for (float k : right.knockbacks) EXPECT_FLOAT_EQ(k, c.right);
    EXPECT_NEAR(charged.damage, 2 * plain.damage, 1);
    RecordProperty(
        std::string("hits_") + c.weapon,
        int(charged.knockbacks.size() + plain.knockbacks.size() + right.knockbacks.size()));

    // One picture mid-attack for review: the right dolls out at the cursor.
    newDummy();
    play(2, false, true, mark);
    play(10, false, true, Vector3(2.5f, 2.0f, 0.7f));
    save(c.weapon);
    rest(150);

    newFighter("hissatsu");
    const Hits special = attack(40, 30, true, false, mark);
    EXPECT_FALSE(special.knockbacks.empty());
    EXPECT_NEAR(special.damage, c.special * charged.damage, c.special);
    fighter->terminate();
    dummy->terminate();
    drawnFrame();
  }
}

}  // namespace
