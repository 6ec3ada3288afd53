// Strikes tied to their owner's animation, and the dagger wielder's turning
// points and throws, on real animators in a scene.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "qel/core/input.h"
#include "qel/starters/strikes.h"
#include "qel/updaters/components.h"
#include "tests/qel/core/animator_fixture.h"

namespace {

using namespace qeltest;
using Starter = Animator::Starter;

// The fighter is created with the fixture's own input and plays attack0, with attack1 also
// available. Each striker the maker builds carries a Striker component made from its source, takes
// the handler it is given, sits one priority above its owner, and is recorded in `strikers`.
class StrikesTest : public AnimatorTest {
 protected:
  Animator* fighter() {
    Animator* o = Animator::create(*scene, &input, nullptr, "attack0",
                                   table({{"attack0", 1.0}, {"attack1", 1.0}}),
                                   std::span<const UpdaterFactory>());
    return o;
  }
  qel::StrikerMaker strikerMaker() {
    return [this](qel::StrikerSource* s, Animator::CollisionHandler h) {
      Animator* a = make(standTable(), {qel::toComponent<qel::Striker, 1>(s)});
      a->collision.handler = h;
      a->priority = s->owner->priority + 1;
      strikers.push_back(a);
      return a;
    };
  }
  // Returns a handler factory whose handler does nothing, so strike() accepts the source without
  // any collision effect.
  static Animator::HandlerFactory noHandler() {
    return [](Animator*) -> Animator::CollisionHandler {
      return [](Animator*, Animator::CollisionContext) {};
    };
  }
  qel::Input input;
  std::vector<Animator*> strikers;
};

// The spawner is bound while the owner plays attack0. Switching the owner's timer to attack1
// before the frame makes the striker free after a single frame. The pool then returns that same
// striker on the next spawn.
TEST_F(StrikesTest, StrikeTakesItsAnimationAtBindingAndEndsWhenTheOwnerLeavesIt) {
  Animator* owner = fighter();
  owner->enter(Vector3(0.0f, 0.0f, 0.0f));
  qel::StrikeEventSource event;
  event.radius = 0.5f;
  event.start = 0.0f;
  event.end = 0.5f;
  event.hitRate = 3;
  event.handlerFactory = noHandler();
  qel::Spawner spawn = qel::strike(&event, strikerMaker())(owner);
  Starter s;
  Animator* striker = spawn(&s);
  ASSERT_EQ(strikers.size(), 1u);
  EXPECT_EQ(striker->parent, owner);
  // The owner's transition to the next attack happens in the launching frame.
  owner->timer.update({owner->animationIndex("attack1"), 0.0});
  frame();
  EXPECT_TRUE(striker->isFree()) << "the striker ends in its first update";
  EXPECT_EQ(spawn(&s), striker) << "and is reused from the pool";
}

// A source whose handler factory is unset is rejected with this exact message when strike() is
// called, before any owner is bound. A null source is rejected too.
TEST_F(StrikesTest, StrikeWithoutAHandlerFactoryIsABuildError) {
  qel::StrikeEventSource event;
  try {
    qel::strike(&event, strikerMaker());
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()), "strike: the source has no handler factory");
  }
  EXPECT_THROW(qel::strike(nullptr, strikerMaker()), std::invalid_argument);
}

// Both spawners are bound to the same owner and share one DaggerState. Each bullet's event appends
// st->currentPoint() to `via`, so `via` lists the point that was current each time a bullet's
// event ran.
class DaggerTest : public StrikesTest {
 protected:
  void SetUp() override {
    StrikesTest::SetUp();
    owner = fighter();
    owner->enter(Vector3(0.0f, 0.0f, 0.0f));
    place =
        qel::addDaggerTurningPoint(&state, [this](Animator*) { return make(standTable()); })(owner);
    throwing = qel::throwDagger(&state, [this](qel::DaggerState* st, Animator*) {
      Animator* bullet = make(standTable());
      bullet->addEvent([this, st](Animator*) { via.push_back(st->currentPoint()); }, nullptr);
      return bullet;
    })(owner);
  }
  // Placing a turning point spawns nothing to the caller and writes the cursor into the starter's
  // position.
  void placeAt(float x) {
    input.cursor = Vector3(x, 0.0f, 0.7f);
    Starter s;
    EXPECT_EQ(place(&s), nullptr);
    EXPECT_EQ(s.position, input.cursor) << "the starter is overwritten with the cursor";
  }

  qel::DaggerState state;
  Animator* owner = nullptr;
  qel::Spawner place;
  qel::Spawner throwing;
  std::vector<Animator*> via;
};

// Points are placed at x = 1, 2 and 3, then the middle one is terminated and freed. A single throw
// records points 0 and 2, skipping the freed one, then null for the final dagger toward the
// cursor. After this walk, current stands at 4.
TEST_F(DaggerTest, ThrowReleasesOneDaggerPerLivePointThenOneToTheCursor) {
  placeAt(1.0f);
  placeAt(2.0f);
  placeAt(3.0f);
  state.points[1]->terminate();
  frame();
  ASSERT_TRUE(state.points[1]->isFree());
  Starter s;
  Animator* last = throwing(&s);
  EXPECT_EQ(via, (std::vector<Animator*>{state.points[0], state.points[2], nullptr}));
  EXPECT_EQ(state.current, 4u);
  EXPECT_NE(last, nullptr);

  // With no live point: one dagger, straight to the cursor.
  for (Animator* p : state.points) p->terminate();
  frames(2);
  via.clear();
  throwing(&s);
  EXPECT_EQ(via, (std::vector<Animator*>{nullptr}));
}

// Four placements fill the points. The fifth moves point 0 to x = 5 instead of making a new one,
// restarts its animation, and leaves next at 1.
TEST_F(DaggerTest, FifthTurningPointMovesTheFirst) {
  for (int i = 1; i <= 4; ++i) placeAt(float(i));
  // This frame advances the first point's animation time past 0, so the restart checked below can
  // be seen.
  frame();
  Animator* first = state.points[0];
  ASSERT_GT(first->timer.position.time, 0.0);
  placeAt(5.0f);
  EXPECT_EQ(first->position.x, 5.0f);
  EXPECT_EQ(first->timer.position.time, 0.0) << "its animation restarts";
  EXPECT_EQ(state.next, 1u);
}

// With a null state, both spawners bind even with null makers and an owner without input, and each
// spawn returns null. With a real state, binding a turning point to an owner without input throws.
TEST_F(DaggerTest, NullStateDoesNothingAndAnOwnerWithoutInputIsABuildError) {
  Animator* plain = make(standTable());
  Starter s;
  EXPECT_EQ(qel::throwDagger(nullptr, nullptr)(plain)(&s), nullptr);
  EXPECT_EQ(qel::addDaggerTurningPoint(nullptr, nullptr)(plain)(&s), nullptr);
  qel::DaggerState other;
  EXPECT_THROW(
      qel::addDaggerTurningPoint(&other, [this](Animator*) { return make(standTable()); })(plain),
      std::invalid_argument);
}

}  // namespace
