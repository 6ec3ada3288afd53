// The physics world with the real Bullet library: stepping and its contact
// reports, the three queries, filters, and the errors that replace Bullet's
// memory corruption (full broadphase, removal inside a step, concave sweeps).
#include "wux/physics/world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "physics_fixture.h"
#include "wux/physics/collisionobject.h"
#include "wux/physics/convexresult.h"
#include "wux/physics/rayresult.h"
#include "wux/physics/rigidbody.h"
#include "wux/physics/shape.h"

namespace wux::physics {
namespace {

using math::Vector3;

// The Recorder member comes first, so every Thing pair reported during a test lands in
// recorder.hits. Members are destroyed in reverse order, so the world goes before the recorder.
class WorldTest : public ::testing::Test {
 protected:
  // Makes a sphere ghost with the given radius and id, sets its position and enters it with the
  // given group and mask. The caller owns the result.
  std::unique_ptr<CollisionObject> ghost(float radius, Vector3 p, int id, uint16_t group = 1,
                                         uint16_t mask = 0xFFFF) {
    auto object = std::make_unique<CollisionObject>(std::make_shared<SphereShape>(radius),
                                                    testing::container(id), p);
    object->setPosition(p);
    object->enter(world, group, mask);
    return object;
  }
  // Makes a static box (mass 0, half extents 1) centred at p and enters it in the fixture's world.
  std::unique_ptr<RigidBody> box(Vector3 p, int id, uint16_t group = 1, uint16_t mask = 0xFFFF) {
    auto body = std::make_unique<RigidBody>(0.0f, nullptr, std::make_shared<BoxShape>(1, 1, 1),
                                            testing::container(id), p);
    body->enter(world, group, mask);
    return body;
  }

