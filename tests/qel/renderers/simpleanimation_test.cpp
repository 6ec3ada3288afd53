// Simple animations: the ready-made transforms at given progress, their
// order, and the simple-animation mesh drawing with them at the animator's
// position (its own scale unused).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "qel/renderers/meshcomponent.h"
#include "tests/qel/renderers/renderer_fixture.h"

namespace {

using qel::Animator;
using qel::SimpleAnimation;
using qeltest::RecordingMesh;
using wux::math::Vector3;

// An animator playing animation 0 of the given length at time t.
void at(Animator& a, double length, double t) {
  // Only index 0 is valid, with the given length; the tests' progress is t over that length, e.g.
  // 0.5 / 2.0 = 0.25.
  a.timer.lengths = {length};
  a.timer.position = {0, t};
}

// Starts from the animator's own orientation and the Transform's default scale, then applies every
// transform in list order, each able to overwrite what earlier ones set.
SimpleAnimation::Transform run(const SimpleAnimation& s, Animator& a) {
  SimpleAnimation::Transform tr;
  tr.rotation = a.orientation;
  for (const auto& f : s.transforms) f(&a, &tr);
  return tr;
}

TEST(SimpleAnimationTransforms, ReadyMadeTransformsAtAGivenProgress) {
  Animator a;
  at(a, 2.0, 0.5);  // r = 0.25
  // Scale interpolates from 0.5 to 2.0: 0.5 + (2.0 − 0.5) × 0.25 = 0.875, the same on all three
  // axes.
  const auto scaled = run(qel::animation("s", 2.0, {qel::linearScale(0.5f, 2.0f)}), a);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(scaled.scale[i], 0.875f);

  at(a, 2.0, 1.0);  // r = 0.5
  const auto rolled = run(qel::animation("r", 2.0, {qel::linearRotation(3.14159265f)}), a);
  EXPECT_NEAR(rolled.rotation.front.x, -1.0f, 1e-5f);
  EXPECT_NEAR(rolled.rotation.front.y, 0.0f, 1e-5f);
  EXPECT_NEAR(rolled.rotation.right.y, 1.0f, 1e-5f);

  at(a, 2.0, 0.5);  // a quarter turn about up
  // Only the size of front.x is checked, since its sign follows the turn's direction; up.z stays 1
  // because a turn about an axis leaves that axis in place.
  const auto turned =
      run(qel::animation("t", 2.0, {qel::linearRotation(1.0f, Vector3(0.0f, 0.0f, 1.0f))}), a);
  EXPECT_NEAR(std::fabs(turned.rotation.front.x), 1.0f, 1e-5f);
  EXPECT_NEAR(turned.rotation.front.y, 0.0f, 1e-5f);
  EXPECT_NEAR(turned.rotation.up.z, 1.0f, 1e-5f);
}

TEST(SimpleAnimationTransforms, LaterTransformWins) {
  Animator a;
  at(a, 1.0, 0.5);
  // The second transform overwrites the first's scale, so x is 0 rather than 1 + 2 × 0.5 = 2.
  const auto tr = run(
      qel::animation("x", 1.0, {qel::linearScale(1.0f, 3.0f), qel::linearScale(0.0f, 0.0f)}), a);
  EXPECT_EQ(tr.scale.x, 0.0f);
  // Length is stored as a float; a default-constructed SimpleAnimation has NaN length.
  const SimpleAnimation record = qel::animation("x", 0.1);
  EXPECT_EQ(record.length, 0.1f);
  EXPECT_TRUE(std::isnan(SimpleAnimation{}.length));
}

TEST(SimpleAnimationMesh, DrawsAtThePositionWithTheTransformsOnly) {
  auto mesh = std::make_shared<RecordingMesh>();
  qel::SimpleAnimationMesh s;
  s.mesh = mesh;
  s.animations = {qel::animation("stand", 1.0),
                  qel::animation("grow", 1.0, {qel::linearScale(1.0f, 3.0f)})};
  Animator a;
  a.position = Vector3(1.0f, 2.0f, 3.0f);
  // This scale of 5 must not reach the mesh, which uses only the transforms' scale.
  a.scale = Vector3(5.0f, 5.0f, 5.0f);
  a.timer.lengths = {1.0, 1.0};
  a.timer.position = {0, 0.5};
  s.draw(&a);
  a.timer.position = {1, 0.5};
  s.draw(&a);
  ASSERT_EQ(mesh->draws.size(), 2u);
  // "stand" has no transforms, so the default scale of 1 is drawn.
  EXPECT_EQ(mesh->draws[0].scale.x, 1.0f);
  EXPECT_EQ(mesh->draws[0].position.z, 3.0f);
  // "grow" at progress 0.5: 1 + (3 − 1) × 0.5 = 2.
  EXPECT_EQ(mesh->draws[1].scale.x, 2.0f);
  // Index 2 is past both animations.
  a.timer.position = {2, 0.0};
  EXPECT_THROW(s.draw(&a), std::out_of_range);
}

}  // namespace
