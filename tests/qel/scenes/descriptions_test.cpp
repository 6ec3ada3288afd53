// The description texts compared byte for byte (UTF-8): a weapon and a ring
// against the member's equipment, the value patterns, the potion lines and
// the entries that are not items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qel/scenes/descriptions.h"

namespace {

using qel::EquipmentComparison;
using Lines = std::vector<std::string>;

// Shared fixture: both slots filled with "icon;name" texts, weapon in slot 0 and ring in slot 1,
// attack 16 and life 200 before; each test sets slot, candidate and the after values.
EquipmentComparison member() {
  EquipmentComparison c;
  c.member = "ダルヴェク";
  c.equipped[0] = "$LIB/player/sword/icon.png;ロングソード";
  c.equipped[1] = "$LIB/player/ring/icon.png;銅の指輪";
  c.attackBefore = 16;
  c.lifeBefore = 200;
  return c;
}

// The candidate line follows the equipped line of its slot, here slot 0. Attack 16 to 32 rises and
// gets parentheses; life 200 to 180 falls and gets square brackets.
TEST(EquipmentDescription, AWeaponGoesBetweenTheWeaponAndTheRing) {
  EquipmentComparison c = member();
  c.slot = 0;
  c.candidate = "$LIB/player/greatsword/icon.png;大剣";
  c.attackAfter = 32;
  c.lifeAfter = 180;
  EXPECT_EQ(qel::equipmentDescription(c),
            (Lines{"ダルヴェク", "--", "E $LIB/player/sword/icon.png;ロングソード",
                   "    <→>{$LIB/player/greatsword/icon.png;大剣}",
                   "E $LIB/player/ring/icon.png;銅の指輪", "--", "攻撃力: 16<→>(32)",
                   "\xE3\x80\x80体力: 200<→>[180]"}));
}

// With slot 1 the candidate line comes after the ring. Equal before and after values stay bare.
TEST(EquipmentDescription, ARingGoesLastAndTheSameRingChangesNothing) {
  EquipmentComparison c = member();
  c.slot = 1;
  c.candidate = c.equipped[1];
  c.attackAfter = 16;
  c.lifeAfter = 200;
  EXPECT_EQ(
      qel::equipmentDescription(c),
      (Lines{"ダルヴェク", "--", "E $LIB/player/sword/icon.png;ロングソード",
             "E $LIB/player/ring/icon.png;銅の指輪", "    <→>{$LIB/player/ring/icon.png;銅の指輪}",
             "--", "攻撃力: 16<→>16", "　体力: 200<→>200"}));
}

// The after value is wrapped only when it differs: parentheses when it is greater, square brackets
// when it is smaller, so 0 to -1 gives "[-1]".
TEST(EquipmentDescription, ValuePatterns) {
  EXPECT_EQ(qel::valuePattern(16, 32), "16<→>(32)");
  EXPECT_EQ(qel::valuePattern(32, 16), "32<→>[16]");
  EXPECT_EQ(qel::valuePattern(7, 7), "7<→>7");
  EXPECT_EQ(qel::valuePattern(0, -1), "0<→>[-1]");
}

// Kind 1 adds the auto-use suffix to the heal line; kind 0 has none.
TEST(PotionDescription, LinesByKind) {
  EXPECT_EQ(qel::potionDescription(0, 30), "体力を30回復させる");
  EXPECT_EQ(qel::potionDescription(1, 1000), "体力を1000回復させる (自動発動対応)");
}

// A non-empty kinds list maps the index to a kind, and the kind picks the heal. With kinds {1, 0},
// index 0 gives kind 1 and heal 1000. An empty list uses the index itself as the kind.
TEST(PotionDescription, ContentsByIndex) {
  const std::vector<int32_t> heals = {30, 1000};
  const std::vector<uint32_t> kinds = {1, 0};
  struct Case {
    std::vector<uint32_t> kinds;
    int32_t index;
    Lines lines;
  };
  const Case cases[] = {
      {kinds, 0, {"体力を1000回復させる (自動発動対応)"}},
      {kinds, 1, {"体力を30回復させる"}},
      {{}, 0, {"体力を30回復させる"}},
      {{}, 1, {"体力を1000回復させる (自動発動対応)"}},
      // Outside the list or the table: nothing, as for a negative index.
      {kinds, 2, {}},
      {{}, 2, {}},
      {{7}, 0, {}},
      {kinds, -1, {}},
  };
  // The index is streamed so a failing case can be told apart.
  for (const Case& c : cases)
    EXPECT_EQ(qel::potionContents(c.kinds, heals, c.index), c.lines) << c.index;
}

}  // namespace

namespace {

// The same texts from the real tables: the roster's display name, the items'
// icons and names, the status before and after.
TEST(EquipmentDescriptionTables, WeaponRingAndFallAgainstTheDefaultEquipment) {
  // A member made with empty equipment lists: the expected lines show wood sword and wood ring,
  // attack 4 and life 32.
  auto member = qel::Player::make("dalvek", {}, {});
  struct Case {
    const char* key;
    Lines lines;
  };
  // The woodbow case, for example, raises attack from 4 to "(8)" and lowers life from 32 to
  // "[16]".
  const Case cases[] = {
      {"ironsword",
       {"ダルヴェク", "--", "E $LIB/player/sword/wood/icon.png;木刀",
        "    <→>{$LIB/player/sword/iron/icon.png;てつのつるぎ}",
        "E $LIB/player/ring/wood/icon.png;木の指輪", "--", "攻撃力: 4<→>(16)", "　体力: 32<→>32"}},
      {"woodring",
       {"ダルヴェク", "--", "E $LIB/player/sword/wood/icon.png;木刀",
        "E $LIB/player/ring/wood/icon.png;木の指輪",
        "    <→>{$LIB/player/ring/wood/icon.png;木の指輪}", "--", "攻撃力: 4<→>4",
        "　体力: 32<→>32"}},
      {"goldring",
       {"ダルヴェク", "--", "E $LIB/player/sword/wood/icon.png;木刀",
        "E $LIB/player/ring/wood/icon.png;木の指輪",
        "    <→>{$LIB/player/ring/gold/icon.png;金の指輪}", "--", "攻撃力: 4<→>4",
        "　体力: 32<→>(1024)"}},
      {"woodbow",
       {"ダルヴェク", "--", "E $LIB/player/sword/wood/icon.png;木刀",
        "    <→>{$LIB/player/bow/wood/icon.png;木弓}", "E $LIB/player/ring/wood/icon.png;木の指輪",
        "--", "攻撃力: 4<→>(8)", "　体力: 32<→>[16]"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qel::getEquipmentDescription(*member, qel::Equipment(c.key)), c.lines) << c.key;
}

TEST(EquipmentDescriptionTables, EntriesPastTheItemsAreNotEquippable) {
  auto member = qel::Player::make("dalvek", {}, {});
  const std::vector<qel::Equipment> items = {qel::Equipment("ironsword")};
  // An index inside the list gives the full eight-line comparison; an index past the list or into
  // an empty list gives only the one-line entry.
  EXPECT_EQ(qel::equipmentContents(*member, items, 0).size(), 8u);
  EXPECT_EQ(qel::equipmentContents(*member, items, 1), Lines{"装備不可"});
  EXPECT_EQ(qel::equipmentContents(*member, {}, 0),
            Lines{"\xE8\xA3\x85\xE5\x82\x99\xE4\xB8\x8D\xE5\x8F\xAF"});
}

}  // namespace
