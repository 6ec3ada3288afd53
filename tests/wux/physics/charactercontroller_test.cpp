// The character controller on real Bullet ground: standing height, slopes,
// ledges and jumps, driven the way the game drives it each frame (update,
// read back, write position and velocity, step the world).
#include "wux/physics/charactercontroller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "physics_fixture.h"
#include "wux/physics/rayresult.h"
#include "wux/physics/rigidbody.h"
#include "wux/physics/shape.h"
#include "wux/physics/world.h"

namespace wux::physics {
namespace {

using math::Vector3;

constexpr float DT = 1.0f / 60;
constexpr float PI = 3.14159265f;

class CharacterControllerTest : public ::testing::Test {
 protected:
  // A static ground body in group 1.
  void ground(std::shared_ptr<Shape> shape, Vector3 at = Vector3(0, 0, 0)) {
    grounds.push_back(
        std::make_unique<RigidBody>(0.0f, nullptr, std::move(shape), testing::container(0), at));
    grounds.back()->enter(world, 1, 0xFFFF);
  }
  // A plane through the origin tilted by angle about the y axis.
  void slope(float angle) {
    ground(std::make_shared<StaticPlaneShape>(std::sin(angle), 0, std::cos(angle), 0));
  }

  std::unique_ptr<CharacterController> character(Vector3 at, float width = 0.4f,
                                                 float height = 1.4f) {
    auto c = std::make_unique<CharacterController>(width, height, testing::container(1), at);
    c->run(world, 2, static_cast<uint16_t>(~2));
    return c;
  }

  // One game frame; walk, when given, replaces the horizontal velocity.
  void frame(CharacterController& c, const Vector3* walk = nullptr) {
    c.update();
    Vector3 p, v;
    c.getPosition(p);
    c.getVelocity(v);
    if (walk) {
      v.x = walk->x;
      v.y = walk->y;
    }
    c.setPosition(p);
    c.setVelocity(v, DT);
    world.update(DT);
  }

