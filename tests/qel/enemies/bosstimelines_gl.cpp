// The boss timelines as tables: frames, offsets and directions of the
// virlesh pillars, the gersk laser fan and the nuvra leaf bullets, and the
// animation and frame of every event of the timelines, in their tables' order.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qel/enemies/timelines.h"
#include "tests/qel/enemies/enemy_fixture.h"

namespace {

using qel::EventSource;
using qel::Vector3;

// Adds one filter to the enemy fixture that picks timeline events by animation and frame; every
// test reads its timelines through the fixture's timeline(kind).
class BossTimelinesTest : public qeltest::EnemyTest {
 protected:
  // Keeps the events whose animation and frame both match, in timeline order; the frame is
  // compared exactly, so it must be passed as the table writes it, and an empty result means no
  // row fires there.
  static std::vector<EventSource> of(const std::vector<EventSource>& all, const char* animation,
                                     double frame) {
    std::vector<EventSource> out;
    for (const auto& e : all)
      if (e.animation == animation && e.frame == frame) out.push_back(e);
    return out;
  }
};

// Pillar i sits on a ring of radius 2 centred 4 units up, at i × 45°: for i = 2, a = π/2, so the
// offset is about (0, 6, -0.7).
TEST_F(BossTimelinesTest, VirleshPillarsFallRoundARingAheadOneAfterAnother) {
  const auto events = timeline("virlesh");
  // Only attack1 frames are collected, so the run, attack0 and other rows of virlesh don't disturb
  // the eight expected frames.
  std::vector<double> frames;
  for (const auto& e : events)
    if (e.animation == "attack1") frames.push_back(e.frame);
  EXPECT_EQ(frames, (std::vector<double>{41, 52, 64, 76, 88, 100, 112, 124}));
  for (int i = 0; i < 8; ++i) {
    // Exactly one event per frame, so a duplicated pillar row at any of these frames fails here
    // before its offset is checked.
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
  // The fan is read by position: index 0 must be the sound, so lasers start at index 1.
  ASSERT_EQ(fan.size(), 10u);  // the shot sound, then the nine lasers
  for (int k = 0; k < 9; ++k) {
    SCOPED_TRACE(k);
    const EventSource& e = fan[size_t(k) + 1];
    // u runs from -1 to 1 in quarters; the angle is -40° × u. For k = 0, u = -1, so the offset x
    // is 1 and the direction is (sin 40°, cos 40°) ≈ (0.643, 0.766); k = 8 mirrors it.
    const double u = (k - 4) / 4.0;
    const double a = -40.0 * M_PI / 180.0 * u;
    EXPECT_NEAR(e.offset.x, -u, 1e-6);
    EXPECT_FLOAT_EQ(e.offset.y, 1.52f);
    EXPECT_NEAR(e.direction.x, std::sin(a), 1e-5);
    EXPECT_NEAR(e.direction.y, std::cos(a), 1e-5);
  }
  // fan[5] is k = 4, where u = 0, so its direction's x must be exactly zero.
  EXPECT_FLOAT_EQ(fan[5].direction.x, 0.0f);  // laser 4 on the centre line
}

// Every event of a timeline as "animation frame", in timeline order, as the
// tables of the kinds list them (a row of several frames is one event per
// frame; a fan of n spawns at one frame is n events).
TEST_F(BossTimelinesTest, TimelinesListTheirEventsInTableOrder) {
  using Rows = std::vector<std::string>;
  // Takes the rows by value and returns the copy with n copies of row appended.
  auto repeat = [](Rows rows, const std::string& row, int n) {
    rows.insert(rows.end(), size_t(n), row);
    return rows;
  };
  // A boss kind and every event it must produce, written as "animation frame".
  struct Case {
    const char* kind;
    Rows rows;
  } cases[] = {
      {"folmek",
       {"run 5", "run 17", "attack_l 0", "attack_l 7", "attack_l 33", "attack_r 5", "attack_r 21",
        "attack_r 39", "attack_r 55"}},
      {"gorvi",
       {"attack_l 1", "attack_l 3", "attack_l 3", "attack_r 2", "attack_r 8", "attack_r 14",
        "attack_r 20", "attack_r 26", "attack_r 32"}},
      {"lurbe",
       {"attack_l 1", "attack_l 6", "attack_l 21", "attack_l 21", "attack_l 27", "attack_l 41",
        "attack_l 41", "attack_l 46", "attack_r 1", "attack_r 15"}},
      {"kovrel",
       repeat({"laser 23", "laser 23", "laser 23", "run 5", "run 17", "spin 13"}, "spin 13", 8)},
      {"darvune",
       {"run 5", "run 17", "attack_l 2", "attack_l1 2", "attack_r 8", "attack_r 8", "attack_r 23",
        "attack_r 23", "attack_r 38", "attack_r 38", "attack_r 53", "attack_r 53"}},
      {"garvel", repeat({"run 5", "run 17", "attack_l 2", "attack_l1 1", "attack_r 1",
                         "attack_r 11", "attack_r 14"},
                        "attack_r 14", 4)},
      {"gersk",
       repeat({"attack0 20", "attack0 40", "attack0 40", "attack0 46", "attack0 46", "attack0 90",
               "attack0 90", "attack0 98", "attack1 1", "attack1 13", "attack1 25", "attack1 40"},
              "attack1 40", 9)},
      {"nuvra",
       repeat({"attack_l 7", "attack_l 13", "attack_l 13", "attack_r 7"}, "attack_r 12", 4)},
      {"wolb", {"attack_r 1", "attack_r 41"}},
      {"vaskurn", {"attack_r 1", "attack_r 3", "attack_r 10", "attack_r 12"}},
      {"virlesh",
       {"run 4", "run 13", "attack0 16", "attack0 37", "attack0 41", "attack0 46", "attack1 41",
        "attack1 52", "attack1 64", "attack1 76", "attack1 88", "attack1 100", "attack1 112",
        "attack1 124"}},
      {"onryou_kei", {"walk 1", "attack0 51", "attack1 69", "attack0 51"}},
      {"taiko",
       {"walk 1", "attack0 49", "attack1 69", "attack1 69", "attack1 69", "attack1 69",
        "attack0 49"}},
      {"water_fairy",
       {"walk 1", "attack0 78", "attack1 14", "attack1 14", "attack1 69", "attack0 80"}},
      {"maid_boomerang",
       {"run 4", "run 13", "attack_l 1", "attack_l 11", "attack_l 31", "attack_l 31", "attack_r 20",
        "attack_r 27", "attack_r 71"}},
      {"chibi_gembrol",
       {"run 3", "run 10", "attack0 14", "attack2 21", "attack2 25", "attack2 35", "attack2 45",
        "attack2 55", "attack2 65", "attack2 75"}},
  };
  // Each event is flattened with its frame truncated to int, so a fractional frame would show as
  // its whole part.
  for (const Case& c : cases) {
    Rows got;
    for (const EventSource& e : timeline(c.kind))
      got.push_back(e.animation + " " + std::to_string(int(e.frame)));
    // The whole list is compared at once, so a missing, extra or reordered event all fail, and the
    // message names the kind.
    EXPECT_EQ(got, c.rows) << c.kind;
  }
}

}  // namespace
