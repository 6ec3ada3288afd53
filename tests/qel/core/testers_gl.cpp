// The animator's physics testers in a real Bullet world: which collision
// groups a sweep, a contact test and an offset contact test touch.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "qel/core/animator.h"
#include "tests/qel/core/animator_fixture.h"
#include "wux/physics/collisionobject.h"
#include "wux/physics/dispatcher.h"
#include "wux/physics/shape.h"
#include "wux/physics/world.h"

namespace {

using namespace qeltest;
using qel::Animator;
using qel::AnimatorCollisionContainer;
using wux::physics::CollisionObject;
using wux::physics::SphereShape;

// The groups of the targets and testers.
constexpr uint16_t N = qel::CollisionGroup::neutral;
// The group values double as set members in the expectations, compared against each target's
// group.
constexpr uint16_t P = qel::CollisionGroup::players;
constexpr uint16_t E = qel::CollisionGroup::enemies;
constexpr uint16_t T = qel::CollisionGroup::triggers;

// The dispatcher callback is a plain function with no capture, so this global points it at the
// running fixture's list. SetUp sets it and TearDown clears it.
std::vector<std::pair<Animator*, Animator*>>* touches = nullptr;

// Stores the two animators of each reported touch in whatever order the dispatcher gives them.
void record(AnimatorCollisionContainer* a, AnimatorCollisionContainer* b, Vector3*) {
  touches->emplace_back(a->animator, b->animator);
}

class TesterTest : public AnimatorTest {
 protected:
  // There are three sphere targets of radius 0.5 at the origin, in the neutral, enemy and trigger
  // groups, each entered with mask 0xFFFF. No target is a player, so a player tester can meet at
  // most the enemy and trigger targets.
  void SetUp() override {
    AnimatorTest::SetUp();
    touches = &seen;
    wux::physics::add(dispatcher, &record);
    // One target per group, all around the origin.
    for (uint16_t g : {N, E, T}) {
      Animator* t = make(standTable());
      t->group = g;
      auto object = std::make_unique<CollisionObject>(
          std::make_shared<SphereShape>(0.5f), t->collisionContainer(), Vector3(0.0f, 0.0f, 0.0f));
      object->setPosition(Vector3(0.0f, 0.0f, 0.0f));
      object->enter(*t->world(), g, 0xFFFF);
      targets.push_back(t);
      objects.push_back(std::move(object));
    }
  }
  void TearDown() override {
    objects.clear();
    touches = nullptr;
  }

  // Groups of the targets the tester touched.
  std::set<int> touchedGroups(Animator* tester) {
    std::set<int> groups;
    // Only the other side of each pair counts, and `seen` is cleared so the next call starts
    // empty.
    for (auto [a, b] : seen) {
      EXPECT_TRUE(a == tester || b == tester) << "every report names the tester";
      groups.insert((a == tester ? b : a)->group);
    }
    seen.clear();
    return groups;
  }

  wux::physics::CollisionDispatcher<AnimatorCollisionContainer> dispatcher;
  std::vector<std::pair<Animator*, Animator*>> seen;
  std::vector<Animator*> targets;
  std::vector<std::unique_ptr<CollisionObject>> objects;
};

// The sweep runs from y = −3 to 3 through the targets, and the contact test sits at the origin.
// The offset test starts at y = −2 and reaches the origin. An enemy tester touches only triggers,
// or neutral and triggers when asked, and never its own group.
TEST_F(TesterTest, TestersSkipTheirOwnGroupAndNeutralUnlessAsked) {
  enum Kind { SWEEP, CONTACT, OFFSET };
  struct Case {
    Kind kind;
    bool touchNeutral;
    uint16_t group;
    std::set<int> touched;
  } cases[] = {
      {SWEEP, false, E, {T}},   {SWEEP, true, E, {N, T}},   {SWEEP, false, P, {E, T}},
      {CONTACT, false, E, {T}}, {CONTACT, true, E, {N, T}}, {CONTACT, true, T, {N, E}},
      {OFFSET, false, E, {T}},  {OFFSET, true, E, {N, T}},
  };
  for (const auto& c : cases) {
    Animator* a = make(standTable());
    a->group = c.group;
    a->position =
        Vector3(0.0f, -2.0f, 0.0f);  // facing +y: the offset (0, 2, 0) lands on the targets
    auto shape = std::make_shared<SphereShape>(0.25f);
    if (c.kind == SWEEP) {
      a->tester(shape, c.touchNeutral)(Vector3(0.0f, -3.0f, 0.0f), Vector3(0.0f, 3.0f, 0.0f));
    } else if (c.kind == CONTACT) {
      a->position = Vector3(0.0f, 0.0f, 0.0f);
      a->contactTester(shape, c.touchNeutral)();
    } else {
      a->contactTesterOffset(shape, c.touchNeutral)(Vector3(0.0f, 2.0f, 0.0f));
    }
    EXPECT_EQ(touchedGroups(a), c.touched)
        << "kind " << c.kind << " flag " << c.touchNeutral << " group " << c.group;
  }
}

// The position and group are read each time the tester is called, not when it is made.
TEST_F(TesterTest, ContactTesterFollowsTheAnimatorAndItsCurrentGroup) {
  Animator* a = make(standTable());
  a->group = E;
  auto test = a->contactTester(std::make_shared<SphereShape>(0.25f), false);
  a->position = Vector3(5.0f, 5.0f, 0.0f);
  test();
  EXPECT_TRUE(touchedGroups(a).empty()) << "far from the targets";
  a->position = Vector3(0.1f, 0.0f, 0.0f);
  test();
  EXPECT_EQ(touchedGroups(a), (std::set<int>{T}));
  a->group = T;  // the same tester now skips that group instead
  test();
  EXPECT_EQ(touchedGroups(a), (std::set<int>{E}));
}

// This tester was made while the animator was neutral, so it skips neither the enemy nor the
// trigger target. Leaving out neutral comes from the flag, even though the animator is an enemy
// when it tests.
TEST_F(TesterTest, OffsetTesterKeepsTheMaskOfTheGroupItWasMadeWith) {
  Animator* a = make(standTable());  // neutral while it is built
  auto test = a->contactTesterOffset(std::make_shared<SphereShape>(0.25f), false);
  a->group = E;
  a->position = Vector3(-2.0f, 0.0f, 0.0f);
  a->orientation.lookat(Vector3(1.0f, 0.0f, 0.0f));  // local +y is world +x
  test(Vector3(0.0f, 2.0f, 0.0f));
  EXPECT_EQ(touchedGroups(a), (std::set<int>{E, T}));
}

}  // namespace
