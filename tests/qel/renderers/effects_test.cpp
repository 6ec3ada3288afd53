// Beams and generic effects: the number tables (triangle wave, beam width
// over its last second, ribbon offsets, head disc), the procedural textures
// byte for byte, and the star, burst and ring geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "qel/core/random.h"
#include "qel/renderers/beam.h"
#include "qel/renderers/effect.h"

namespace {

using qel::Color;
using wux::math::Vector3;

constexpr double PI = std::numbers::pi;

// The star and burst geometry lies in the z = 0 plane, so radius here means distance from the
// origin in x and y.
float radiusOf(const Vector3& v) { return std::hypot(v.x, v.y); }

// The wave is 0 at t = 0, 1 at half a period, and 0 again at a full period. For example, 0.1 of
// period 0.125 is 0.0375 past the peak, which gives 1 - 0.0375/0.0625 = 0.4. At t = 1.75 with
// period 1 the wave has wrapped to 0.75 and fallen back to 0.5.
TEST(Tri, TriangleWaveTable) {
  struct Case {
    float t, period, expected;
  };
  for (const Case& c :
       {Case{0.0f, 0.125f, 0.0f}, Case{0.0625f, 0.125f, 1.0f}, Case{0.1f, 0.125f, 0.4f},
        Case{0.125f, 0.125f, 0.0f}, Case{0.25f, 1.0f, 0.5f}, Case{1.75f, 1.0f, 0.5f}}) {
    EXPECT_NEAR(qel::tri(c.t, c.period), c.expected, 1e-5f) << c.t << " / " << c.period;
  }
}

TEST(RandomUniform, StaysBetweenTheBoundsWhicheverIsLarger) {
  // The fixed seed makes the 200 draws repeat from run to run. Reversed bounds must still give
  // values within [1, 3].
  qel::seed(7);
  EXPECT_EQ(qel::random_uniform(2.5f, 2.5f), 2.5f);
  for (int i = 0; i < 200; ++i) {
    const float up = qel::random_uniform(1.0f, 3.0f);
    const float down = qel::random_uniform(3.0f, 1.0f);
    EXPECT_GE(up, 1.0f);
    EXPECT_LE(up, 3.0f);
    EXPECT_GE(down, 1.0f);
    EXPECT_LE(down, 3.0f);
  }
}

TEST(BeamScale, PulsesThenJumpsToFullWidthAndShrinksToNothing) {
  struct Case {
    double remain;
    float expected;
  };
  // Below 0.25 s the width is four times what remains (0.125 gives 0.5, 0.05 gives 0.2). At
  // exactly 0.25 the width is full, while a hair above it is 0.5.
  for (const Case& c :
       {Case{1.0, 0.5f}, Case{0.3125, 1.0f}, Case{0.28125, 0.75f}, Case{0.25 + 1e-6, 0.5f},
        Case{0.25, 1.0f}, Case{0.125, 0.5f}, Case{0.05, 0.2f}, Case{0.0, 0.0f}}) {
    EXPECT_NEAR(qel::beamScale(c.remain), c.expected, 1e-3f) << c.remain;
  }
}

TEST(BeamRibbons, OffsetsAreOneWidthApartAndCentred) {
  struct Case {
    uint32_t segments;
    std::vector<float> offsets;
  };
  // The offsets are one width apart and centred on 0: two ribbons sit at ±0.5, and zero ribbons
  // give an empty list.
  for (const Case& c : {Case{0, {}}, Case{1, {0.0f}}, Case{2, {-0.5f, 0.5f}},
                        Case{5, {-2.0f, -1.0f, 0.0f, 1.0f, 2.0f}}}) {
    std::vector<float> got;
    for (uint32_t i = 0; i < c.segments; ++i) got.push_back(qel::ribbonOffset(i, c.segments));
    EXPECT_EQ(got, c.offsets) << c.segments << " segments";
  }
}

TEST(BeamHead, EighteenFanVerticesWithTheCrossSectionTexture) {
  const auto v = qel::beamHeadVertices(2.0f);
  // The 18 vertices are the centre, 16 rim points and the first rim point repeated to close the
  // fan.
  ASSERT_EQ(v.size(), 18u);
  EXPECT_EQ(v[0].position, Vector3(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(v[0].texCoord.u, 0.5f);
  EXPECT_EQ(v[0].texCoord.v, 0.5f);
  for (int k = 0; k < 16; ++k) {
    const auto& p = v[size_t(k) + 1];
    const double angle = 2.0 * PI * k / 16.0;
    EXPECT_NEAR(p.position.x, 2.0 * std::cos(angle), 1e-5) << k;
    EXPECT_NEAR(p.position.y, 2.0 * std::sin(angle), 1e-5) << k;
    EXPECT_EQ(p.position.z, 0.0f);
    EXPECT_EQ(p.texCoord.u, 0.5f);
    EXPECT_EQ(p.texCoord.v, 1.0f);
  }
  EXPECT_EQ(v[17].position, v[1].position);
}

TEST(BeamColors, ValuesOutsideTheTableAreRefused) {
  EXPECT_EQ(qel::beamTexturePath(qel::BeamColor::red), "$LIB/action/beam/red.png");
  EXPECT_EQ(qel::beamTexturePath(qel::BeamColor::onehandsword),
            "$LIB/player/onehandsword/gersk/beam.png");
  // Colours outside the table throw std::invalid_argument, and beamPolyline passes that on when it
  // is built.
  EXPECT_THROW(qel::beamTexturePath(static_cast<qel::BeamColor>(7)), std::invalid_argument);
  EXPECT_THROW(qel::beamPolyline(10.0f, 0.1f, 0.25f, 1, static_cast<qel::BeamColor>(-1)),
               std::invalid_argument);
}

TEST(ProceduralTextures, ColourRampBytes) {
  const Color red{255, 0, 0, 255}, blue{0, 0, 255, 255}, mid{127, 0, 127, 255};
  // The ramp is eight texels long: two red, three halfway and three blue. Halfway is 127 because
  // 255 halved is truncated.
  const std::array<Color, 8> expected{red, red, mid, mid, mid, blue, blue, blue};
  EXPECT_EQ(qel::colorRamp(red, blue), expected);
}

TEST(ProceduralTextures, SmokeShadeAddsTheScaledHighlightAndClampsAlpha) {
  // An alpha of 255 stays 255 here instead of running past the byte. At 0.0 the base comes back
  // unchanged.
  EXPECT_EQ(qel::smokeShade(0.1, {128, 128, 128, 255}, {255, 255, 255, 255}),
            (Color{228, 228, 228, 255}));
  const Color base{10, 20, 30, 40}, light{100, 100, 100, 100};
  EXPECT_EQ(qel::smokeShade(0.0, base, light), base);
  EXPECT_EQ(qel::smokeShade(0.5, base, light), (Color{60, 70, 80, 90}));
  EXPECT_EQ(qel::smokeShade(0.9, base, light), (Color{110, 120, 130, 140}));
}

TEST(ProceduralTextures, SmokeBallTexels) {
  const Color c1{40, 60, 80, 255}, c2{200, 100, 50, 255};
  const std::vector<Color> px = qel::smokeBallPixels(c1, c2);
  ASSERT_EQ(px.size(), 32u * 32u);
  auto at = [&](int x, int y) { return px[size_t(y * 32 + x)]; };
  // The corner's normal points straight out along the diagonal with no z, and the corners take c1
  // alone. Channel by channel, the centre is 40 + 200 × 0.5 = 140, 60 + 100 × 0.5 = 110 and 80 +
  // 50 × 0.5 = 105.
  const Vector3 corner = qel::smokeNormal(0, 0);
  EXPECT_NEAR(corner.x, -0.7071068f, 1e-6f);
  EXPECT_NEAR(corner.y, -0.7071068f, 1e-6f);
  EXPECT_EQ(corner.z, 0.0f);
  EXPECT_EQ(at(0, 0), c1);
  EXPECT_EQ(at(0, 31), (Color{193, 136, 118, 255}));  // c1 + c2 x 0.7659862
  EXPECT_EQ(at(31, 0), c1);
  EXPECT_EQ(at(15, 15), (Color{140, 110, 105, 255}));  // c1 + c2 x 0.5
  EXPECT_EQ(at(16, 16), (Color{140, 110, 105, 255}));
}

TEST(EffectGeometry, StarHasFourSpikesWithinTheirRadii) {
  qel::seed(11);
  const auto v = qel::createShineVertices(0.5f, 2.0f);
  // The 14 vertices are the centre, four spikes of left base, tip and right base, and v[1]
  // repeated to close the fan.
  ASSERT_EQ(v.size(), 14u);
  EXPECT_EQ(v[0].position, Vector3(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(v[0].texCoord.u, 0.0f);
  for (int i = 0; i < 4; ++i) {
    const auto& left = v[size_t(3 * i + 1)];
    const auto& tip = v[size_t(3 * i + 2)];
    const auto& rightSide = v[size_t(3 * i + 3)];
    EXPECT_NEAR(radiusOf(left.position), 0.5f, 1e-5f);
    EXPECT_NEAR(radiusOf(rightSide.position), 0.5f, 1e-5f);
    // With seed 11, tips fall within 2.0 ± 10%.
    EXPECT_GE(radiusOf(tip.position), 1.8f - 1e-5f);
    EXPECT_LE(radiusOf(tip.position), 2.2f + 1e-5f);
    EXPECT_NEAR(std::atan2(tip.position.y, tip.position.x), std::remainder(i * PI / 2.0, 2.0 * PI),
                1e-5);
    EXPECT_NEAR(std::atan2(rightSide.position.y, rightSide.position.x) -
                    std::atan2(left.position.y, left.position.x),
                i == 2 ? PI / 6.0 - 2.0 * PI : PI / 6.0, 1e-5);
    for (const auto* p : {&left, &tip, &rightSide}) EXPECT_EQ(p->texCoord.u, 1.0f);
  }
  EXPECT_EQ(v[13].position, v[1].position);
}

TEST(EffectGeometry, BurstOfSixteenSpikesCoversTheCircle) {
  qel::seed(5);
  const auto v = qel::createBurstVertices(0.5f, 2.0f);
  // The 66 vertices are the centre, 16 groups of four, and v[1] repeated.
  ASSERT_EQ(v.size(), 66u);
  EXPECT_EQ(v[0].position, Vector3(0.0f, 0.0f, 0.0f));
  double previous = -1.0;
  for (int k = 0; k < 64; ++k) {
    const Vector3& p = v[size_t(k) + 1].position;
    // In each group, the third and fourth vertices sit on the inner radius and the first two are
    // tips within 2.0 ± 0.5.
    if (k & 2) {
      EXPECT_NEAR(radiusOf(p), 0.5f, 1e-5f) << k;
    } else {
      EXPECT_GE(radiusOf(p), 1.5f - 1e-5f) << k;
      EXPECT_LE(radiusOf(p), 2.5f + 1e-5f) << k;
    }
    double angle = std::atan2(p.y, p.x);
    // Angles are moved into [0, 2π), so the strictly rising check can run once around the circle.
    if (angle < -1e-6) angle += 2.0 * PI;
    EXPECT_GT(angle, previous) << k;
    previous = angle;
    // Every group of four spans exactly pi/8: group g starts at g pi/8.
    if (k % 4 == 0) {
      EXPECT_NEAR(angle, (k / 4) * PI / 8.0, 1e-5) << k;
    }
  }
  EXPECT_EQ(v[65].position, v[1].position);
}

TEST(EffectGeometry, RingBandAtProgressZeroAndItsFlippedOrder) {
  auto v = qel::initialRingVertices();
  // The 34 vertices are 17 pairs: an even inner vertex and an odd outer one. The last pair repeats
  // the first.
  ASSERT_EQ(v.size(), 34u);
  EXPECT_EQ(v[0].texCoord.u, 1.0f);
  EXPECT_EQ(v[1].texCoord.u, 0.0f);
  // The span views v's own storage, so placeRingVertices rewrites v in place.
  const std::span<wux::video::Vertex<1>, 34> band(v.data(), 34);
  qel::placeRingVertices(band, 4.0f, 0.0, 1.0f);
  for (int i = 0; i < 16; ++i) {
    const double angle = i * PI / 8.0;
    EXPECT_NEAR(v[size_t(2 * i)].position.x, 0.0, 1e-6);
    EXPECT_NEAR(v[size_t(2 * i) + 1].position.x, 0.9375 * std::cos(angle), 1e-5) << i;
    EXPECT_NEAR(v[size_t(2 * i) + 1].position.z, 0.9375 * std::sin(angle), 1e-5) << i;
    EXPECT_EQ(v[size_t(2 * i) + 1].position.y, 0.0f);
  }
  EXPECT_EQ(v[32].position, v[0].position);
  EXPECT_EQ(v[33].position, v[1].position);

  // A negative or NaN direction reverses the order: v[1] lands at 15π/8 and v[31] lands at angle
  // 0.
  for (float d : {-1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    qel::placeRingVertices(band, 4.0f, 0.0, d);
    EXPECT_NEAR(v[1].position.x, 0.9375 * std::cos(15 * PI / 8.0), 1e-5);
    EXPECT_NEAR(v[1].position.z, 0.9375 * std::sin(15 * PI / 8.0), 1e-5);
    EXPECT_NEAR(v[31].position.x, 0.9375, 1e-5);
  }

  // From progress 0.875 on the outer edge stays at the radius.
  qel::placeRingVertices(band, 4.0f, 0.9, 1.0f);
  EXPECT_NEAR(v[1].position.x, 4.0f, 1e-5f);
  EXPECT_NEAR(v[0].position.x, 4.0f * 0.99f, 1e-5f);
}

TEST(EffectGeometry, ShinesHalfAPeriodApartPulseInOppositePhase) {
  for (double t : {0.0, 0.1, 0.37, 1.2}) {
    // Two scales a quarter second apart, which is half of period 0.5, always add to 1.5. One is at
    // 0.5 while the other is at 1.0.
    EXPECT_NEAR(qel::shineScale(t, 0.5f) + qel::shineScale(t + 0.25, 0.5f), 1.5f, 1e-5f) << t;
  }
  EXPECT_EQ(qel::shineScale(0.0, 0.5f), 0.5f);
  EXPECT_EQ(qel::shineScale(0.25, 0.5f), 1.0f);
}

}  // namespace
