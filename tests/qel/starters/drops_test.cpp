// The random decision of drops and the walk that stores a picked-up reward
// in the local players' save data (on stand-in save slots).
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "qel/core/flags.h"
#include "qel/core/random.h"
#include "qel/starters/drops.h"
#include "qel/state/enemylife.h"

namespace {

using qel::DropPlan;
using Kind = DropPlan::Kind;

// Builds the plan expected for an ordinary equipment drop. Fields not set here stay at DropPlan's
// defaults, so EXPECT_EQ also compares them against what planDrop leaves in them.
DropPlan equipment(int32_t rank, int32_t skill) {
  DropPlan p;
  p.kind = Kind::equipment;
  p.rank = rank;
  p.skillLevel = skill;
  return p;
}
// Expected plan for an undefined equipment drop: a bonus-point budget and the rank it is shown as
// itself above.
DropPlan undefined(uint32_t points, int32_t showAbove) {
  DropPlan p;
  p.kind = Kind::undefinedEquipment;
  p.points = points;
  p.showAbove = showAbove;
  return p;
}
DropPlan unique() {
  DropPlan p;
  p.kind = Kind::unique;
  return p;
}
// Leaves kind at DropPlan's default and sets only the amount.
DropPlan money(uint32_t amount) {
  DropPlan p;
  p.amount = amount;
  return p;
}

// Each row gives level, boss flag, the first draw r and the second draw k. The small equipment
// rows fit skill = min(k, L) and rank = L − skill, with any rank above 5 moved into skill: L = 6,
// k = 0 gives rank 5 and skill 1. In the money row, 3200 × 322 = 1030400, and shifting right by 9
// gives 2012.
TEST(DropPlan, EdgeRows) {
  struct Case {
    int32_t level;
    bool boss;
    uint32_t r, k;
    DropPlan expected;
  };
  const Case cases[] = {
      {2, false, 0, 1, equipment(3, 1)},   // L = 4
      {4, false, 5, 0, equipment(5, 0)},   // L = 5
      {4, false, 0, 0, equipment(5, 1)},   // L = 6: the rank above 5 turns into skill
      {1, false, 7, 2, equipment(0, 2)},   // L = 2
      {0, false, 63, 2, equipment(0, 0)},  // L = 0 < k
      {5, false, 0, 0, undefined(64, 6)},  // rankBonus(8); shown as itself above rank 6
      {12, false, 66, 0, unique()},
      {11, false, 66, 0, money(2012)},  // (200 × 11 + 1000) × 322 >> 9
      {12, false, 68, 0, money((200 * 12 + 1000) * (68 + 256) >> 9)},
      {3, true, 300, 0, equipment(4, 0)},
      {3, true, 255, 0, equipment(3, 0)},
      {15, true, 508, 0, unique()},
      {14, true, 511, 0, undefined((81 * 14 * 14 + 51) / 52, 5)},
      {5, true, 3, 0, undefined(64, 5)},  // rankBonus(8)
      {5, true, 8, 0, undefined(36, 5)},  // rankBonus(6)
  };
  for (const Case& c : cases) {
    // k is not in the trace, but each row's level, boss flag and r are enough to find the failing
    // row.
    SCOPED_TRACE(std::to_string(c.level) + (c.boss ? " boss r=" : " r=") + std::to_string(c.r));
    EXPECT_EQ(qel::planDrop(c.level, c.boss, c.r, c.k), c.expected);
  }
}

// For bosses, b = ((r × 8) / (n − 1) + 5) × 4 in integer division. With r = 507 and n = 512, 4056
// / 511 = 7, so b = 48. Adding 47 before dividing by 48 rounds up, which gives the ceiling of 81 ×
// 15² / 48.
TEST(DropPlan, BonusPoints) {
  // Boss at level 15 with r = 507: no unique, b = ((507 × 8) / 511 + 5) × 4 = 48.
  EXPECT_EQ(qel::planDrop(15, true, 507, 0), undefined((81 * 15 * 15 + 47) / 48, 5));
  EXPECT_EQ(qel::dropBonus(15, 507, 512), (81u * 15 * 15 + 47) / 48);
  // Ordinary drops: r = 0 is the lucky one (n / 64 = 1).
  EXPECT_EQ(qel::dropBonus(6, 0, 64), 81u);  // rankBonus(9)
  EXPECT_EQ(qel::dropBonus(6, 1, 64), 49u);  // rankBonus(7)
  // Level 5 and 6 lives are halved.
  EXPECT_EQ(qel::dropBonus(7, 0, 64), (81u * 49 + 19) / 20);
  // High levels reach the budget's ceiling.
  EXPECT_EQ(qel::dropBonus(40, 0, 512), qel::MAX_BONUS_POINTS);
  // r = 63 of 64 gives the largest divisor, (8 + 5) × 4 = 52, and level 40 still reaches the cap.
  EXPECT_EQ(qel::dropBonus(40, 63, 64), qel::MAX_BONUS_POINTS);
}

// The points come from the enemies' own life rule, at every level a save or
// a peer can hold.
TEST(DropPlan, BonusPointsFollowTheEnemiesLife) {
  // Levels reach INT32_MAX and 1 << 20, so the expected value is computed in uint64_t. Adding b −
  // 1 before dividing takes the ceiling, and b ranges from 20 (r = 0) to 52 (r = n − 1).
  for (int32_t level : {7, 8, 12, 20, 7282, 7283, 1 << 20, INT32_MAX})
    for (auto [r, n] : {std::pair{0u, 512u}, {511u, 512u}, {0u, 64u}, {63u, 64u}}) {
      const uint64_t b = ((uint64_t(r) * 8) / (n - 1) + 5) * 4;
      const uint64_t points = (uint64_t(qel::enemyLife(uint32_t(level))) + b - 1) / b;
      EXPECT_EQ(qel::dropBonus(level, r, n),
                std::min<uint64_t>(points, qel::MAX_BONUS_POINTS))
          << "level " << level << " r " << r << " n " << n;
    }
}

// Every r below 64 at levels 0 to 4 must give equipment. The total L is level + 2 for r = 0, level
// + 1 for r in 1 to 7, and level for r in 8 to 63.
TEST(DropPlan, SmallEquipmentRankAndSkillAddUpToL) {
  for (int32_t level = 0; level <= 4; ++level)
    for (uint32_t r = 0; r < 64; ++r)
      for (uint32_t k = 0; k < 3; ++k) {
        const int32_t l = r == 0 ? level + 2 : r < 8 ? level + 1 : level;
        DropPlan p = qel::planDrop(level, false, r, k);
        ASSERT_EQ(p.kind, Kind::equipment);
        EXPECT_EQ(p.rank + p.skillLevel, l) << level << " " << r << " " << k;
        EXPECT_LE(p.rank, 5);
        EXPECT_GE(p.rank, 0);
      }
}

// Row i of ranges is the lowest and highest money amount at level i, over every r from 64 to 511.
TEST(DropPlan, MoneyAtLowLevelsStaysInItsRange) {
  struct Range {
    uint32_t low, high;
  };
  const Range ranges[] = {{2, 5}, {10, 23}, {40, 95}, {160, 383}, {1125, 2696}};
  for (int32_t level = 0; level <= 4; ++level) {
    // low starts at the largest uint32_t, so the first amount always replaces it.
    uint32_t low = ~0u, high = 0;
    for (uint32_t r = 64; r < 512; ++r) {
      DropPlan p = qel::planDrop(level, false, r, 0);
      ASSERT_EQ(p.kind, Kind::money) << level << " " << r;
      low = std::min(low, p.amount);
      high = std::max(high, p.amount);
    }
    EXPECT_EQ(low, ranges[level].low) << level;
    EXPECT_EQ(high, ranges[level].high) << level;
  }
}

// The same seed is used twice. First r = natural(512) and, only when r < 64, k = natural(3) are
// drawn by hand. Then the two-argument planDrop must consume exactly those draws: the next
// natural() must match the value drawn after them.
TEST(DropPlan, DrawsFromTheGameGenerator) {
  // r first, then k only for a small equipment.
  for (uint32_t s = 0; s < 200; ++s) {
    qel::seed(s);
    const uint32_t r = qel::natural(512);
    const uint32_t k = r < 64 ? qel::natural(3) : 0;
    const uint32_t after = qel::natural();
    qel::seed(s);
    EXPECT_EQ(qel::planDrop(2, false, r, k), qel::planDrop(2, false));
    EXPECT_EQ(qel::natural(), after) << "no further draw";
  }
  // A negative level is refused with std::invalid_argument before anything is planned.
  EXPECT_THROW(qel::planDrop(-1, false), std::invalid_argument);
}

// ---- storing a reward, on stand-in slots ----

struct Item {
  // Returned by rank(), which storeEquipment compares against the ranks already held.
  int32_t rankValue = 0;
  // Read only through the price getter passed to storeUndefinedEquipment.
  int32_t price = 0;
  int32_t rank() const { return rankValue; }
};

// Carried items kept in the order gained.
struct Items : std::vector<Item> {
  void add(Item i) { push_back(i); }
};

struct Slot {
  uint32_t money = 0;
  Items freeItems;
  std::vector<Item> undefinedItems;
  qel::Flags flags;
  // Seconds reported by elapsedtime(); money is saved only from 600 on.
  int32_t elapsed = 0;
  int32_t saves = 0;
  int32_t elapsedtime() const { return elapsed; }
  void save() { ++saves; }
};

struct Player {
  // Indexed by the slot number that storeUndefinedEquipment passes to its getter.
  Item equipment[2];
};

// Pairs a slot with a player; several entries may point at the same slot.
struct Entry {
  Slot* saveData;
  Player* player;
};

// 599 and 600 sit on either side of the ten-minute threshold. Both entries share the slot, yet the
// money is added once: 10 + 25 = 35.
TEST(DropStore, MoneyIsWrittenOnlyAfterTenMinutes) {
  for (int32_t elapsed : {599, 600}) {
    Slot slot;
    slot.money = 10;
    slot.elapsed = elapsed;
    Player fighter, partner;
    std::vector<Entry> entries{{&slot, &fighter}, {&slot, &partner}};
    qel::storeMoney(std::span<Entry>(entries), 25);
    EXPECT_EQ(slot.money, 35u) << "the partner's entry shares the slot and is skipped";
    EXPECT_EQ(slot.saves, elapsed >= 600 ? 1 : 0) << elapsed;
  }
}

// Two slots with two players each. Only the first entry's slot gets the flag item and a save.
// Storing the same flag again keeps one copy but still saves. storeFlag reaches the second slot as
// well.
TEST(DropStore, FlagItemGoesToTheFirstPlayerAndAFlagToEveryOne) {
  Slot first, second;
  Player p[4];
  std::vector<Entry> entries{{&first, &p[0]}, {&first, &p[1]}, {&second, &p[2]}, {&second, &p[3]}};
  qel::storeFlagItem(std::span<Entry>(entries), "key");
  EXPECT_TRUE(first.flags.contains("key"));
  EXPECT_FALSE(second.flags.contains("key"));
  EXPECT_EQ(first.saves, 1);
  EXPECT_EQ(second.saves, 0);

  qel::storeFlagItem(std::span<Entry>(entries), "key");
  EXPECT_EQ(first.flags.list.size(), 1u) << "kept once";
  EXPECT_EQ(first.saves, 2) << "written anyway";

  qel::storeFlag(std::span<Entry>(entries), "quest");
  EXPECT_TRUE(first.flags.contains("quest"));
  EXPECT_TRUE(second.flags.contains("quest"));
  EXPECT_EQ(second.saves, 1);
}

// The item is always appended. The slot is saved only when the new rank is at least every held
// rank, or when the item is unique: rank 4 against a held 5 is not saved, and a tie at 5 is.
TEST(DropStore, EquipmentIsWrittenWhenUniqueOrHighest) {
  struct Case {
    std::vector<int32_t> held;
    int32_t rank;
    bool unique;
    bool writes;
  };
  const Case cases[] = {
      {{}, 0, false, true},       // the first item ranks highest
      {{3, 5}, 5, false, true},   // a tie
      {{3, 5}, 4, false, false},  // outranked
      {{3, 5}, 1, true, true},    // unique
  };
  for (const Case& c : cases) {
    Slot slot;
    for (int32_t r : c.held) slot.freeItems.push_back(Item{r, 0});
    Player player;
    std::vector<Entry> entries{{&slot, &player}};
    qel::storeEquipment(std::span<Entry>(entries), Item{c.rank, 0}, c.unique);
    EXPECT_EQ(slot.freeItems.size(), c.held.size() + 1);
    EXPECT_EQ(slot.saves, c.writes ? 1 : 0) << c.rank;
  }
}

// The getter is asked for slot 1, priced 100, so plain values of 100 and 101 save and 99 does not.
// Slot 0 (1000) would block all three if it were compared. The item is stored in every case.
TEST(DropStore, UndefinedEquipmentComparesWithTheEquippedItemOfItsSlot) {
  for (int32_t plain : {99, 100, 101}) {
    Slot slot;
    Player player;
    player.equipment[1].price = 100;
    player.equipment[0].price = 1000;
    std::vector<Entry> entries{{&slot, &player}};
    qel::storeUndefinedEquipment(std::span<Entry>(entries), Item{}, 1, plain,
                                 [](Entry& e, uint32_t i) { return e.player->equipment[i].price; });
    EXPECT_EQ(slot.undefinedItems.size(), 1u);
    EXPECT_EQ(slot.saves, plain >= 100 ? 1 : 0) << plain;
  }
}

}  // namespace
