// Attachments: children placed and turned by their parent, clocks copied,
// lifetimes bounded by the parent's animation, and the trailing companion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <type_traits>

#include "qel/updaters/attachments.h"
#include "qel/updaters/gui.h"
#include "tests/support/behaviour_harness.h"

namespace {

using namespace behaviour;
using qel::Animator;

// DT is the step the bench advances each frame, so one frame moves every timer by 1/60 s and the
// 14/30 s lifetime below spans 28 frames.
constexpr double DT = 1.0 / 60.0;

// A single number must never be taken for an offset.
static_assert(!std::is_convertible_v<float, Vector3>);
// These checks run at compile time: if a scalar converted implicitly to Vector3, a call such as
// syncParent(parent, 15) could bind the offset overload instead of the frame-count one.
static_assert(!std::is_convertible_v<int, Vector3>);
static_assert(!std::is_convertible_v<double, Vector3>);

// Positions and axes come from float rotations and are rarely exact, so each component is compared
// within 1e-5 and any failure carries the label.
void expectNear(const Vector3& v, Vector3 expected, const char* what) {
  EXPECT_NEAR(v.x, expected.x, 1e-5) << what;
  EXPECT_NEAR(v.y, expected.y, 1e-5) << what;
  EXPECT_NEAR(v.z, expected.z, 1e-5) << what;
}

class AttachmentsTest : public testing::Test {
 protected:
  // Each parent gets "stand" and "attack" of 2 s each and no updaters, is entered at p and turned
  // to look along facing; the attack entry is what syncTimer and the lifetime tests switch to.
  Animator* parentAt(Vector3 p, Vector3 facing) {
    Animator* parent = bench.make(animations({{"stand", 2.0}, {"attack", 2.0}}), {});
    parent->enter(p);
    parent->orientation.lookat(facing);
    return parent;
  }
  // The child's only updater is f, with a one-second "stand" table unless a test passes the
  // parent's animation names, as the syncTimer check does.
  Animator* child(UpdaterFactory f, std::vector<Animation> table = {{"stand", 1.0}}) {
    Animator* c = bench.make(animations(std::move(table)), {f});
    c->priority = 1;  // after its parent, as builders order them
    return c;
  }
  // Every animator the tests make lives in this bench; the fixture is rebuilt for each test, so
  // animators never carry over between tests.
  BehaviourScene bench{DT};
};

TEST_F(AttachmentsTest, FollowersTakeTheParentsPlaceAndTurnAsTheyAreTold) {
  // The offset is read in the parent's frame, x along its right, y along its front, z up: with the
  // parent at (1,2,0) facing +x, every row expects (1,2,0) + 2·(1,0,0) + 1·(0,0,1) = (3,2,1).
  const Vector3 offset(0.0f, 2.0f, 1.0f);
  // turns=false means the child keeps its own front (the default +y); turns=true copies the
  // parent's axes; backward negates front and right but keeps up.
  const struct {
    const char* name;
    UpdaterFactory (*factory)(Animator*, Vector3);
    bool turns;
    bool backward;
  } table[] = {
      {"syncParent", &qel::syncParent, false, false},
      {"syncParentOrientation", &qel::syncParentOrientation, true, false},
      {"syncParentOrientationI", &qel::syncParentOrientationI, true, true},
  };
  for (const auto& row : table) {
    // The parent faces +x, so its front is +x and its right -y.
    Animator* parent = parentAt(Vector3(1.0f, 2.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f));
    Animator* c = child(row.factory(parent, offset));
    EXPECT_EQ(c->parent, parent) << row.name;
    // The entry position (9,9,9) is overwritten in the first frame, which shows the follower sets
    // the position rather than adding to it.
    c->enter(Vector3(9.0f, 9.0f, 9.0f));
    bench.frame();
    expectNear(c->position, Vector3(3.0f, 2.0f, 1.0f), row.name);
    if (!row.turns) {
      expectNear(c->orientation.front, Vector3(0.0f, 1.0f, 0.0f), row.name);
    } else if (!row.backward) {
      expectNear(c->orientation.front, Vector3(1.0f, 0.0f, 0.0f), row.name);
      expectNear(c->orientation.right, Vector3(0.0f, -1.0f, 0.0f), row.name);
    } else {
      expectNear(c->orientation.front, Vector3(-1.0f, 0.0f, 0.0f), row.name);
      expectNear(c->orientation.right, Vector3(0.0f, 1.0f, 0.0f), row.name);
      expectNear(c->orientation.up, Vector3(0.0f, 0.0f, 1.0f), row.name);
    }
    // Ending the parent must end the child within one frame, so its useCount drops to 0.
    parent->terminate();
    bench.frame();
    EXPECT_EQ(c->useCount, 0) << row.name << " ends with its parent";
  }
}

TEST_F(AttachmentsTest, TheBackwardFollowerOfAParentFacingPlusYFacesMinusY) {
  Animator* parent = parentAt(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f));
  Animator* c = child(qel::syncParentOrientationI(parent, Vector3(0.0f, 0.0f, 0.0f)));
  c->enter(Vector3(0.0f, 0.0f, 0.0f));
  bench.frame();
  // A parent facing +y has right +x; the backward follower negates both, giving front -y and right
  // -x with up still +z, the same rule as the +x row above.
  expectNear(c->orientation.front, Vector3(0.0f, -1.0f, 0.0f), "front");
  expectNear(c->orientation.right, Vector3(-1.0f, 0.0f, 0.0f), "right");
  expectNear(c->orientation.up, Vector3(0.0f, 0.0f, 1.0f), "up");
}

