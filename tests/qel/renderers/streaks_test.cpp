// Streaks and trajectory ribbons: the polyline particle's start times,
// "run" length, which streaks show when and how far along, the two streak
// shapes, and the bit ribbon's width and doubling.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "qel/renderers/streaks.h"

namespace {

using qel::Animator;
using qel::BallTrajectory;
using qel::PolylineParticle;
using wux::math::Vector3;

// Four items of duration 0.4 with a spread of 0.8: without looping they start at 0.8 × i / 4 =
// 0.2i, and when looping they are staggered over one duration, at 0.4 × i / 4.
std::shared_ptr<PolylineParticle> streaks(bool loop) {
  auto p = std::make_shared<PolylineParticle>();
  p->items.resize(4);
  for (auto& item : p->items) {
    item.duration = 0.4;
    item.width = 0.2;
  }
  p->loop = loop;
  p->spread = 0.8;
  return p;
}

// Which items show at time t and how far along each is.
std::vector<std::pair<size_t, double>> shown(const PolylineParticle& p, double t) {
  std::vector<std::pair<size_t, double>> out;
  for (size_t i = 0; i < p.items.size(); ++i) {
    const double u = p.itemProgress(i, t);
    // Mode 0's shapeAt returns nothing outside an item's visible span, so it serves as the
    // visibility filter.
    if (PolylineParticle::Item::shapeAt(u, 0)) out.emplace_back(i, u);
  }
  return out;
}

void expectShown(const std::vector<std::pair<size_t, double>>& got,
                 const std::vector<std::pair<size_t, double>>& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k].first, expected[k].first);
    EXPECT_NEAR(got[k].second, expected[k].second, 1e-9) << "item " << got[k].first;
  }
}

TEST(PolylineParticles, SpreadStreaksStartOneAfterAnother) {
  auto p = streaks(false);
  Animator a;
  p->create(&a);
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(p->items[i].start, 0.2 * double(i), 1e-12) << i;
  // The run lasts from time 0 to the end of the last item: 0.6 + 0.4 = 1.0.
  EXPECT_EQ(a.timer.lengths, std::vector<double>{1.0});
  EXPECT_EQ(a.timer.indexOf("run"), 0);
  // At 0.5, item 1 is (0.5 − 0.2) / 0.4 = 0.75 along and item 2 is (0.5 − 0.4) / 0.4 = 0.25; item
  // 0 has ended and item 3 has not started.
  expectShown(shown(*p, 0.5), {{1, 0.75}, {2, 0.25}});
}

TEST(PolylineParticles, LoopingStreaksAreStaggeredOverTheFirstDuration) {
  auto p = streaks(true);
  Animator a;
  p->create(&a);
  EXPECT_NEAR(p->items[3].start, 0.3, 1e-12);
  // A looping run lasts one item duration.
  EXPECT_EQ(a.timer.lengths, std::vector<double>{0.4});
  const auto at = shown(*p, 0.05);
  ASSERT_GE(at.size(), 2u);
  EXPECT_NEAR(at[0].second, 0.125, 1e-9);
  // Item 1, starting at 0.1, wraps: (0.05 − 0.1 + 0.4) / 0.4 = 0.875.
  EXPECT_NEAR(at[1].second, 0.875, 1e-9);
}

TEST(PolylineParticles, NoItemsAreRefusedWhenMade) {
  auto p = std::make_shared<PolylineParticle>();
  Animator a;
  EXPECT_THROW(p->create(&a), std::invalid_argument);
}

TEST(PolylineParticles, StreakShapes) {
  struct Case {
    double u;
    int32_t mode;
    double tail, head, width;
  };
  // Mode 0 gives a span half as long as the item, centred on u, closing to 1–1 at the end; mode 1
  // keeps the tail at 0 with width 0.5; mode 2 ends with zero width.
  for (const Case& c :
       {Case{0.5, 0, 0.25, 0.75, 1.0}, Case{1.0, 0, 1.0, 1.0, 1.0}, Case{0.125, 1, 0.0, 0.5, 0.5},
        Case{0.625, 1, 0.0, 1.0, 0.5}, Case{1.0, 2, 0.0, 1.0, 0.0}}) {
    const auto s = PolylineParticle::Item::shapeAt(c.u, c.mode);
    ASSERT_TRUE(s) << c.u;
    EXPECT_NEAR(s->tail, c.tail, 1e-12) << c.u << " mode " << c.mode;
    EXPECT_NEAR(s->head, c.head, 1e-12) << c.u << " mode " << c.mode;
    EXPECT_NEAR(s->width, c.width, 1e-12) << c.u << " mode " << c.mode;
  }
  // Progress 0 shows nothing in mode 0, and NaN progress gives no shape in mode 1.
  EXPECT_FALSE(PolylineParticle::Item::shapeAt(0.0, 0));
  EXPECT_FALSE(PolylineParticle::Item::shapeAt(std::nan(""), 1));
}

TEST(BitRibbon, WidthIsASawToothDoubledWhileSpeedingUp) {
  BallTrajectory t;
  t.width = 1.0f;
  // Step lengths are 1, 1 and 2, so only the fourth point makes the newest step longer than the
  // one before.
  t.points = {Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(0, 2, 0), Vector3(0, 4, 0)};
  struct Case {
    uint32_t count;
    double time;
    float width;
  };
  // At 10.0625 the saw tooth has risen from 0.5 to 0.53125.
  for (const Case& c : {Case{2, 10.0625, 0.53125f},  // never doubled with two points
                        Case{3, 10.0, 0.5f},         // equal steps
                        Case{4, 10.0, 1.0f},         // the newest step is longer
                        Case{9, 10.0, 1.0f}}) {      // a count past the capacity reads the capacity
    t.count = c.count;
    EXPECT_FLOAT_EQ(qel::bitRibbonWidth(t, c.time), c.width) << c.count << " at " << c.time;
  }
  // valid() clamps count to the four stored points.
  t.count = 9;
  EXPECT_EQ(t.valid().size(), 4u);
  t.count = 1;
  EXPECT_EQ(t.valid().size(), 1u);
}

}  // namespace