  testing::Recorder recorder;
  World world;
  std::vector<std::unique_ptr<RigidBody>> grounds;
};

TEST_F(CharacterControllerTest, ShapeFollowsWidthAndHeight) {
  auto player = character(Vector3(0, 0, 5));
  auto* capsule = dynamic_cast<CapsuleZShape*>(player->body().shape().get());
  EXPECT_NE(capsule, nullptr);
  auto wide = character(Vector3(3, 0, 5), 0.8f, 1.2f);
  EXPECT_NE(dynamic_cast<SphereShape*>(wide->body().shape().get()), nullptr);
  ground(std::make_shared<StaticPlaneShape>(0, 0, 1, 0));
  Vector3 hit, normal;
  ASSERT_TRUE(player->rayTest(Vector3(0, 0, 0.944f), Vector3(0, 0, -0.001f), 0xFFFD, hit, normal));
  EXPECT_NEAR(hit.z, 0.0f, 1e-5f);
  // The shape hangs clear of the ground: capsule 0.25 to 1.15, sphere 4.6 to 5.4.
  auto standing = character(Vector3(6, 0, 0.7f));
  RayResult up;
  world.rayTest(Vector3(6, 0, 0.01f), Vector3(6, 0, 2), up);
  ASSERT_TRUE(up.hasHit());
  EXPECT_NEAR(up.hitPoint().z, 0.25f, 1e-3f);
  world.rayTest(Vector3(3, 0, 0.01f), Vector3(3, 0, 9), up);
  ASSERT_TRUE(up.hasHit());
  EXPECT_NEAR(up.hitPoint().z, 4.6f, 1e-3f);
  // Ground is taken up to halfHeight * 1.05 = 0.735 below the centre.
  struct Case {
    float z;
    bool standing;
  };
  const Case cases[] = {{0.734f, true}, {0.736f, false}, {0.9f, false}, {0.5f, true}};
  for (const Case& c : cases) {
    player->setPosition(Vector3(0, 0, c.z));
    player->update();
    EXPECT_EQ(player->onGround(), c.standing) << c.z;
  }
}

TEST_F(CharacterControllerTest, SettlesAtItsHalfHeightOnFlatGroundAndOnMildSlopes) {
  struct Case {
    float angle;
    float aboveHit;  // centre height over the ground point below it
  };
  // k = (1 / cos a - 1) * radius lifts the centre on a slope.
  const Case cases[] = {{0.0f, 0.7f}, {PI / 6, 0.7f + (1 / std::cos(PI / 6) - 1) * 0.2f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    grounds.clear();
    slope(c.angle);
    auto player = character(Vector3(0, 0, 1.0f));
    for (int i = 0; i < 120; ++i) frame(*player);
    player->update();
    EXPECT_TRUE(player->onGround());
    Vector3 p;
    player->getPosition(p);
    float groundZ = -std::tan(c.angle) * p.x;
    EXPECT_NEAR(p.z - groundZ, c.aboveHit, 1e-3f);
    EXPECT_NEAR(p.x, 0.0f, 1e-3f);  // standing, not sliding
    EXPECT_NEAR(player->groundNormal().z, std::cos(c.angle), 1e-3f);
  }
  EXPECT_NEAR(0.7f + (1 / std::cos(PI / 6) - 1) * 0.2f, 0.7309f, 1e-4f);
}

TEST_F(CharacterControllerTest, WalkingVelocityFollowsTheSlope) {
  slope(PI / 6);
  auto player = character(Vector3(0, 0, 0.75f));
  for (int i = 0; i < 10; ++i) frame(*player);
  ASSERT_TRUE(player->onGround());
  const Vector3 walks[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0.6f, 0.8f, 0}};
  const Vector3& n = player->groundNormal();
  for (const Vector3& walk : walks) {
    player->setVelocity(walk, DT);
    Vector3 v;
    player->getVelocity(v);
    EXPECT_NEAR(v.dot(n), 0.0f, 1e-5f);
    EXPECT_EQ(v.x, walk.x);
    EXPECT_EQ(v.y, walk.y);
  }
  // Walking downhill (+x) keeps it on the ground frame after frame.
  Vector3 downhill(2, 0, 0);
  for (int i = 0; i < 30; ++i) {
    frame(*player, &downhill);
    EXPECT_TRUE(player->onGround()) << i;
  }
  Vector3 p;
  player->getPosition(p);
  EXPECT_GT(p.x, 0.9f);
}

TEST_F(CharacterControllerTest, SteepSlopeDoesNotHoldIt) {
  slope(50 * PI / 180);
  auto player = character(Vector3(0, 0, 0.8f));
  Vector3 start;
  player->getPosition(start);
  for (int i = 0; i < 90; ++i) {
    frame(*player);
    EXPECT_FALSE(player->onGround()) << i;
  }
  Vector3 p;
  player->getPosition(p);
  EXPECT_LT(p.z, start.z - 0.3f);  // it went down the slope, toward +x
  EXPECT_GT(p.x, start.x);
  float groundZ = -std::tan(50 * PI / 180) * p.x;
  EXPECT_GT(p.z, groundZ);  // resting on its shape, not through the ground
}

TEST_F(CharacterControllerTest, SteppingOffALedgeFalls) {
  // A platform whose top is at z = 0, and a floor 0.1 lower beyond its edge.
  ground(std::make_shared<BoxShape>(2, 2, 1), Vector3(0, 0, -1));
  ground(std::make_shared<StaticPlaneShape>(0, 0, 1, -0.1f));
  auto player = character(Vector3(1.5f, 0, 0.7f));
  for (int i = 0; i < 5; ++i) frame(*player);
  ASSERT_TRUE(player->onGround());
  Vector3 p;
  player->getPosition(p);
  player->setPosition(Vector3(2.5f, 0, p.z));  // one step past the edge
  player->update();
  EXPECT_FALSE(player->onGround());  // the floor 0.8 below is out of reach
  Vector3 after;
  player->getPosition(after);
  EXPECT_EQ(after.z, p.z);  // no snap down
  int airborne = 0;
  for (; airborne < 60 && !player->onGround(); ++airborne) frame(*player);
  EXPECT_GT(airborne, 1);
  player->update();
  player->getPosition(after);
  EXPECT_NEAR(after.z, 0.6f, 1e-3f);
}

TEST_F(CharacterControllerTest, RisingIsNotSnappedBack) {
  struct Case {
    float vz;
    bool snapped;
  };
  const Case cases[] = {{1.0f, false}, {0.011f, false}, {0.01f, true}, {-1.0f, true}};
  ground(std::make_shared<StaticPlaneShape>(0, 0, 1, 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vz);
    auto player = character(Vector3(0, 0, 0.72f));
    player->body().setVelocity(Vector3(0, 0, c.vz));
    player->update();
    EXPECT_EQ(player->onGround(), c.snapped);
    Vector3 p;
    player->getPosition(p);
    EXPECT_NEAR(p.z, c.snapped ? 0.7f : 0.72f, 1e-5f);
    player->stop();
  }
}

TEST_F(CharacterControllerTest, StoppedControllerLeavesTheWorldAndQueriesNothing) {
  ground(std::make_shared<StaticPlaneShape>(0, 0, 1, 0));
  auto player = character(Vector3(0, 0, 0.7f));
  EXPECT_EQ(world.objectCount(), 2);
  player->stop();
  EXPECT_EQ(world.objectCount(), 1);
  Vector3 hit(9, 9, 9), normal;
  EXPECT_FALSE(player->rayTest(Vector3(0, 0, 1), Vector3(0, 0, -1), 0xFFFF, hit, normal));
  EXPECT_EQ(hit.x, 9.0f);
  player->update();
  EXPECT_FALSE(player->onGround());
  player->run(world, 4, static_cast<uint16_t>(~4));
  EXPECT_EQ(player->group(), 4);
  player.reset();  // destroyed while running
  EXPECT_EQ(world.objectCount(), 1);
}

}  // namespace
}  // namespace wux::physics
