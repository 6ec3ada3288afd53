// Bodies and ghost objects: every order of destruction against their World
// and their shared shapes (run under AddressSanitizer and LeakSanitizer), and
// the body behaviour the game relies on.
#include "wux/physics/rigidbody.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include "physics_fixture.h"
#include "wux/physics/collisionobject.h"
#include "wux/physics/motionstate.h"
#include "wux/physics/rayresult.h"
#include "wux/physics/shape.h"
#include "wux/physics/world.h"

namespace wux::physics {
namespace {

using math::Vector3;

// Builds a body holding the Thing container with id 1, starting at (0, 0, 1). Mass defaults to 1
// and the motion state to none; callers pass 0.0f for a static body.
std::unique_ptr<RigidBody> makeBody(std::shared_ptr<Shape> shape,
                                    std::shared_ptr<MotionState> state = nullptr,
                                    float mass = 1.0f) {
  return std::make_unique<RigidBody>(mass, std::move(state), std::move(shape),
                                     testing::container(1), Vector3(0, 0, 1));
}

// Each scenario is a lambda, so its World, bodies and shapes are destroyed at the lambda's end in
// the order the code gives. Only the few EXPECTs inside and the sanitizers judge the result.
TEST(RigidBodyOwnership, EveryDestructionOrderIsClean) {
  // Each scenario ends with everything destroyed; the sanitizers judge it.
  struct Case {
    const char* name;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"body before world",
       [] {
         World world;
         auto body = makeBody(std::make_shared<SphereShape>(1));
         body->enter(world, 1, 0xFFFF);
         world.update(0.1f);
         // The body is destroyed while it is still in the world. The count of zero that follows
         // expects its destructor to take it out, and the second update steps a world that no
         // longer lists it.
         body.reset();
         EXPECT_EQ(world.objectCount(), 0);
         world.update(0.1f);
       }},
      {"world before body",
       [] {
         auto shape = std::make_shared<SphereShape>(1);
         auto state = std::make_shared<MotionState>(Vector3(0, 0, 3));
         auto body = makeBody(shape, state);
         auto ghost =
             std::make_unique<CollisionObject>(shape, testing::container(2), Vector3(0, 0, 0));
         {
           World world;
           body->enter(world, 1, 0xFFFF);
           ghost->enter(world, 1, 0xFFFF);
           world.update(0.1f);
         }
         // The world ended first, while body and ghost were still in it. Both are now expected to
         // report no world.
         EXPECT_EQ(body->world(), nullptr);
         EXPECT_EQ(ghost->world(), nullptr);
         World next;  // the members can go on in another world
         // Entering a new world shows that the members were left usable, not just cut loose.
         body->enter(next, 1, 0xFFFF);
         ghost->enter(next, 1, 0xFFFF);
         next.update(0.1f);
       }},
      {"shapes shared by bodies",
       [] {
         World world;
         auto shape = std::make_shared<BoxShape>(1, 1, 1);
         auto a = makeBody(shape);
         // b is static (mass 0) and never enters any world, yet it shares the one box shape with a
         // and c.
         auto b = makeBody(shape, nullptr, 0.0f);
         auto c = std::make_unique<CollisionObject>(shape, testing::container(3), Vector3(0, 0, 0));
         a->enter(world, 1, 0xFFFF);
         c->enter(world, 1, 0xFFFF);
         // After this the shape is owned only through a, b and c.
         shape.reset();
         world.update(0.1f);
         a.reset();  // in the world
         b.reset();  // never entered
         world.update(0.1f);
         // a and b are gone, so only the ghost c is left in the world.
         EXPECT_EQ(world.objectCount(), 1);
       }},
      {"destroyed after leave",
       [] {
         World world;
         auto terrainPoints = std::vector<Vector3>{{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}};
         auto body = makeBody(std::make_shared<TerrainShape>(terrainPoints), nullptr, 0.0f);
         body->enter(world, 1, 0xFFFF);
         body->leave();
         // A body that has already left ignores a second leave instead of failing.
         body->leave();  // a second leave does nothing
         body.reset();
         world.update(0.1f);
       }},
      {"world and terrain shape gone while a ghost still uses the shape",
       [] {
         // The ghost is declared outside the inner scope, so it outlives both the world and the
         // local terrain handle.
         std::unique_ptr<CollisionObject> ghost;
         {
           World world;
           auto points = std::vector<Vector3>{{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}};
           auto terrain = std::make_shared<TerrainShape>(points);
           ghost =
               std::make_unique<CollisionObject>(terrain, testing::container(1), Vector3(0, 0, 0));
           ghost->enter(world, 1, 0xFFFF);
         }
         // A use count of 1 means the ghost now holds the only reference to the terrain: the world
         // kept none once it was gone.
         EXPECT_EQ(ghost->shape().use_count(), 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.run();
  }
}

// A second enter throws std::logic_error whether it names the same world or another. The counts
// show that a refused enter adds nothing to either world, and a ghost follows the same rule.
TEST(RigidBodyOwnership, EnteringTwiceIsAnError) {
  World world, other;
  auto body = makeBody(std::make_shared<SphereShape>(1));
  body->enter(world, 1, 0xFFFF);
  EXPECT_THROW(body->enter(world, 1, 0xFFFF), std::logic_error);
  EXPECT_THROW(body->enter(other, 1, 0xFFFF), std::logic_error);
  EXPECT_EQ(world.objectCount(), 1);
  EXPECT_EQ(other.objectCount(), 0);
  CollisionObject ghost(std::make_shared<SphereShape>(1), testing::container(2), Vector3(0, 0, 0));
  ghost.enter(other, 1, 0xFFFF);
  EXPECT_THROW(ghost.enter(world, 1, 0xFFFF), std::logic_error);
}

// Bodies made without a motion state are expected to keep zero angular velocity even when struck,
// and to stay active. The box given a motion state is expected to fall asleep.
TEST(RigidBodyBehaviour, WithoutMotionStateNeverRotatesNorSleeps) {
  testing::Recorder recorder;
  World world;
  RigidBody floor(0.0f, nullptr, std::make_shared<StaticPlaneShape>(0, 0, 1, 0),
                  testing::container(1), Vector3(0, 0, 0));
  floor.enter(world, 1, 0xFFFF);
  // The box has half extents 0.5 and its centre at z 0.5, so it rests on the plane with its top at
  // z 1.
  RigidBody resting(1.0f, nullptr, std::make_shared<BoxShape>(0.5f, 0.5f, 0.5f),
                    testing::container(2), Vector3(0, 0, 0.5f));
  resting.enter(world, 1, 0xFFFF);
  RigidBody sleeper(1.0f, std::make_shared<MotionState>(Vector3(5, 0, 0.5f)),
                    std::make_shared<BoxShape>(0.5f, 0.5f, 0.5f), testing::container(3),
                    Vector3(0, 0, 0));
  sleeper.enter(world, 1, 0xFFFF);
  // A ball thrown at the top edge would spin a free box.
  RigidBody ball(1.0f, nullptr, std::make_shared<SphereShape>(0.2f), testing::container(4),
                 Vector3(-2, 0, 0.9f));
  ball.enter(world, 1, 0xFFFF);
  ball.setVelocity(Vector3(10, 0, 0));
  // 300 steps of 1/60 s each make five simulated seconds.
  for (int i = 0; i < 300; ++i) world.update(1.0f / 60);  // five seconds of rest
  float w[3];
  // The Bullet handle is read directly, because the wrapper shown here has no getter for angular
  // velocity or activity.
  btRigidBody_getAngularVelocity(resting.bulletInstance(), w);
  EXPECT_EQ(w[0], 0.0f);
  EXPECT_EQ(w[1], 0.0f);
  EXPECT_EQ(w[2], 0.0f);
  EXPECT_TRUE(btRigidBody_isActive(resting.bulletInstance()));
  EXPECT_FALSE(btRigidBody_isActive(sleeper.bulletInstance()));  // Bullet's defaults let it sleep
}

// The motion state's (1, 2, 3) wins over the constructor's (9, 9, 9). setPosition must move both
// the body and the shared state, and q.w of 1 means the state's rotation stays the identity.
TEST(RigidBodyBehaviour, SetPositionMovesMotionStateAndBody) {
  auto state = std::make_shared<MotionState>(Vector3(1, 2, 3));
  RigidBody body(1.0f, state, std::make_shared<SphereShape>(1), testing::container(1),
                 Vector3(9, 9, 9));
  Vector3 p;
  body.getPosition(p);
  EXPECT_EQ(p.x, 1.0f);  // the motion state places the body, not the start position
  body.setPosition(Vector3(4, 5, 6));
  body.getPosition(p);
  EXPECT_EQ(p.z, 6.0f);
  math::Quaternion q;
  state->getTransform(p, q);
  EXPECT_EQ(p.y, 5.0f);
  EXPECT_EQ(q.w, 1.0f);
  // motionState() gives the address of the very state that was passed in.
  EXPECT_EQ(body.motionState(), state.get());
}

// A RayResult built with &inner skips that body. Both boxes have half extents 1, so inner spans z
// -1 to 1 and behind spans z -5 to -3. Every ray, whether it starts inside inner, just under its
// top or above it, must stop at z -3, the top of behind.
TEST(RayResultTest, IgnoredBodyIsNeverReportedEvenFromInside) {
  World world;
  RigidBody inner(0.0f, nullptr, std::make_shared<BoxShape>(1, 1, 1), testing::container(1),
                  Vector3(0, 0, 0));
  RigidBody behind(0.0f, nullptr, std::make_shared<BoxShape>(1, 1, 1), testing::container(2),
                   Vector3(0, 0, -4));
  inner.enter(world, 1, 0xFFFF);
  behind.enter(world, 1, 0xFFFF);
  RayResult skipping(&inner);
  struct Case {
    Vector3 from;
    float hitZ;
  };
  const Case cases[] = {{{0, 0, 0}, -3.0f}, {{0, 0, 0.99f}, -3.0f}, {{0, 0, 5}, -3.0f}};
  // One RayResult is reused for every ray, so each rayTest must replace the earlier hit.
  for (const Case& c : cases) {
    world.rayTest(c.from, Vector3(0, 0, -10), skipping);
    ASSERT_TRUE(skipping.hasHit());
    EXPECT_NEAR(skipping.hitPoint().z, c.hitZ, 1e-3f);
  }
  RayResult plain;
  world.rayTest(Vector3(0, 0, 5), Vector3(0, 0, -10), plain);
  // Without the skip, the ray from z 5 stops at inner's top face, z 1.
  EXPECT_NEAR(plain.hitPoint().z, 1.0f, 1e-3f);
}

// Six points make two triangles, because shared corners are repeated. Each bad input must throw
// std::invalid_argument with exactly the message listed: no points, four points, a NaN, and an
// infinity.
TEST(ShapeTest, TerrainTakesWholeFiniteTriangles) {
  std::vector<Vector3> six = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  EXPECT_EQ(TerrainShape(six).triangleCount(), 2);
  struct Case {
    std::vector<Vector3> points;
    const char* message;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case bad[] = {
      {{}, "wux.physics.shape: terrain needs a non-zero multiple of three points, got 0"},
      {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}},
       "wux.physics.shape: terrain needs a non-zero multiple of three points, got 4"},
      {{{0, 0, 0}, {1, nan, 0}, {0, 1, 0}}, "wux.physics.shape: terrain point is not finite"},
      {{{0, 0, 0}, {1, 0, 0}, {0, 1, std::numeric_limits<float>::infinity()}},
       "wux.physics.shape: terrain point is not finite"},
  };
  for (const Case& c : bad) {
    try {
      TerrainShape shape(c.points);
      // This is reached only if construction did not throw, and it names the error that was
      // expected.
      ADD_FAILURE() << c.message;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace wux::physics
