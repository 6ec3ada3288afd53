// The enemy table and the level rules: the telling values of life, attack
// and super armour per rank and class, the special cases, and defined
// results for every rank (clean under UBSan).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "qel/enemies/enemytable.h"

namespace {

using qel::ENEMY_TABLE;
using qel::enemyArmour;
using qel::enemyAttack;
using qel::enemyKind;
using qel::enemyLife;
using qel::enemyMaxLife;

// Adds each kind's boss and strong flags as 0 or 1 and checks that no kind is both, and that each
// kind has a move animation and an AI.
TEST(EnemyTable, HoldsThirtySixKindsOfWhichTwentyTwoBossesAndThreeStrong) {
  int bosses = 0, strong = 0;
  for (const auto& [id, item] : ENEMY_TABLE) {
    bosses += item.boss;
    strong += item.strong;
    EXPECT_FALSE(item.boss && item.strong) << id;
    EXPECT_FALSE(item.move.empty()) << id;
    EXPECT_NE(item.ai, nullptr) << id;
  }
  EXPECT_EQ(ENEMY_TABLE.size(), 36u);
  EXPECT_EQ(bosses, 22);
  EXPECT_EQ(strong, 3);
  // An empty part makes the builder fall back to the kind's own name for its meshes, as the
  // builder test does with part.empty().
  EXPECT_EQ(enemyKind("kovrel").part, "");
  EXPECT_EQ(enemyKind("nalve").part, "naalve_body");
  EXPECT_EQ(enemyKind("pembrik_z").attacks[0], "attack1_0");
  EXPECT_EQ(enemyKind("pembrik_z").attacks[1], "attack0_0");
  EXPECT_FLOAT_EQ(enemyKind("hendrel").stride, 6.4285712f);
  // usagi uses the same attack in both slots.
  EXPECT_EQ(enemyKind("usagi").attacks[0], enemyKind("usagi").attacks[1]);
}

// Lookup matches case and spaces exactly, so "Gembrol" and "gembrol " are unknown, and the error
// message quotes the name as given.
TEST(EnemyTable, UnknownKindIsAnErrorNamingIt) {
  try {
    enemyKind("Gembrol");
    FAIL() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Gembrol: unknown enemy kind!");
  }
  EXPECT_FALSE(qel::isEnemyKind("gembrol "));
  EXPECT_TRUE(qel::isEnemyKind("gembrol"));
}

// In these rows the boss armour is twice the ordinary armour and the giant's is eight times it,
// both taken from the already halved value: at rank 7, 3969/2 = 1984, then 3968 and 15872.
TEST(EnemyLevels, TellingValuesPerRankAndClass) {
  const auto& ordinary = enemyKind("onryou_kei");
  const auto& strong = enemyKind("taiko");
  const auto& boss = enemyKind("kovrel");
  const auto& giant = enemyKind("gembrol");
  struct Case {
    uint32_t rank, life, attack, ordinaryLife, strongLife, bossLife, giantLife;
    int32_t armour, bossArmour, giantArmour;
  } cases[] = {
      {0, 32, 8, 32, 128, 256, 1024, 0, 0, 0},
      {1, 64, 16, 64, 256, 512, 2048, 32, 64, 256},
      {3, 256, 64, 256, 1024, 2048, 8192, 128, 256, 1024},
      {4, 512, 128, 512, 2048, 4096, 16384, 256, 512, 2048},
      {5, 1012, 202, 1012, 4048, 8096, 32384, 506, 1012, 4048},
      {6, 1458, 291, 1458, 5832, 11664, 46656, 729, 1458, 5832},
      {7, 3969, 793, 3969, 15876, 31752, 4 * 31752, 1984, 3968, 15872},
      {16, 20736, 4147, 20736, 82944, 8 * 20736, 32 * 20736, 10368, 20736, 82944},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("rank " + std::to_string(c.rank));
    EXPECT_EQ(enemyLife(c.rank), c.life);
    EXPECT_EQ(enemyAttack(c.rank), static_cast<int32_t>(c.attack));
    EXPECT_EQ(enemyMaxLife(c.rank, ordinary, "onryou_kei"), c.ordinaryLife);
    EXPECT_EQ(enemyMaxLife(c.rank, strong, "taiko"), c.strongLife);
    EXPECT_EQ(enemyMaxLife(c.rank, boss, "kovrel"), c.bossLife);
    EXPECT_EQ(enemyMaxLife(c.rank, giant, "gembrol"), c.giantLife);
    EXPECT_EQ(enemyArmour(c.rank, ordinary, "onryou_kei"), c.armour);
    EXPECT_EQ(enemyArmour(c.rank, strong, "taiko"), c.armour);  // no strong factor
    EXPECT_EQ(enemyArmour(c.rank, boss, "kovrel"), c.bossArmour);
    EXPECT_EQ(enemyArmour(c.rank, giant, "gembrol"), c.giantArmour);
    // usagi has no armour at any rank, so every hit knocks it back.
    EXPECT_EQ(enemyArmour(c.rank, enemyKind("usagi"), "usagi"), 0);
  }
}

TEST(EnemyLevels, LargeRanksSaturateInsteadOfWrapping) {
  constexpr uint32_t MAX = std::numeric_limits<uint32_t>::max();
  constexpr int32_t INT_MAX_ = std::numeric_limits<int32_t>::max();
  const auto& giant = enemyKind("giga_dammerl");
  // 5000² × 81 = 2.025e9 still fits; the giant's life does not.
  EXPECT_EQ(enemyLife(5000), 2025000000u);
  // 2025000000 × 32 passes the uint32 maximum, so the giant's life stops at MAX instead of
  // wrapping.
  EXPECT_EQ(enemyMaxLife(5000, giant, "giga_dammerl"), MAX);
  // 2025000000 / 5 = 405000000.
  EXPECT_EQ(enemyAttack(5000), 405000000);
  // 7282 is the first rank whose rank² × 81 passes the uint32 maximum, since 7281² × 81 =
  // 4294049841 still fits.
  for (uint32_t rank : {31u, 32u, 33u, 64u, 7282u, 7283u, 100000u, 1u << 31, MAX}) {
    SCOPED_TRACE(rank);
    EXPECT_GE(enemyLife(rank), enemyLife(16));
    EXPECT_GT(enemyAttack(rank), 0);
    EXPECT_LE(enemyAttack(rank), INT_MAX_);
    EXPECT_GT(enemyArmour(rank, giant, "giga_dammerl"), 0);
  }
  EXPECT_EQ(enemyLife(MAX), MAX);
  // At the largest rank the armour stops at the int32 maximum.
  EXPECT_EQ(enemyArmour(MAX, giant, "giga_dammerl"), INT_MAX_);
}

}  // namespace