TEST_F(AttachmentsTest, SharedOrientationFrontPositionAndClockCopies) {
  Animator* parent = parentAt(Vector3(1.0f, 1.0f, 0.0f), Vector3(0.0f, -1.0f, 0.0f));
  // The shared form turns whatever parent the animator has, and sets none.
  Animator* turned = child(qel::syncParentOrientation());
  EXPECT_EQ(turned->parent, nullptr);
  turned->enter(Vector3(0.0f, 0.0f, 0.0f));
  bench.frame();
  // With no parent the updater leaves the orientation as created, which faces +y, while the parent
  // faces -y.
  expectNear(turned->orientation.front, Vector3(0.0f, 1.0f, 0.0f), "no parent: unchanged");
  turned->parent = parent;
  bench.frame();
  expectNear(turned->orientation.front, Vector3(0.0f, -1.0f, 0.0f), "parent's");

  // keepFrontPosition uses the child's own front.
  Animator* front = child(qel::keepFrontPosition(parent, 3.0f));
  front->enter(Vector3(0.0f, 0.0f, 0.0f));
  front->orientation.lookat(Vector3(1.0f, 0.0f, 0.0f));
  bench.frame();
  expectNear(front->position, Vector3(4.0f, 1.0f, 0.0f), "front position");

  // syncTimer plays the parent's animation frame.
  Animator* clock = child(qel::syncTimer(parent), {{"stand", 2.0}, {"attack", 2.0}});
  clock->enter(Vector3(0.0f, 0.0f, 0.0f));
  parent->timer.position = {parent->timer.indexOf("attack"), 0.75};
  bench.frames(3);
  EXPECT_EQ(clock->timer.position.index, parent->timer.position.index);
  EXPECT_EQ(clock->timer.position.time, parent->timer.position.time);
  expectNear(clock->orientation.front, Vector3(0.0f, -1.0f, 0.0f), "clock turned");
}

TEST_F(AttachmentsTest, AFramesLifetimeRunsFourteenThirtiethsOfTheParentsAnimation) {
  Animator* parent = parentAt(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f));
  // Seven frames first, so the parent's timer is not at zero when the child enters and lifetime
  // must be measured from start, not from zero.
  bench.frames(7);
  Animator* c = child(qel::syncParent(parent, 15));  // 15 frames, not an offset
  c->enter(Vector3(0.0f, 0.0f, 0.0f));
  const double start = parent->timer.position.time;
  int checked = 0;
  for (int f = 0; f < 40; ++f) {
    bench.frame();
    // 15 frames correspond to 14/30 s of the parent's animation, which at 1/60 s a frame is 28
    // frames: alive below that, gone after.
    const double lived = parent->timer.position.time - start;
    if (std::abs(lived - 14.0 / 30.0) < 1e-9) continue;  // rounding decides the boundary
    EXPECT_EQ(c->useCount > 0, lived < 14.0 / 30.0) << "after " << lived << " s";
    ++checked;
  }
  // Only a frame landing on the boundary is skipped, so more than 35 of the 40 frames must still
  // be compared.
  EXPECT_GT(checked, 35);

  // A change of the parent's animation ends the child in that frame.
  Animator* again = child(qel::syncParent(parent, 15.0f));
  again->enter(Vector3(0.0f, 0.0f, 0.0f));
  bench.frames(2);
  ASSERT_GT(again->useCount, 0);
  // Only the index changes and the time is kept, so it is the switch of animation alone that ends
  // the child.
  parent->timer.position = {parent->timer.indexOf("attack"), parent->timer.position.time};
  bench.frame();
  EXPECT_EQ(again->useCount, 0);
}

