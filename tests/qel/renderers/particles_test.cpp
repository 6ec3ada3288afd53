// Particle effects: births, ages and scales of one-shot and looping bursts,
// the swelling and tinted smoke, the smoke blob and the refused shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

#include "qel/core/animator.h"
#include "qel/core/random.h"
#include "qel/renderers/effect.h"

namespace {

using qel::Color;
using qel::ParticleShape;

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();

// For a one-shot burst particleAge(time, birth, life, looping) gives time − birth while that lies
// in [0, life), and NaN otherwise. At 0.75 particle 1 (born at 0.5) is 0.25 old, while particle 0
// is 0.75 old and past its life. At 2.0 particle 3 (born at 1.5) is exactly 0.5 old, which is
// already hidden.
TEST(ParticleAges, OneShotBurstShowsEachParticleForItsLifeFromItsBirth) {
  // 4 emitters, life 0.5, emitted over 2 s: births every 0.5 s.
  struct Case {
    double time;
    int particle;
    double age;  // NaN: not drawn
  };
  const double HIDDEN = std::nan("");
  for (const Case& c :
       {Case{0.75, 0, HIDDEN}, Case{0.75, 1, 0.25}, Case{0.75, 2, HIDDEN}, Case{0.75, 3, HIDDEN},
        Case{0.0, 0, 0.0}, Case{0.5, 0, HIDDEN}, Case{1.99, 3, 0.49}, Case{2.0, 3, HIDDEN}}) {
    const double age = qel::particleAge(c.time, 0.5f * float(c.particle), 0.5f, false);
    if (std::isnan(c.age))
      EXPECT_TRUE(std::isnan(age)) << c.time << " particle " << c.particle;
    else
      EXPECT_NEAR(age, c.age, 1e-6) << c.time << " particle " << c.particle;
  }
  // Smoke shrinks linearly from its size: 2 × (1 − 0.25 / 0.5) = 1.
  EXPECT_FLOAT_EQ(qel::particleScale(ParticleShape::smoke, 2.0f, 0.25, 0.5f), 1.0f);
}

// Looping wraps time − birth into [0, life). At time 0 particle i is born 0.375·i ahead, so its
// age is 3 − 0.375·i. At time 7 particle 1 is (7 − 0.375) mod 3 = 0.625 old.
TEST(ParticleAges, LoopingBurstShowsEveryParticleAtStaggeredStages) {
  // 8 emitters, life 3: births every 0.375 s, again every 3 s.
  for (int i = 0; i < 8; ++i) {
    const double age = qel::particleAge(0.0, 0.375f * float(i), 3.0f, true);
    ASSERT_FALSE(std::isnan(age)) << i;
    EXPECT_NEAR(age, i == 0 ? 0.0 : 3.0 - 0.375 * i, 1e-6) << i;
  }
  // 1 × (1 − 2.625 / 3) = 0.125, the same linear shrink as in the one-shot case.
  EXPECT_NEAR(qel::particleScale(ParticleShape::smoke, 1.0f, 2.625, 3.0f), 0.125f, 1e-6f);
  EXPECT_NEAR(qel::particleAge(7.0, 0.375f, 3.0f, true), 0.625, 1e-6);
}

// A looping burst needs a positive, finite life to wrap by. Zero, negative, infinite or NaN lives
// all give NaN, as does a NaN time, and NaN means the particle is not drawn.
TEST(ParticleAges, LoopingWithALifeThatIsNotPositiveAndFiniteShowsNothing) {
  for (float life : {0.0f, -1.0f, INF, NOT_A_NUMBER}) {
    EXPECT_TRUE(std::isnan(qel::particleAge(0.5, 0.0f, life, true))) << life;
  }
  EXPECT_TRUE(std::isnan(qel::particleAge(NOT_A_NUMBER, 0.0f, 1.0f, true)));
}

TEST(ParticleScales, SwellingSmokeGrowsFromHalfThenShrinks) {
  struct Case {
    double age;
    float scale;
  };
  // With size 2 and life 2 the scale rises linearly from half the size (1) to the full size at
  // half the life, then falls to 0 at the end. Age 1.5 is halfway down, giving 1.
  for (const Case& c : {Case{0.0, 1.0f}, Case{1.0, 2.0f}, Case{1.5, 1.0f}, Case{2.0, 0.0f}}) {
    EXPECT_NEAR(qel::particleScale(ParticleShape::swellingSmoke, 2.0f, c.age, 2.0f), c.scale, 1e-6f)
        << c.age;
  }
  // Shine follows the plain linear shrink: 2 × (1 − 0.5 / 2) = 1.5.
  EXPECT_NEAR(qel::particleScale(ParticleShape::shine, 2.0f, 0.5, 2.0f), 1.5f, 1e-6f);
}

TEST(ParticleScales, TintedSmokeTurnsFromWhiteToItsColour) {
  const Color red{255, 0, 0, 255};
  EXPECT_EQ(qel::particleTint(0.0, red), (Color{255, 255, 255, 255}));
  // Each channel moves from 255 toward the colour by the fraction and is truncated: 255 + (0 −
  // 255) × 0.5 = 127.5 gives 127.
  EXPECT_EQ(qel::particleTint(0.5, red), (Color{255, 127, 127, 255}));
  EXPECT_EQ(qel::particleTint(1.0, red), red);
}

TEST(ParticleShapes, SmokeBlobCornersAndTheCircleOfTexture) {
  // Seeding makes the random rim radii repeatable from run to run.
  qel::seed(3);
  const auto v = qel::createSmokeVertices(2.0f);
  // One centre vertex, twelve rim vertices and a repeat of the first rim vertex, which closes the
  // fan, make 14.
  ASSERT_EQ(v.size(), 14u);
  EXPECT_EQ(v[0].texCoord.u, 0.5f);
  for (int k = 0; k < 12; ++k) {
    const auto& p = v[size_t(k) + 1];
    const double angle = k * std::numbers::pi / 6.0;
    const float rho = std::hypot(p.position.x, p.position.y);
    // Each rim radius stays within 0.5 of the size 2.
    EXPECT_GE(rho, 1.5f - 1e-5f) << k;
    EXPECT_LE(rho, 2.5f + 1e-5f) << k;
    // remainder maps the angle into [−π, π], the range atan2 returns, so angles past π compare
    // correctly.
    EXPECT_NEAR(std::atan2(p.position.y, p.position.x), std::remainder(angle, 2 * std::numbers::pi),
                1e-5)
        << k;
    EXPECT_NEAR(p.texCoord.u, 0.5 + 0.5 * std::cos(angle), 1e-6) << k;
    EXPECT_NEAR(p.texCoord.v, 0.5 + 0.5 * std::sin(angle), 1e-6) << k;
  }
  EXPECT_EQ(v[13].position, v[1].position);
}

TEST(ParticleShapes, ShapesOutsideTheTableAreRefused) {
  EXPECT_EQ(qel::particleMeshPath(ParticleShape::smoke), "");
  EXPECT_EQ(qel::particleMeshPath(ParticleShape::sotobaffMesh),
            "$LIB/player/doll/sotobaff/particle.wuxm");
  // Values outside the shape enumeration throw instead of being looked up; both 13 and −1 do.
  EXPECT_THROW(qel::particleMeshPath(static_cast<ParticleShape>(13)), std::invalid_argument);
  EXPECT_THROW(qel::particle(static_cast<ParticleShape>(-1), 1.0f, 0.5f, 1.0f, nullptr, 1.0f,
                             Color{}, Color{}),
               std::invalid_argument);
}

// progress divides the position's time by the length at the position's index, so 0.5 / 2 = 0.25. A
// zero length yields 0 instead of 0.5 / 0.
TEST(AnimationProgress, ZeroLengthGivesZeroNotNaN) {
  qel::Animator a;
  a.timer.lengths = {0.0, 2.0};
  a.timer.position = {0, 0.5};
  EXPECT_EQ(a.timer.progress(), 0.0);
  a.timer.position = {1, 0.5};
  EXPECT_EQ(a.timer.progress(), 0.25);
}

}  // namespace
