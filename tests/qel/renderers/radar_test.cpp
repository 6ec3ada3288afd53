// Where the radar puts its marks: scale, pinning of drops, the square's place
// on a 640 × 480 screen, bosses, and the enemies a collector leaves out.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "qel/renderers/radar.h"
#include "qel/state/scenefighters.h"

namespace {

using qel::Radar;
using qel::RadarMark;
using qel::RadarTargets;
using wux::math::Vector3;

constexpr float ASPECT = 640.0f / 480.0f;
// The radar centre sits 0.12 + 0.08 in from the right edge, at x = 4/3 − 0.2 ≈ 1.1333 on a 4:3
// screen, and 0.8 up. 0.12 is the half side of its square.
const double X0 = double(ASPECT) - 0.12 - 0.08, Y0 = 0.8;

struct Case {
  const char* name;
  RadarTargets targets;
  Vector3 right{1, 0, 0}, up{0, 1, 0};
  std::vector<RadarMark> marks;  // offsets from the radar centre
};

// With no target beyond 20 units, each unit maps to 0.12 / 20 = 0.006. Players and enemies farther
// out widen the range to their offset, so a player at 40 maps to 0.12 and one at 10 maps to 0.03,
// and an enemy at −60 gives 0.002 per unit. A drop at (30, 40) would land at (0.18, 0.24), so it
// is scaled back by its larger axis onto the edge at (0.09, 0.12). Marks take x along right and y
// along up.
TEST(RadarLayout, MarksAroundTheCentre) {
  const auto P = Radar::PLAYER, E = Radar::ENEMY, B = Radar::BOSS, D = Radar::DROP;
  const Case cases[] = {
      {"nothing within 20 units: scale 0.006",
       {{{10, 0, 0.7f}}, {}, {}},
       {1, 0, 0},
       {0, 1, 0},
       {{{0.06f, 0.0f}, P}}},
      {"a player 40 units right widens the range to its edge",
       {{{40, 0, 0}, {0, 10, 0}}, {}, {}},
       {1, 0, 0},
       {0, 1, 0},
       {{{0.12f, 0.0f}, P}, {{0.0f, 0.03f}, P}}},
      {"an enemy also widens it; a boss is orange",
       {{{0, 5, 0}}, {{{0, -60, 0}, false}, {{30, 0, 0}, true}}, {}},
       {1, 0, 0},
       {0, 1, 0},
       {{{0.0f, 0.01f}, P}, {{0.0f, -0.12f}, E}, {{0.06f, 0.0f}, B}}},
      {"a drop outside is pinned to the edge on the line to it",
       {{}, {}, {{30, 40, 0}}},
       {1, 0, 0},
       {0, 1, 0},
       {{{0.09f, 0.12f}, D}}},
      {"drops never widen the range",
       {{{10, 0, 0}}, {}, {{100, 0, 0}}},
       {1, 0, 0},
       {0, 1, 0},
       {{{0.06f, 0.0f}, P}, {{0.12f, 0.0f}, D}}},
      {"turned with the camera: up is its ground forward",
       {{{0, -10, 0}}, {}, {}},
       {0, -1, 0},
       {1, 0, 0},
       {{{0.06f, 0.0f}, P}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<RadarMark> marks;
    // Marks come back in the order players, enemies, drops, matching the expected lists.
    Radar::layout(c.targets, Vector3(0, 0, 0.7f), c.right, c.up, ASPECT, marks);
    ASSERT_EQ(marks.size(), c.marks.size());
    for (size_t i = 0; i < marks.size(); ++i) {
      EXPECT_NEAR(marks[i].position.x, X0 + c.marks[i].position.x, 1e-6) << i;
      EXPECT_NEAR(marks[i].position.y, Y0 + c.marks[i].position.y, 1e-6) << i;
      EXPECT_EQ(marks[i].colour, c.marks[i].colour) << i;
    }
  }
}

TEST(RadarLayout, SquareOfA640By480Screen) {
  // Two players on opposite corners of the 20-unit range mark the corners
  // of the square: 4/3 − 0.2 ± 0.12 across, 0.8 ± 0.12 up.
  RadarTargets t;
  t.players = {{-20, 20, 0}, {20, -20, 0}};
  std::vector<RadarMark> marks;
  Radar::layout(t, Vector3(0, 0, 0), {1, 0, 0}, {0, 1, 0}, ASPECT, marks);
  ASSERT_EQ(marks.size(), 2u);
  // The range follows the larger axis offset, not the distance: the corners lie about 28.3 units
  // away, yet they land exactly on the square's corners, 1.1333 ∓ 0.12 across.
  EXPECT_NEAR(marks[0].position.x, 1.013333, 1e-6);
  EXPECT_NEAR(marks[0].position.y, 0.92, 1e-6);
  EXPECT_NEAR(marks[1].position.x, 1.253333, 1e-6);
  EXPECT_NEAR(marks[1].position.y, 0.68, 1e-6);
}

// Fighters whose useCount is zero are skipped, as are null slots. The remote avatar comes after
// the party members.
TEST(RadarCollector, MarksTheFightersInTheSceneAndSkipsThoseThatLeft) {
  qel::Animator player, away, avatar, here, gone, boss;
  player.position = {1, 2, 0};
  player.useCount = 1;
  away.position = {700, 0, 0};   // a party member not in the scene
  avatar.position = {-4, 0, 0};  // a network player's avatar
  avatar.useCount = 1;
  here.position = {3, 4, 0};
  here.useCount = 1;
  gone.position = {500, 0, 0};
  boss.position = {5, 6, 0};
  boss.useCount = 1;
  qel::SceneFighters fighters;
  fighters.players = std::make_shared<qel::ScenePlayers>();
  fighters.enemies = std::make_shared<qel::SceneEnemies>(8);
  fighters.players->items.push_back({&player, nullptr, nullptr});
  fighters.players->items.push_back({&away, nullptr, nullptr});
  fighters.players->items.push_back({nullptr, nullptr, nullptr});  // not built yet
  fighters.players->addRemotePlayer(&avatar);
  fighters.enemies->activeEnemies = {
      {&here, false}, {&gone, false}, {nullptr, false}, {&boss, true}};
  RadarTargets t;
  // Constructs a collector over the scene's fighters and calls it at once to fill t.
  qel::radarCollector (&fighters)(t);
  ASSERT_EQ(t.players.size(), 2u);
  EXPECT_EQ(t.players[0], player.position);
  EXPECT_EQ(t.players[1], avatar.position);
  ASSERT_EQ(t.enemies.size(), 2u);
  EXPECT_EQ(t.enemies[0].position, here.position);
  EXPECT_FALSE(t.enemies[0].boss);
  // Enemies keep their order and boss flag: "here" comes first and the boss second.
  EXPECT_TRUE(t.enemies[1].boss);
  std::vector<RadarMark> marks;
  Radar::layout(t, Vector3(0, 0, 0), {1, 0, 0}, {0, 1, 0}, ASPECT, marks);
  // marks[2] is the first enemy, three units right. The factor 0.006 shows that the skipped
  // fighters at 700 and 500 did not widen the 20-unit range.
  EXPECT_NEAR(marks[2].position.x, X0 + 3 * 0.006, 1e-6) << "the departed ones set no range";
}

}  // namespace
