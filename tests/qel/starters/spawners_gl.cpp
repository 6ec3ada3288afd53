// Pools, sounds and owner actions of the generic starters, on real
// animators in a scene.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "qel/core/input.h"
#include "qel/starters/spawners.h"
#include "tests/qel/core/animator_fixture.h"

namespace {

using namespace qeltest;
using qel::AnimatorMaker;
using Starter = Animator::Starter;

// Adds two helpers to the animator fixture: a maker that records every animator it builds, so a
// test can count how often a pool had to grow, and an owner whose input stays null unless one is
// given.
class StartersTest : public AnimatorTest {
 protected:
  // A maker of plain "stand" animators whose parent is nothing, counting
  // what it made.
  AnimatorMaker maker(std::vector<Animator*>* made, double length = 1.0) {
    // The returned maker ignores its Animator* argument and writes through the captured `made`
    // pointer, so that vector must outlive every spawner built from it.
    return [this, made, length](Animator*) {
      Animator* a = make(table({{"stand", length}}));
      made->push_back(a);
      return a;
    };
  }
  Animator* owner(qel::Input* input = nullptr) {
    Animator* o = make(standTable());
    o->input = input;
    return o;
  }
};

// Two spawns while both animators are in use give two distinct animators. After the second is
// terminated and a frame has run, the next spawn hands back that same animator rather than calling
// the maker a third time.
TEST_F(StartersTest, PoolReusesAnEndedAnimatorAndGrowsOnlyWhenAllAreInUse) {
  std::vector<Animator*> made;
  Animator::Spawner spawn = qel::startFromPool({maker(&made)})(owner());
  Starter s;
  s.position = Vector3(1.0f, 2.0f, 3.0f);
  s.group = qel::CollisionGroup::enemies;
  Animator* first = spawn(&s);
  Animator* second = spawn(&s);
  ASSERT_NE(first, second);
  EXPECT_EQ(first->position, s.position);
  EXPECT_EQ(first->group, qel::CollisionGroup::enemies)
      << "the spawned animator takes the starter's group";
  second->terminate();
  // isFree is checked only after this frame, so the reuse below is tested on an animator the scene
  // has already let go.
  frame();  // the second leaves; the first stays in use
  ASSERT_TRUE(second->isFree());
  ASSERT_FALSE(first->isFree());
  Animator* third = spawn(&s);
  EXPECT_EQ(third, second) << "the ended animator is reused";
  EXPECT_EQ(made.size(), 2u) << "the pool holds two animators";
}

// Each call of one factory binds a pool of its own. The free animator in owner one's pool is
// invisible to owner two, so the maker runs twice.
TEST_F(StartersTest, TwoOwnersOfOneFactoryNeverShareAnimators) {
  std::vector<Animator*> made;
  qel::SpawnerFactory factory = qel::startFromPool({maker(&made)});
  Animator::Spawner one = factory(owner());
  Animator::Spawner two = factory(owner());
  Starter s;
  Animator* a = one(&s);
  a->terminate();
  frame();
  ASSERT_TRUE(a->isFree());
  Animator* b = two(&s);
  EXPECT_NE(a, b) << "the second owner's pool makes its own animator";
  EXPECT_EQ(made.size(), 2u);
}

// One spawn with two makers enters one animator from each, and the log shows m1 before m2. The
// spawner itself returns null, not either animator. An empty span of makers is rejected when the
// factory is built, before any owner is bound.
TEST_F(StartersTest, SeveralMakersEnterOneOfEachInOrderAndReturnNull) {
  std::vector<Animator*> made;
  Log order;
  // `name` is copied into each maker because `logged`'s parameter is gone once `logged` returns.
  // `order` and the fixture are taken by reference, and both outlive the spawner within this test.
  auto logged = [&](std::string name) -> AnimatorMaker {
    return [&, name](Animator*) {
      Animator* a = make(standTable());
      a->addEvent([&order, name](Animator*) { order.push_back(name); }, nullptr);
      return a;
    };
  };
  Animator::Spawner spawn = qel::startFromPool({logged("m1"), logged("m2")})(owner());
  Starter s;
  EXPECT_EQ(spawn(&s), nullptr);
  EXPECT_EQ(order, (Log{"m1", "m2"}));
  EXPECT_THROW(qel::startFromPool(std::span<const AnimatorMaker>()), std::invalid_argument);
}

// Binding a sound factory to two owners yields spawners with the same binding. The path names a
// file that is absent, yet spawning still returns null and throws nothing.
TEST_F(StartersTest, PlayGivesEveryOwnerTheSameSpawner) {
  qel::SpawnerFactory f = qel::play(wux::audio::Sound(wux::file::Path("$LIB/se/missing.wav")));
  Animator::Spawner a = f(owner());
  Animator::Spawner b = f(owner());
  EXPECT_TRUE(a.sameBinding(b));
  Starter s;
  EXPECT_EQ(a(&s), nullptr);
}

// Each owner action returns the owner itself and never a new animator. The starter sits far from
// the owner at (50, 50, 50) and affects none of the results.
TEST_F(StartersTest, OwnerActionsActOnTheOwnerAndIgnoreThePose) {
  qel::Input input;
  Animator* o = owner(&input);
  o->enter(Vector3(0.0f, 0.0f, 0.0f));
  Starter far;
  far.position = Vector3(50.0f, 50.0f, 50.0f);

  // Front is (0, 1, 0) here. From (0, 0, 5), a back impulse of 2 gives (0, −2, 0). A front impulse
  // of 3 then gives (0, 3, 0), not (0, 1, 0). So each impulse replaces the velocity, including its
  // vertical 5, instead of adding to it.
  o->velocity = Vector3(0.0f, 0.0f, 5.0f);
  EXPECT_EQ(qel::addBackImpulse(2.0f)(o)(&far), o);
  EXPECT_EQ(o->velocity, Vector3(0.0f, -2.0f, 0.0f));
  EXPECT_EQ(qel::addFrontImpulse(3.0f)(o)(&far), o);
  EXPECT_EQ(o->velocity, Vector3(0.0f, 3.0f, 0.0f));

  Vector3 target;
  input.cursor = Vector3(4.0f, -2.0f, 0.7f);
  EXPECT_EQ(qel::copyCursorPosition(&target)(o)(&far), o);
  EXPECT_EQ(target, input.cursor);

  // The cursor is at (0, −5, 9) from the origin. Front turns to −y, and front.z stays 0: the
  // cursor's height plays no part in the turn.
  input.cursor = Vector3(0.0f, -5.0f, 9.0f);
  qel::lookatCursor()(o)(&far);
  EXPECT_NEAR(o->orientation.front.y, -1.0f, 1e-6f);
  EXPECT_NEAR(o->orientation.front.z, 0.0f, 1e-6f);

  input.cursor = Vector3(0.0f, 0.0f, 3.0f);  // straight above: nothing turns
  auto before = o->orientation.front;
  qel::lookatCursor()(o)(&far);
  EXPECT_EQ(o->orientation.front, before);

  // The owner is marked terminated but keeps its position at the origin. It is not moved to the
  // starter's.
  EXPECT_EQ(qel::terminateMe()(o)(&far), o);
  EXPECT_TRUE(o->terminated);
  EXPECT_EQ(o->position, Vector3(0.0f, 0.0f, 0.0f));
}

// The owner stands at (1, 1, 0) with velocity (7, 7, 7), so any case that leaves it alone shows
// up. Tracing the cases: at 0.5 the owner turns but the speed is 0; at 1.2 the speed is (1.2 − 1)
// / 0.5 × 10 = 4; at 3 it is the full 10. The y and z components come out 0, so the result
// replaces the old velocity.
TEST_F(StartersTest, StrikeImpulseScalesWithTheCursorDistance) {
  struct Case {
    float distance;
    bool turns;
    float speed;
  };
  const Case cases[] = {
      {0.05f, false, 0.0f},  // too close: neither orientation nor velocity changes
      {0.5f, true, 0.0f},    // turns but stops within one unit
      {1.2f, true, 4.0f},    // (1.2 − 1) / 0.5 of 10
      {3.0f, true, 10.0f},   // full speed from 1.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    qel::Input input;
    Animator* o = owner(&input);
    o->enter(Vector3(1.0f, 1.0f, 0.0f));
    o->velocity = Vector3(7.0f, 7.0f, 7.0f);
    // The cursor's z of 0.7 differs from the owner's 0, yet the expected speeds use only the x
    // distance.
    input.cursor = Vector3(1.0f - c.distance, 1.0f, 0.7f);  // toward −x
    Starter s;
    EXPECT_EQ(qel::addStrikeImpulse(10.0f)(o)(&s), o);
    if (!c.turns) {
      EXPECT_EQ(o->orientation.front, Vector3(0.0f, 1.0f, 0.0f));
      EXPECT_EQ(o->velocity, Vector3(7.0f, 7.0f, 7.0f));
      continue;
    }
    EXPECT_NEAR(o->orientation.front.x, -1.0f, 1e-6f);
    EXPECT_NEAR(o->velocity.x, -c.speed, 1e-4f);
    EXPECT_EQ(o->velocity.y, 0.0f);
    EXPECT_EQ(o->velocity.z, 0.0f) << "the vertical velocity becomes 0";
  }
}

// Binding lookatCursor, addStrikeImpulse or copyCursorPosition to an owner with a null input
// throws invalid_argument. Only the message's shared tail is checked. The front impulse and
// terminateMe need no input and bind without error.
TEST_F(StartersTest, CursorActionsOnAnOwnerWithoutInputAreBuildErrors) {
  Animator* o = owner();
  Vector3 target;
  for (auto factory :
       {qel::lookatCursor(), qel::addStrikeImpulse(1.0f), qel::copyCursorPosition(&target)}) {
    try {
      factory(o);
      ADD_FAILURE() << "bound without an input";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(": the owner has no input"), std::string::npos);
    }
  }
  EXPECT_NO_THROW(qel::addFrontImpulse(1.0f)(o));
  EXPECT_NO_THROW(qel::terminateMe()(o));
}

}  // namespace
