// Sphere attackers: the ring arc's segments per frame (recorded), the wind
// blade's reach, a projectile sweeping its path into a neutral body, the
// once-per-pass contact test and the accelerating shot.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/updaters/components.h"
#include "tests/support/behaviour_harness.h"
#include "wux/physics/rigidbody.h"
#include "wux/physics/shape.h"
#include "wux/physics/world.h"

namespace {

using namespace behaviour;
using qel::Animator;
using qel::Fraction;
using qel::toComponent;

// Used for the ring's angles, as doubles to match the expected values.
constexpr double PI = std::numbers::pi;

// One swept segment as the recorder receives it.
struct Segment {
  Vector3 from;
  Vector3 to;
};

// Binds a record the test keeps, so its tester can be replaced by a recorder.
template <class S>
UpdaterFactory kept(const std::shared_ptr<S>& record) {
  // The factory passes the test's own shared record to create, so the test can swap the record's
  // tester after creation.
  return [record](Animator* a) { return record->create(a, record); };
}

class SphereAttackersTest : public testing::Test {
 protected:
  // Sixty frames a second unless a test calls setStep.
  BehaviourScene bench{1.0 / 60.0};
  std::vector<Segment> segments;
  // A tester that stores each swept segment instead of testing the physics world.
  qel::SweepTester recorder() {
    return [this](Vector3 from, Vector3 to) { segments.push_back({from, to}); };
  }
};

TEST_F(SphereAttackersTest, TheRingSweepsTheArcSinceTheLastFrameNewestFirst) {
  // The ring has radius 2 and turns 2π per second of animation; at t = 0.5 it has reached π.
  auto ring = std::make_shared<qel::RingStriker>(qel::RingStriker{2.0, 2.0 * PI, 1.0, 0.3, {}});
  Animator* a = bench.make(animations({{"stand", 2.0}}), {kept(ring)});
  EXPECT_EQ(a->collision.type, qel::CollisionType::attack);
  ring->tester = recorder();
  a->enter(Vector3(0.0f, 0.0f, 0.0f));  // facing +y: right is +x, the arc starts there
  // Each segment covers a fixed arc s = π/8 and ends at one of the listed angles.
  const double s = 2.0 * PI / 16.0;
  const struct {
    double step;
    double time;
    std::vector<double> ends;  // angle of each segment's end, in order
  } table[] = {
      {1.0 / 60.0, 0.5, {PI}},
      {0.25, 0.5, {PI, PI - s, PI - 2 * s, PI - 3 * s, PI / 2.0}},
      {1.0 / 60.0, 1.0, {}},          // the arc is done
      {1.0 / 60.0, 1.0 / 120.0, {}},  // the first frame of the animation
  };
  for (const auto& row : table) {
    bench.setStep(row.step);
    segments.clear();
    a->timer.position.time = row.time;
    bench.frame();
    ASSERT_EQ(segments.size(), row.ends.size()) << row.step << " at " << row.time;
    for (size_t i = 0; i < segments.size(); ++i) {
      const double end = row.ends[i];
      EXPECT_NEAR(segments[i].to.x, 2.0 * std::cos(end), 1e-5) << i;
      EXPECT_NEAR(segments[i].to.y, 2.0 * std::sin(end), 1e-5) << i;
      EXPECT_NEAR(segments[i].from.x, 2.0 * std::cos(end - s), 1e-5) << i;
      EXPECT_NEAR(segments[i].from.y, 2.0 * std::sin(end - s), 1e-5) << i;
    }
  }
  // A zero, NaN or infinite sweep is rejected as the component is created.
  for (double sweep :
       {0.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    EXPECT_THROW(bench.make(animations({{"stand", 1.0}}),
                            {toComponent<qel::RingStriker, 4>(2.0, sweep, 1.0, 0.3)}),
                 std::invalid_argument)
        << sweep;
  }
}

TEST_F(SphereAttackersTest, TheWindBladeGrowsAndStopsBeforeTheEnd) {
  // The blade grows to 3 units over 0.2 s, so 0.1 s gives 1.5. It holds at 3 and tests nothing
  // from 0.8 s on.
  auto wind = std::make_shared<qel::WindStriker>(qel::WindStriker{0.2, 3.0, 0.5, {}});
  Animator* a = bench.make(animations({{"stand", 1.0}}), {kept(wind)});
  wind->tester = recorder();
  a->enter(Vector3(1.0f, 0.0f, 0.0f));
  const struct {
    double time;
    double length;  // negative: no test
  } table[] = {{0.0, 0.0},  {0.1, 1.5},  {0.2, 3.0}, {0.5, 3.0},
               {0.79, 3.0}, {0.8, -1.0}, {0.9, -1.0}};
  for (auto row : table) {
    segments.clear();
    a->timer.position.time = row.time;
    bench.frame();
    if (row.length < 0.0) {
      EXPECT_TRUE(segments.empty()) << row.time;
      continue;
    }
    ASSERT_EQ(segments.size(), 1u) << row.time;
    // Each test starts at the animator and runs along +y.
    EXPECT_EQ(segments[0].from, Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_NEAR(segments[0].to.y, row.length, 1e-5) << row.time;
  }
}

TEST_F(SphereAttackersTest, AMovingSphereSweepsItsStepAndHitsNeutralBodies) {
  // A step of 0.1 s at 10 units/s moves the shot one unit per frame.
  bench.setStep(0.1);
  // A post in the neutral group, where terrain and scenery are.
  Animator* post = bench.make(animations({{"stand", 1.0}}), {});
  // Life 100 shows the damage; a knockback rate of 0 keeps the post in place.
  post->life.max = post->life.value = 100;
  post->regist.knockbackRate = 0.0f;
  post->enter(Vector3(0.0f, 3.0f, 0.7f));
  // A static sphere of radius 0.5 carries the post's collision container, so hits on this body
  // reach the post.
  wux::physics::RigidBody body(0.0f, nullptr, std::make_shared<wux::physics::SphereShape>(0.5f),
                               post->collisionContainer(), Vector3(0.0f, 3.0f, 0.7f));
  body.enter(bench.world(), qel::CollisionGroup::neutral, 0xFFFF);
  Animator* owner = bench.make(animations({{"stand", 1.0}}), {});
  owner->attack.damage = 12;
  owner->enter(Vector3(0.0f, -20.0f, 0.0f));
  Animator* shot =
      bench.make(animations({{"stand", 9.0}}),
                 {toComponent<qel::MovingSphereAttacker, 2>(0.3f, Fraction{1, 2})}, nullptr, owner);
  shot->attack.freeze = 0.0f;
  Animator::Starter s;
  s.position = Vector3(0.0f, 0.0f, 0.7f);
  s.group = qel::CollisionGroup::players;
  shot->enter(&s);
  EXPECT_EQ(shot->attack.damage, 6);
  shot->velocity = Vector3(0.0f, 10.0f, 0.0f);
  bench.frame();
  EXPECT_NEAR(shot->position.y, 1.0f, 1e-5);  // one unit ahead
  EXPECT_EQ(post->life.value, 100u);
  // Between frames the shot jumps past y = 3 without resting on the post, so only the sweep over
  // the step can hit it.
  bench.frames(4);
  EXPECT_NEAR(shot->position.y, 5.0f, 1e-5);
  // 100 − 6: one hit despite several frames near the post.
  EXPECT_EQ(post->life.value, 94u);  // swept through once
  // The body is a local, so it leaves the world before it goes out of scope.
  body.leave();
}

TEST_F(SphereAttackersTest, TheOffsetContactTestsOncePerPass) {
  // The same checks run without multi-hit and with hits set to 10.
  for (uint32_t hits : {0u, 10u}) {
    auto contact = std::make_shared<qel::ContactOffsetAttacker>();
    contact->offset = Vector3(0.0f, 1.0f, 0.0f);
    contact->shape = std::make_shared<wux::physics::SphereShape>(0.5f);
    contact->time = 0.3;
    contact->hits = hits;
    bench.setStep(0.1);
    Animator* a = bench.make(animations({{"stand", 1.0}, {"other", 1.0}}),
                             {wux::base::curry(&qel::ContactOffsetAttacker::create, contact)});
    std::vector<double> tested;
    // Records the timer's time at each test; the offset passed in is always the configured one.
    contact->tester = [&tested, a](Vector3 offset) {
      EXPECT_EQ(offset, Vector3(0.0f, 1.0f, 0.0f));
      tested.push_back(a->timer.position.time);
    };
    a->enter(Vector3(0.0f, 0.0f, 0.0f));
    int cleared = 0;
    auto run = [&](int frames) {
      for (int f = 0; f < frames; ++f) {
        // The black list is refilled before every frame, so any frame that empties it shows a
        // release.
        a->collision.blackList.count = 4;  // full: only the multi-hit clears it
        bench.frame();
        if (a->collision.blackList.count == 0) ++cleared;
      }
    };
    // Two and a half loops of one animation make one pass: a wrap is no new pass.
    run(25);
    ASSERT_EQ(tested.size(), 1u) << hits;
    // Wraps of the same animation do not start a new pass.
    EXPECT_NEAR(tested[0], 0.3, 1e-9);
    // Another animation begins: tested again in its first frame at 0.3 s.
    a->timer.position = {a->timer.indexOf("other"), 0.0};
    // Setting `changed` starts a new pass, so the test runs again when 0.3 s is reached.
    a->timer.changed = true;
    run(10);
    ASSERT_EQ(tested.size(), 2u) << hits;
    EXPECT_NEAR(tested[1], 0.3, 1e-9);
    // The victims are released about ten times a second with hits 10, never without.
    if (hits == 0) {
      EXPECT_EQ(cleared, 0);
    } else {
      // With hits 10 the list is cleared on more than 25 of the 35 frames at 0.1 s.
      EXPECT_GT(cleared, 25);
    }
  }
  // A record without a shape is rejected as it is created.
  auto shapeless = std::make_shared<qel::ContactOffsetAttacker>();
  EXPECT_THROW(bench.make(animations({{"stand", 1.0}}),
                          {wux::base::curry(&qel::ContactOffsetAttacker::create, shapeless)}),
               std::invalid_argument);
}

TEST_F(SphereAttackersTest, TheAcceleratingShotGrowsItsDamageWithTheSquareOfTime) {
  std::string handled;
  // Each factory makes a handler that stores its name, so calling the installed handler shows
  // which one is in place.
  auto handler = [&handled](const char* name) -> Animator::HandlerFactory {
    return [&handled, name](Animator*) -> Animator::CollisionHandler {
      return [&handled, name](Animator*, Animator::CollisionContext) { handled = name; };
    };
  };
  Animator* owner = bench.make(animations({{"stand", 1.0}}), {});
  owner->attack.damage = 10;
  owner->enter(Vector3(0.0f, 0.0f, 0.0f));
  Animator* shot =
      bench.make(animations({{"stand", 5.0}}),
                 {toComponent<qel::ForwardAccelerator, 3>(2.0f, handler("slow"), handler("fast"))},
                 nullptr, owner);
  shot->enter(Vector3(0.0f, 0.0f, 0.0f));
  const struct {
    double time;
    int32_t damage;
    const char* handler;
  } table[] = {{0.0, 0, "slow"},  {0.5, 2, "slow"},  {0.999, 9, "slow"},
               {1.0, 10, "fast"}, {1.5, 22, "fast"}, {2.0, 40, "fast"}};
  for (auto row : table) {
    shot->timer.position.time = row.time;
    bench.frame();
    EXPECT_EQ(shot->attack.damage, row.damage) << row.time;
    EXPECT_NEAR(shot->attack.knockback, 2.0 * row.time, 1e-5) << row.time;
    EXPECT_NEAR(shot->velocity.y, 2.0 * row.time, 1e-5) << row.time;
    // Calls the installed handler directly with an empty context to see which factory it came
    // from.
    shot->collision.handler(shot, {});
    EXPECT_EQ(handled, row.handler) << row.time;
  }
  // Without its parent the frame changes nothing.
  shot->parent = nullptr;
  shot->timer.position.time = 0.5;
  bench.frame();
  EXPECT_EQ(shot->attack.damage, 40);
  shot->parent = owner;
  // An empty factory for the fast handler is rejected as it is created.
  EXPECT_THROW(bench.make(animations({{"stand", 1.0}}),
                          {toComponent<qel::ForwardAccelerator, 3>(1.0f, handler("slow"),
                                                                   Animator::HandlerFactory())},
                          nullptr, owner),
               std::invalid_argument);
}

}  // namespace
