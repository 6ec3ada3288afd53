/*
 * Checks Camera on default-built cameras: projection rebuilt only when its parameters change,
 * screen positions and distances, screen-to-world directions, rays through the viewport, the
 * in-frame test for spheres and the billboard matrix. The expected numbers rely on the defaults
 * these tests show: front +y, right +x, up +z, near 1, far 256 and a vertical half-angle of 22.5
 * degrees, whose tangent several tests compute as t. Calls to update come before queries that read
 * the planes or the projection.
 */
#include "wux/video/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using wux::math::Vector2;
using wux::math::Vector3;
using wux::video::Camera;

// Compares each component within eps, since the results come from trigonometry.
void expectNear(const Vector3& got, const Vector3& want, float eps = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
  EXPECT_NEAR(got.z, want.z, eps);
}

TEST(Camera, ProjectionRebuiltOnlyWhenParametersChange) {
  Camera camera;
  // The frame planes stay NaN until the first update.
  EXPECT_TRUE(std::isnan(camera.planes[0].x));
  EXPECT_TRUE(camera.update());  // far 256 differs from the initial 10
  // Nothing changed since the last update, so the projection is not rebuilt.
  EXPECT_FALSE(camera.update());
  EXPECT_FLOAT_EQ(camera.projection()->far, 256.0f);
  EXPECT_FLOAT_EQ(camera.projection()->matrix[14], -1.0f);
  camera.aspect = 4.0f / 3.0f;
  EXPECT_TRUE(camera.update());
  // A NaN near forces a rebuild on every update, as the next line shows.
  camera.near = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(camera.update());
  EXPECT_TRUE(camera.update());  // NaN never equals the stored value
}

TEST(Camera, DistanceAndScreenPositions) {
  Camera camera;
  camera.position = Vector3(1, 2, 3);
  camera.update();
  // The expected value equals 1 / tan 22.5°, the same half-angle used below.
  EXPECT_NEAR(camera.getDistance(2.0f), 2.41421f, 1e-4f);
  // A point ten units straight ahead projects to the screen centre.
  Vector2 centre = camera.toScreenPosition(camera.position + camera.orientation()->front * 10);
  EXPECT_NEAR(centre.x, 0.0f, 1e-6f);
  EXPECT_NEAR(centre.y, 0.0f, 1e-6f);
  // A point on the top edge at depth 10, and one on the right edge with the
  // aspect not divided out.
  const float t = std::tan(22.5f * 3.14159265f / 180.0f);
  camera.aspect = 2.0f;
  // Ten units ahead, the top edge is 10t above the axis, so this point gives y = 1.
  Vector2 top = camera.toScreenPosition(camera.position + Vector3(0, 10, 10 * t));
  EXPECT_NEAR(top.y, 1.0f, 1e-5f);
  // At depth 10 the right edge lies at aspect × 10t = 20t, and x comes back as 2: screen x runs
  // over ±aspect, not ±1.
  Vector2 right = camera.toScreenPosition(camera.position + Vector3(20 * t, 10, 0));
  EXPECT_NEAR(right.x, 2.0f, 1e-5f);
}