TEST_F(AttachmentsTest, NamedSpansAndAnimationsEndTheChildOutsideThem) {
  Animator* parent = parentAt(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f));
  // Frames 4 to 10 of "attack": 0.1 s to 0.3 s.
  Animator* span = child(qel::syncParent(parent, "attack", 4.0f, 10.0f));
  Animator* tied = child(qel::syncAnimation(parent, "attack"));
  EXPECT_EQ(tied->parent, parent);
  const int32_t attack = parent->timer.indexOf("attack");
  const struct {
    double time;  // the parent's time during the frame
    bool spanAlive;
  } table[] = {{0.05, false}, {0.12, true}, {0.25, true}, {0.35, false}};
  for (auto row : table) {
    span->enter(Vector3(0.0f, 0.0f, 0.0f));
    tied->enter(Vector3(0.0f, 0.0f, 0.0f));
    // Starting one step back means the frame's advance brings the parent to row.time, e.g. 0.12 −
    // 1/60 + 1/60 = 0.12.
    parent->timer.position = {attack, row.time - DT};
    bench.frame();
    EXPECT_EQ(span->useCount > 0, row.spanAlive) << row.time;
    EXPECT_GT(tied->useCount, 0) << row.time;
    // A span child already ended is not terminated again; the extra frame then clears both, so
    // each row enters them fresh.
    if (span->useCount > 0) span->terminate();
    tied->terminate();
    bench.frame();
  }
  tied->enter(Vector3(0.0f, 0.0f, 0.0f));
  // Switching the parent to "stand" ends the syncAnimation child within that frame.
  parent->timer.position = {parent->timer.indexOf("stand"), 0.0};
  bench.frame();
  EXPECT_EQ(tied->useCount, 0);
}

TEST_F(AttachmentsTest, BindingWithoutAParentOrAMissingNameIsABuildError) {
  EXPECT_THROW(child(qel::syncParent(nullptr, Vector3(0.0f, 0.0f, 0.0f))), std::invalid_argument);
  EXPECT_THROW(child(qel::syncParentOrientationI(nullptr, Vector3(0.0f, 0.0f, 0.0f))),
               std::invalid_argument);
  EXPECT_THROW(child(qel::keepFrontPosition(nullptr, 1.0f)), std::invalid_argument);
  EXPECT_THROW(child(qel::syncTimer(nullptr)), std::invalid_argument);
  EXPECT_THROW(child(qel::syncParent(nullptr, 15)), std::invalid_argument);
  EXPECT_THROW(child(qel::syncParent(nullptr)), std::invalid_argument);
  Animator* parent = parentAt(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f));
  EXPECT_THROW(child(qel::syncParent(parent, "jump", 1.0f, 5.0f)), qel::NoSuchAnimation);
  // The name is looked up when the factory is called, without building any animator, so a missing
  // name throws here already.
  EXPECT_THROW(qel::syncAnimation(parent, "jump"), qel::NoSuchAnimation);
  // A null parent yields invalid_argument rather than NoSuchAnimation, so the parent is checked
  // before the name.
  EXPECT_THROW(qel::syncAnimation(nullptr, "jump"), std::invalid_argument);
  EXPECT_THROW(child(qel::syncAnimation(nullptr, 0)), std::invalid_argument);
}

TEST_F(AttachmentsTest, TheCompanionWaitsBehindThenChasesAtTenUnitsPerSecondSquared) {
  Animator* parent = parentAt(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f));
  // The one-argument syncParent is the companion form; it sets the parent just like the offset
  // forms.
  Animator* companion = child(qel::syncParent(parent));
  EXPECT_EQ(companion->parent, parent);
  companion->enter(Vector3(7.0f, 7.0f, 7.0f));
  // On entry the start (7,7,7) is replaced by one unit behind the parent along its front: (0,0,0)
  // − (0,1,0) = (0,-1,0).
  expectNear(companion->position, Vector3(0.0f, -1.0f, 0.0f), "one unit behind");
  expectNear(companion->orientation.front, Vector3(0.0f, 1.0f, 0.0f), "facing the parent's way");
  bench.frames(30);
  expectNear(companion->position, Vector3(0.0f, -1.0f, 0.0f), "rests within 1.5 units");

  // The parent jumps far ahead: the companion speeds up by 10 × dt a frame.
  parent->position = Vector3(0.0f, 40.0f, 0.0f);
  for (int f = 1; f <= 90; ++f) {
    bench.frame();
    const float expected = std::min(10.0f, float(10.0 * DT * f));
    ASSERT_NEAR(companion->velocity.length(), expected, 1e-3) << "frame " << f;
    EXPECT_NEAR(companion->velocity.x, 0.0f, 1e-5);
  }
  // Close again, it brakes hard and stops inside the resting distance.
  bench.frames(400);
  // After the braking the companion must rest between 0.3 and 1.5 units from the parent, with
  // velocity exactly zero.
  const Vector3 gap = parent->position - companion->position;
  EXPECT_LT(gap.length(), 1.5f);
  EXPECT_GT(gap.length(), 0.3f);
  EXPECT_EQ(companion->velocity.length(), 0.0f);

  // Sideways, it turns toward the parent at most 2π·dt a frame.
  parent->position = companion->position + Vector3(20.0f, 0.0f, 0.0f);
  Vector3 before = companion->orientation.front;
  bench.frame();
  const double turned =
      std::acos(std::clamp(double(before.dot(companion->orientation.front)), -1.0, 1.0));
  EXPECT_NEAR(turned, 2.0 * std::numbers::pi * DT, 1e-3);
  bench.frames(60);
  expectNear(companion->orientation.front, Vector3(1.0f, 0.0f, 0.0f), "faces the parent");
}

}  // namespace
