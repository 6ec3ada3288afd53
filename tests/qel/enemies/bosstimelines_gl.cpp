// The boss timelines as tables: frames, offsets and directions of the
// virlesh pillars, the gersk laser fan and the nuvra leaf bullets, and the
// event counts of the timelines built so far.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qel/enemies/timelines.h"
#include "tests/qel/enemies/enemy_fixture.h"

namespace {

using qel::EventSource;
using qel::Vector3;

class BossTimelinesTest : public qeltest::EnemyTest {
 protected:
  static std::vector<EventSource> of(const std::vector<EventSource>& all, const char* animation,
                                     double frame) {
    std::vector<EventSource> out;
    for (const auto& e : all)
      if (e.animation == animation && e.frame == frame) out.push_back(e);
    return out;
  }
};

TEST_F(BossTimelinesTest, VirleshPillarsFallRoundARingAheadOneAfterAnother) {
  const auto events = timeline("virlesh");
  std::vector<double> frames;
  for (const auto& e : events)
    if (e.animation == "attack1") frames.push_back(e.frame);
  EXPECT_EQ(frames, (std::vector<double>{41, 52, 64, 76, 88, 100, 112, 124}));
  for (int i = 0; i < 8; ++i) {
    const auto e = of(events, "attack1", frames[size_t(i)]);
    ASSERT_EQ(e.size(), 1u);
    const double a = i * M_PI / 4.0;
    EXPECT_NEAR(e[0].offset.x, 2.0 * std::cos(a), 1e-5);
    EXPECT_NEAR(e[0].offset.y, 2.0 * std::sin(a) + 4.0, 1e-5);
    EXPECT_FLOAT_EQ(e[0].offset.z, -0.7f);
  }
}

TEST_F(BossTimelinesTest, GerskFansNineLasersFromItsChest) {
  const auto fan = of(timeline("gersk"), "attack1", 40);
  ASSERT_EQ(fan.size(), 10u);  // the shot sound, then the nine lasers
  for (int k = 0; k < 9; ++k) {
    SCOPED_TRACE(k);
    const EventSource& e = fan[size_t(k) + 1];
    const double u = (k - 4) / 4.0;
    const double a = -40.0 * M_PI / 180.0 * u;
    EXPECT_NEAR(e.offset.x, -u, 1e-6);
    EXPECT_FLOAT_EQ(e.offset.y, 1.52f);
    EXPECT_NEAR(e.direction.x, std::sin(a), 1e-5);
    EXPECT_NEAR(e.direction.y, std::cos(a), 1e-5);
  }
  EXPECT_FLOAT_EQ(fan[5].direction.x, 0.0f);  // laser 4 on the centre line
}

TEST_F(BossTimelinesTest, EventCountsOfTheTimelines) {
  struct Case {
    const char* kind;
    size_t events;
  } cases[] = {{"folmek", 9},   {"gorvi", 9},       {"lurbe", 10},         {"kovrel", 14},
               {"darvune", 12}, {"garvel", 11},     {"gersk", 21},         {"nuvra", 8},
               {"wolb", 2},     {"vaskurn", 4},     {"virlesh", 14},       {"onryou_kei", 4},
               {"taiko", 7},    {"water_fairy", 6}, {"maid_boomerang", 9}, {"chibi_gembrol", 10}};
  for (const Case& c : cases) EXPECT_EQ(timeline(c.kind).size(), c.events) << c.kind;
}

}  // namespace
