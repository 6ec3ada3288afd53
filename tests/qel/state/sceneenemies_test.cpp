// Tile arithmetic of the scene's enemy placements: the conversion of world
// positions (including positions no tile can hold), the clamped grid and
// the square of tiles that keeps enemies active.
#include "qel/state/sceneenemies.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

namespace {

using qel::SceneEnemies;
using Position = SceneEnemies::Position;

TEST(SceneEnemies, ConvertTruncatesTowardZero) {
  auto e = std::make_unique<SceneEnemies>(8);
  e->current = Position{7, 9};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float x, y;
    Position tile;
  } cases[] = {
      {-232.0f, 0.0f, {0, 14}},
      {232.0f, 0.0f, {29, 14}},
      {247.9f, -1.0f, {29, 14}},
      {248.0f, 8.0f, {30, 15}},
      {-240.0f, -247.9f, {0, 0}},  // -0.5 truncates to 0
      {-248.0f, 0.0f, {-1, 14}},
      // No tile holds these: the current tile's coordinate stays.
      {nan, 0.0f, {7, 14}},
      {0.0f, inf, {14, 9}},
      {1e30f, -1e30f, {7, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    EXPECT_EQ(e->convert(c.x, c.y), c.tile);
  }
}

TEST(SceneEnemies, MapClampsAndSquareIsFiveByFive) {
  auto e = std::make_unique<SceneEnemies>(8);
  EXPECT_EQ(&e->enemyMap(30, -1), &e->map[29][0]);
  EXPECT_EQ(&e->enemyMap(-5, 100), &e->map[0][29]);
  EXPECT_EQ(&e->enemyMap(3, 4), &e->map[3][4]);
  EXPECT_TRUE(SceneEnemies::contains({5, 5}, {7, 3}));
  EXPECT_FALSE(SceneEnemies::contains({5, 5}, {8, 5}));
  EXPECT_FALSE(SceneEnemies::contains({5, 5}, {5, 2}));
  // Far-apart tiles must not wrap around into "near".
  EXPECT_FALSE(SceneEnemies::contains({std::numeric_limits<int32_t>::min(), 0},
                                      {std::numeric_limits<int32_t>::max(), 0}));
}

TEST(SceneEnemies, PlacementsGoToTheirTile) {
  auto e = std::make_unique<SceneEnemies>(8);
  e->add(-230.0f, -230.0f, {}, false);
  e->add(-230.0f, -230.0f, {}, true);
  e->add(300.0f, 0.0f, {}, false);  // beyond the grid: the edge tile
  EXPECT_EQ(e->map[0][0].ordinary.size(), 1u);
  EXPECT_EQ(e->map[0][0].bosses.size(), 1u);
  EXPECT_EQ(e->map[29][14].ordinary.size(), 1u);
  EXPECT_EQ(e->bossCount, 1);
}

}  // namespace