  testing::Recorder recorder;
  World world;
};

// After 30 steps of 1/60 s, that is 0.5 s, the velocity should be -9.8 × 0.5 = -4.9. The drop
// should be 0.5 × 9.8 × 0.25 = 1.225, which leaves z at about 8.775.
TEST_F(WorldTest, ReleasedBodyFallsAtGravity) {
  RigidBody body(1.0f, nullptr, std::make_shared<SphereShape>(0.5f), testing::container(1),
                 Vector3(0, 0, 10));
  body.enter(world, 1, 0xFFFF);
  for (int i = 0; i < 30; ++i) world.update(1.0f / 60);
  Vector3 v, p;
  body.getVelocity(v);
  body.getPosition(p);
  EXPECT_NEAR(v.z, -9.8f * 0.5f, 1e-3f);
  EXPECT_NEAR(p.z, 10 - 0.5f * 9.8f * 0.25f, 0.05f);
  EXPECT_EQ(v.x, 0.0f);
}

TEST_F(WorldTest, StepReportsOverlappingGhostsOncePerSubstep) {
  struct Case {
    float dt;
    int calls;
    std::size_t reports;
  };
  // A lone short step takes no substep; 0.034 s takes two; four 0.005 s
  // steps add up to one.
  const Case cases[] = {{0.01f, 1, 0}, {0.034f, 1, 2}, {0.005f, 3, 0}, {0.005f, 4, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dt << " x" << c.calls);
    // Each case uses a fresh world, so time left over from one case cannot carry into the next.
    World fresh;
    recorder.hits.clear();
    CollisionObject a(std::make_shared<SphereShape>(1), testing::container(1), Vector3(0, 0, 0));
    CollisionObject b(std::make_shared<SphereShape>(1), testing::container(2), Vector3(0, 0, 0));
    a.setPosition(Vector3(0, 0, 1));
    b.setPosition(Vector3(1, 0, 1));
    a.enter(fresh, 1, 0xFFFF);
    b.enter(fresh, 1, 0xFFFF);
    for (int i = 0; i < c.calls; ++i) fresh.update(c.dt);
    ASSERT_EQ(recorder.hits.size(), c.reports);
    for (const testing::Hit& h : recorder.hits) {
      EXPECT_EQ(h.a + h.b, 3);
      EXPECT_NEAR(h.point.x, 0.5f, 0.01f);
      EXPECT_NEAR(h.point.z, 1.0f, 0.01f);
    }
    Vector3 pa, pb;
    a.getPosition(pa);
    b.getPosition(pb);
    EXPECT_EQ(pa.x, 0.0f);
    EXPECT_EQ(pb.x, 1.0f);
  }
}

// The terrain is in group 1 and the player in group 2. A ray masked to 1 misses the player, mask 3
// takes both groups, and the ray at x 20 finds nothing. Every rayTest by mask returns the same
// shared result object, which holds only the latest ray.
TEST_F(WorldTest, MaskedRayMissesAndSharedResultHoldsTheLatestRay) {
  auto terrain = box(Vector3(0, 0, 0), 1, 1);
  auto player = box(Vector3(5, 0, 0), 2, 2);
  RayResult& first = world.rayTest(Vector3(5, 0, 5), Vector3(5, 0, -5), 1);
  EXPECT_FALSE(first.hasHit());  // only group 2 is there
  RayResult& second = world.rayTest(Vector3(0, 0, 5), Vector3(0, 0, -5), 1);
  EXPECT_EQ(&first, &second);
  ASSERT_TRUE(second.hasHit());
  EXPECT_NEAR(second.hitPoint().z, 1.0f, 1e-3f);
  EXPECT_NEAR(second.hitNormal().z, 1.0f, 1e-3f);
  RayResult& third = world.rayTest(Vector3(5, 0, 5), Vector3(5, 0, -5), 3);
  EXPECT_TRUE(third.hasHit());
  EXPECT_FALSE(world.rayTest(Vector3(20, 0, 5), Vector3(20, 0, -5), 0xFFFF).hasHit());
}

// The side boxes reach to x ±0.9, so the probe of radius 1 at the origin overlaps each by 0.1,
// with contacts near ±0.95. The probe is never entered in the world. 0xFFFB clears bit 4, which
// leaves the group-4 box out.
TEST_F(WorldTest, ContactTestReportsEachTouchingObjectOnce) {
  auto left = box(Vector3(-1.9f, 0, 0), 1);
  auto right = box(Vector3(1.9f, 0, 0), 2);
  auto hidden = box(Vector3(0, 1.9f, 0), 3, 4);
  CollisionObject probe(std::make_shared<SphereShape>(1), testing::container(9), Vector3(0, 0, 0));
  ContactTestCallback callback;
  probe.setPosition(Vector3(0, 0, 10));
  world.contactTest(probe, 1, 0xFFFF, callback);
  EXPECT_TRUE(recorder.hits.empty());

  probe.setPosition(Vector3(0, 0, 0));
  world.contactTest(probe, 1, 0xFFFB, callback);  // group 4 masked out
  ASSERT_EQ(recorder.hits.size(), 2u);
  for (const testing::Hit& h : recorder.hits) {
    EXPECT_EQ(h.b, 9);  // the rule receives the pair reversed: the probe second
    EXPECT_NEAR(h.point.x, h.a == 1 ? -0.95f : 0.95f, 0.02f);
  }
}

// The box spans x 1.5 to 3.5. A radius of 1 falls short of it and a radius of 2 reaches it. The
// radius is changed on the shared shape, and the probe sees it without being rebuilt.
TEST_F(WorldTest, GrowingASphereWidensItsContactTest) {
  auto target = box(Vector3(2.5f, 0, 0), 1);
  auto sphere = std::make_shared<SphereShape>(1.0f);
  CollisionObject probe(sphere, testing::container(9), Vector3(0, 0, 0));
  probe.setPosition(Vector3(0, 0, 0));
  ContactTestCallback callback;
  world.contactTest(probe, 1, 0xFFFF, callback);
  EXPECT_TRUE(recorder.hits.empty());
  sphere->radius(2.0f);
  world.contactTest(probe, 1, 0xFFFF, callback);
  EXPECT_EQ(recorder.hits.size(), 1u);
}

// The ball is swept along y from -5 to 15 as group 2. The mask ~(2 | 8) leaves out group 8 (the
// excluded box) and the sweeper's own group. So only near and far are reported, each paired with
// the ConvexResult's container, id 9.
TEST_F(WorldTest, SweepReportsHitsWithTheSweepersContainer) {
  auto near = box(Vector3(0, 0, 0), 1);
  auto far = box(Vector3(0, 5, 0), 2);
  auto excluded = box(Vector3(0, 10, 0), 3, 8);
  SphereShape ball(0.5f);
  ConvexResult result(testing::container(9));
  world.convexSweepTest(ball, Vector3(0, -5, 0), Vector3(0, 15, 0), 2,
                        static_cast<uint16_t>(~(2 | 8)), result);
  ASSERT_EQ(recorder.hits.size(), 2u);
  for (const testing::Hit& h : recorder.hits) {
    EXPECT_EQ(h.b, 9);
    EXPECT_NE(h.a, 3);
  }
}

// A weapon swung from inside a body: the sphere starts overlapping a
// character's capsule. Bullet's cast alone reports it only when the sweep
// moves into it; the world reports it whichever way the sweep goes, once,
// and still leaves out what it only comes near and what the mask excludes.
TEST_F(WorldTest, SweepReportsWhatItStartsInOnceWhicheverWayItMoves) {
  struct Case {
    const char* name;
    Vector3 from, to;
    uint16_t mask;
    size_t hits;
  };
  // Clears only bit 2, so the sweeper's own group is skipped.
  constexpr uint16_t ALL_BUT_SWEEPER = static_cast<uint16_t>(~2);
  const Case cases[] = {
      {"inside, moving out", {0, -0.13f, 1.0f}, {0, -0.23f, 1.02f}, ALL_BUT_SWEEPER, 1},
      {"inside, moving in", {0, -0.23f, 1.0f}, {0, -0.13f, 1.02f}, ALL_BUT_SWEEPER, 1},
      {"inside, moving across", {-0.1f, -0.13f, 1.0f}, {0.1f, -0.13f, 1.02f}, ALL_BUT_SWEEPER, 1},
      {"inside, standing still", {0, -0.13f, 1.0f}, {0, -0.13f, 1.0f}, ALL_BUT_SWEEPER, 1},
      {"inside, the capsule's group masked out",
       {0, -0.13f, 1.0f},
       {0, -0.23f, 1.02f},
       static_cast<uint16_t>(~(2 | 4)),
       0},
      {"outside, moving away", {0, -0.7f, 1.0f}, {0, -0.8f, 1.02f}, ALL_BUT_SWEEPER, 0},
      {"outside, moving in", {0, -1.5f, 1.0f}, {0, -0.5f, 1.0f}, ALL_BUT_SWEEPER, 1},
  };
  // The body is never stepped. Each case counts only what the sweep itself reports: starting at y
  // -0.13 overlaps the capsule, at -0.7 it does not, and the sweep from -1.5 runs into it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World fresh;
    RigidBody body(1.0f, nullptr, std::make_shared<CapsuleZShape>(0.4f, 0.5f),
                   testing::container(1), Vector3(0, 0, 0.7f));
    body.enter(fresh, 4, 0xFFFF);
    SphereShape ball(0.25f);
    ConvexResult result(testing::container(9));
    recorder.hits.clear();
    fresh.convexSweepTest(ball, c.from, c.to, 2, c.mask, result);
    ASSERT_EQ(recorder.hits.size(), c.hits);
    for (const testing::Hit& h : recorder.hits) {
      EXPECT_EQ(h.a, 1);
      EXPECT_EQ(h.b, 9);
      EXPECT_LT(std::abs(h.point.y), 0.7f) << "a point where the two meet";
    }
  }
}

// A plane and a terrain are both refused with std::logic_error and an exact message, and the
// refusal reports nothing. This terrain is built from a plain array of points.
TEST_F(WorldTest, SweepWithAShapeThatIsNotConvexIsAnError) {
  auto target = box(Vector3(0, 0, 0), 1);
  StaticPlaneShape plane(0, 0, 1, 0);
  Vector3 points[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  TerrainShape terrain(points);
  ConvexResult result(testing::container(9));
  for (const Shape* shape :
       {static_cast<const Shape*>(&plane), static_cast<const Shape*>(&terrain)}) {
    try {
      world.convexSweepTest(*shape, Vector3(0, 0, 5), Vector3(0, 0, -5), 1, 0xFFFF, result);
      ADD_FAILURE() << "no error";
    } catch (const std::logic_error& e) {
      EXPECT_STREQ(e.what(), "wux.physics.world: convexSweepTest: the shape is not convex");
    }
  }
  EXPECT_TRUE(recorder.hits.empty());
}

// A handler that removes or destroys objects while the step walks its contacts.
struct Meddler {
  // Points at the test's own owner, so the handler can reset it or call leave through it. The
  // fields are static because the handler must be a plain function.
  static inline std::unique_ptr<RigidBody>* victim = nullptr;
  static inline bool destroy = false;
  static void onContact(testing::Thing*, testing::Thing*, math::Vector3*) {
    // A null victim, or one already destroyed, makes the handler do nothing, which is how tests
    // disarm it.
    if (!victim || !*victim) return;
    if (destroy)
      victim->reset();
    else
      (*victim)->leave();
  }
};

// The ball of radius 0.5 at z 0.49 already overlaps the plane, so the first substep reports it.
// leave inside the step must throw std::logic_error out of update. The ball must stay in the world
// with the count unchanged, and leaving afterwards must work.
TEST_F(WorldTest, RemovingInsideAStepIsRefusedAndReportedAfterIt) {
  CollisionDispatcher<testing::Thing> dispatcher;
  add(dispatcher, &Meddler::onContact);
  auto floor =
      std::make_unique<RigidBody>(0.0f, nullptr, std::make_shared<StaticPlaneShape>(0, 0, 1, 0),
                                  testing::container(1), Vector3(0, 0, 0));
  floor->enter(world, 1, 0xFFFF);
  auto ball = std::make_unique<RigidBody>(1.0f, nullptr, std::make_shared<SphereShape>(0.5f),
                                          testing::container(2), Vector3(0, 0, 0.49f));
  ball->enter(world, 1, 0xFFFF);
  Meddler::victim = &ball;
  Meddler::destroy = false;
  try {
    world.update(0.1f);
    ADD_FAILURE() << "no error";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(),
                 "wux.physics.world: removeRigidBody: the world is inside a step or a query");
  }
  EXPECT_EQ(ball->world(), &world);
  EXPECT_EQ(world.objectCount(), 2);
  // Outside the step the same removal works, and the world steps on.
  Meddler::victim = nullptr;
  ball->leave();
  EXPECT_EQ(world.objectCount(), 1);
  world.update(0.1f);
  Meddler::victim = nullptr;
}

// Destroying the ball from the handler must not end the step with an error. The ball's owner is
// null afterwards, the world holds only the floor, and another update must step without the freed
// body.
TEST_F(WorldTest, BodyDestroyedInsideAStepIsFreedAfterIt) {
  CollisionDispatcher<testing::Thing> dispatcher;
  add(dispatcher, &Meddler::onContact);
  RigidBody floor(0.0f, nullptr, std::make_shared<StaticPlaneShape>(0, 0, 1, 0),
                  testing::container(1), Vector3(0, 0, 0));
  floor.enter(world, 1, 0xFFFF);
  auto ball = std::make_unique<RigidBody>(1.0f, nullptr, std::make_shared<SphereShape>(0.5f),
                                          testing::container(2), Vector3(0, 0, 0.49f));
  ball->enter(world, 1, 0xFFFF);
  Meddler::victim = &ball;
  Meddler::destroy = true;
  world.update(0.1f);  // six substeps; the ball goes in the first report
  EXPECT_EQ(ball, nullptr);
  EXPECT_EQ(world.objectCount(), 1);
  world.update(0.1f);
  // victim points at the test's local ball, so it is cleared before the test returns.
  Meddler::victim = nullptr;
}

// The 1024 small ghosts are laid out in rows of 40, from -20 to 19 on both x and y. The body one
// past MAX_OBJECTS must throw std::runtime_error and stay out of any world. After one ghost
// leaves, it fits, and the count is back at the limit.
TEST_F(WorldTest, PastTheHandleLimitEnterFailsCleanly) {
  auto shape = std::make_shared<SphereShape>(0.01f);
  std::vector<std::unique_ptr<CollisionObject>> objects;
  for (int i = 0; i < World::MAX_OBJECTS; ++i) {
    objects.push_back(
        std::make_unique<CollisionObject>(shape, testing::container(i), Vector3(0, 0, 0)));
    objects.back()->setPosition(Vector3(float(i % 40) - 20, float(i / 40) - 20, 0));
    objects.back()->enter(world, 1, 0xFFFF);
  }
  RigidBody extra(1.0f, nullptr, shape, testing::container(-1), Vector3(0, 0, 5));
  try {
    extra.enter(world, 1, 0xFFFF);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(),
                 "wux.physics.world: addRigidBody: the broadphase is full (1024 objects)");
  }
  EXPECT_EQ(extra.world(), nullptr);
  world.update(1.0f / 60);
  objects.back()->leave();
  extra.enter(world, 1, 0xFFFF);
  EXPECT_EQ(world.objectCount(), World::MAX_OBJECTS);
}

TEST_F(WorldTest, HandlerErrorsLeaveTheStepAndTheWorldGoesOn) {
  CollisionDispatcher<testing::Thing> dispatcher;
  // The counter is static because the handler is a lambda without captures, turned into a function
  // pointer with the unary +.
  static int calls;
  calls = 0;
  add(
      dispatcher, +[](testing::Thing*, testing::Thing*, math::Vector3*) {
        ++calls;
        throw std::runtime_error("rule failed");
      });
  auto a = ghost(1, Vector3(0, 0, 0), 1);
  auto b = ghost(1, Vector3(1, 0, 0), 2);
  EXPECT_THROW(world.update(0.1f), std::runtime_error);
  // One call means that the throw ended the step and its other reports were dropped. busy() false
  // means the world is left ready, and the next update calls the handler again.
  EXPECT_EQ(calls, 1);  // the rest of the step's reports were dropped
  EXPECT_FALSE(world.busy());
  EXPECT_THROW(world.update(0.1f), std::runtime_error);
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace wux::physics
