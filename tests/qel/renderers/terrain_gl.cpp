// Terrain bodies with generated data: a Bullet ball settles on the ground
// plane and is stopped by a wall of the mesh, or of the vertex file when one
// lies beside the mesh; a terrain wholly on the ground makes no body, and a
// second terrain no second ground plane.
#include <gtest/gtest.h>

#include "qel/renderers/terrain.h"
#include "tests/qel/renderers/renderer_fixture.h"
#include "wux/physics/rigidbody.h"
#include "wux/physics/shape.h"
#include "wux/physics/world.h"

namespace {

using qel::Animator;
using wux::math::Vector3;
using wux::physics::RigidBody;

TEST(TerrainTriangles, KeepsTrianglesReachingATenthAboveTheGround) {
  const std::vector<Vector3> in = {
      {0, 0, 0}, {1, 0, 0}, {0, 1, 0.1f},   // highest corner exactly 0.1: kept
      {0, 0, 0}, {1, 0, 0}, {0, 1, 0.09f},  // below: dropped
      {0, 0, 5}, {1, 0, 5}, {0, 1, 5},      // a wall top: kept
      {9, 9, 9},                            // a partial triangle: ignored
  };
  const auto kept = qel::keptTerrainTriangles(in);
  ASSERT_EQ(kept.size(), 6u);
  EXPECT_EQ(kept[2].z, 0.1f);
  EXPECT_EQ(kept[3].z, 5.0f);
  EXPECT_TRUE(qel::keptTerrainTriangles(std::vector<Vector3>{}).empty());
}

TEST(TerrainTriangles, VertexFileNameReplacesOnlyATrailingMeshExtension) {
  const struct {
    const char* mesh;
    const char* vertices;
  } cases[] = {
      {"$LIB/a/b.wuxm", "$LIB/a/b.wuxt"},
      {"$LIB/x.wuxm.d/b.wuxm", "$LIB/x.wuxm.d/b.wuxt"},
      {"$LIB/a/b", "$LIB/a/b.wuxt"},
      {"$LIB/a/b.wuxmx", "$LIB/a/b.wuxmx.wuxt"},
  };
  for (const auto& c : cases) EXPECT_EQ(qel::terrainVertexPath(c.mesh), c.vertices);
}

class TerrainTest : public qeltest::RendererTest {
 protected:
  Animator* terrain(const char* path) {
    Animator* a = make(qel::loadTerrain(path));
    a->enter(Vector3(0.0f, 0.0f, 0.0f));
    world = a->world();
    return a;
  }
  // A ball rolled from start at velocity for five seconds; its resting place.
  Vector3 roll(Vector3 start, Vector3 velocity) {
    RigidBody ball(1.0f, nullptr, std::make_shared<wux::physics::SphereShape>(0.5f),
                   wux::physics::CollisionObjectContainer{}, start);
    ball.enter(*world, 2, 0xFFFF);
    for (int i = 0; i < 300; ++i) {
      Vector3 v;
      ball.getVelocity(v);
      ball.setVelocity(Vector3(velocity.x, velocity.y, v.z));
      world->update(1.0f / 60.0f);
    }
    Vector3 p;
    ball.getPosition(p);
    ball.leave();
    return p;
  }
  wux::physics::World* world = nullptr;
};

TEST_F(TerrainTest, BallSettlesOnTheGroundAndIsStoppedByTheMeshWall) {
  Animator* a = terrain("$LIB/test/renderers/walled.wuxm");
  EXPECT_EQ(a->life.value, 9999u);
  EXPECT_EQ(a->life.max, 9999u);
  EXPECT_TRUE(scene->hasUnique("hasGround"));
  const Vector3 rest = roll(Vector3(0.0f, 0.0f, 3.0f), Vector3(2.0f, 0.0f, 0.0f));
  EXPECT_NEAR(rest.z, 0.5f, 0.05f);
  EXPECT_LT(rest.x, 3.5f - 0.45f) << "the wall at x 3.5 to 4.5 stops it";
  EXPECT_GT(rest.x, 2.5f);
}

TEST_F(TerrainTest, VertexFileReplacesTheMeshAsCollisionGeometry) {
  terrain("$LIB/test/renderers/filed.wuxm");
  const Vector3 through = roll(Vector3(0.0f, 0.0f, 1.0f), Vector3(2.0f, 0.0f, 0.0f));
  EXPECT_GT(through.x, 5.0f) << "the mesh's wall does not block";
  EXPECT_NEAR(through.z, 0.5f, 0.05f);
  const Vector3 stopped = roll(Vector3(0.0f, 0.0f, 1.0f), Vector3(-2.0f, 0.0f, 0.0f));
  EXPECT_GT(stopped.x, -3.5f + 0.45f) << "the file's wall at x -4.5 to -3.5 does";
}

TEST_F(TerrainTest, TerrainOnTheGroundMakesNoBody) {
  Animator* a = terrain("$LIB/test/renderers/flat.wuxm");
  EXPECT_FALSE(scene->hasUnique("hasGround"));
  EXPECT_TRUE(a->enterEvents.empty());
  EXPECT_EQ(a->world()->objectCount(), 0);
}

TEST_F(TerrainTest, SecondTerrainHasItsBodyButNoSecondPlane) {
  Animator* first = terrain("$LIB/test/renderers/walled.wuxm");
  EXPECT_EQ(first->world()->objectCount(), 2);
  Animator* second = terrain("$LIB/test/renderers/filed.wuxm");
  EXPECT_EQ(second->world()->objectCount(), 3);
  // The plane leaves with the first terrain.
  first->terminate();
  frame();
  EXPECT_EQ(second->world()->objectCount(), 1);
  const Vector3 fell = roll(Vector3(0.0f, 0.0f, 1.0f), Vector3(0.0f, 0.0f, 0.0f));
  EXPECT_LT(fell.z, 0.0f);
}

}  // namespace