TEST(Camera, ToWorld) {
  const struct {
    const char* name;
    Vector3 front, right, up;
    Vector2 v;
    Vector3 want;
  } cases[] = {
      {"screen up is forward", {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1}, {0, 1, 0}},
      {"screen right is right", {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0}, {1, 0, 0}},
      {"turned camera", {1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {1, 0}, {0, -1, 0}},
      // Looking steeply down: front.z < −0.9, so up decides (0, 0.995 flat).
      {"looking down", {0, -0.1f, -0.995f}, {-1, 0, 0}, {0, -0.995f, 0.1f}, {0, 1}, {0, -1, 0}},
      // Looking steeply up: up is negated.
      {"looking up", {0, 0.1f, 0.995f}, {1, 0, 0}, {0, -0.995f, 0.1f}, {0, 1}, {0, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Camera camera;
    camera.orientation()->front = c.front;
    camera.orientation()->right = c.right;
    camera.orientation()->up = c.up;
    Vector3 w;
    // The screen direction comes back as a world direction written into w.
    camera.toWorld(c.v, w);
    expectNear(w, c.want);
  }
}

TEST(Camera, RayThroughViewportCornersAndCentre) {
  Camera camera;
  camera.position = Vector3(0, 0, 5);
  camera.aspect = 2.0f;
  const float t = std::tan(22.5f * 3.14159265f / 180.0f);
  Vector3 n, f;
  // The centre ray starts on the near plane one unit ahead, (0, 1, 5), and ends on the far plane
  // 256 units ahead.
  camera.getRay(0, 0, n, f);
  expectNear(n, Vector3(0, 1, 5));
  expectNear(f, Vector3(0, 256, 5), 1e-3f);
  // Screen (1, −1) at depth d lies aspect × t × d to the right and t × d down: at the near plane
  // (2t, 1, 5 − t), at the far plane 256 times that.
  camera.getRay(1, -1, n, f);
  expectNear(n, Vector3(2 * t, 1, 5 - t));
  expectNear(f, Vector3(512 * t, 256, 5 - 256 * t), 1e-3f);
}

TEST(Camera, IsInFrame) {
  Camera camera;
  camera.aspect = 1.0f;
  camera.update();
  const float t = std::tan(22.5f * 3.14159265f / 180.0f);
  // A sphere counts as in frame while any part reaches the view volume: at y 0.5, radius 1 reaches
  // 1.5, past near 1, while radius 0.25 stops at 0.75; at 265, radius 10 reaches 255, inside far
  // 256. At depth 20 the side edges lie at ±20t, so a radius 1 sphere 0.5 past the edge still
  // overlaps.
  const struct {
    const char* name;
    Vector3 p;
    float r;
    bool in;
  } cases[] = {
      {"closer than near but reaching past it", {0, 0.5f, 0}, 1.0f, true},
      {"wholly in front of near", {0, 0.5f, 0}, 0.25f, false},
      {"beyond far", {0, 300, 0}, 10.0f, false},
      {"just reaching far", {0, 265, 0}, 10.0f, true},
      {"behind", {0, -5, 0}, 1.0f, false},
      {"outside left", {-20 * t - 2, 20, 0}, 1.0f, false},
      {"outside right", {20 * t + 2, 20, 0}, 1.0f, false},
      {"outside top", {0, 20, 20 * t + 2}, 1.0f, false},
      {"outside bottom", {0, 20, -20 * t - 2}, 1.0f, false},
      {"touching right edge", {20 * t + 0.5f, 20, 0}, 1.0f, true},
      {"NaN is outside", {std::numeric_limits<float>::quiet_NaN(), 20, 0}, 1.0f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(camera.isInFrame(c.p, c.r), c.in);
  }
}

TEST(Camera, BillboardMatrixFacesTheCameraRolledAndScaled) {
  Camera camera;  // right +x, up +z, front +y
  wux::math::Matrix m;
  // Translation (1, 2, 3) fills the last column and the scale (2, 3, 4) multiplies the rows.
  camera.getBillboardMatrix(m, Vector3(1, 2, 3), 0.0f, Vector3(2, 3, 4));
  // Local x → right, local y → up, local z → −front; rows scaled per axis.
  const float want[16] = {2, 0, 0, 1, 0, 0, -3, 2, 0, 4, 0, 3, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], want[i], 1e-6f) << "element " << i;
  camera.getBillboardMatrix(m, Vector3(0, 0, 0), 3.14159265f / 2, Vector3(1, 1, 1));
  // Rolled a quarter turn: local x goes to up.
  EXPECT_NEAR(m.at(2, 0), 1.0f, 1e-6f);
  EXPECT_NEAR(m.at(0, 1), -1.0f, 1e-6f);
}

}  // namespace
