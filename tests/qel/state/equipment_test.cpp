// The item catalogue: names, paths, prices, skill draws, random and decayed
// items, and the order of item lists.
#include "qel/state/equipment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "qel/core/random.h"

namespace {

using qel::Equipment;
using qel::Fraction;
using qel::UndefinedEquipment;
using Type = Equipment::Type;

// Builds an item from a catalogue key and then overwrites both skill codes. The defaults give an
// item with empty codes. A key that is not in the catalogue throws InvalidItem from the
// constructor, as the test below shows.
Equipment item(const char* key, const char* freeSkill = "", const char* attackSkill = "") {
  Equipment e(key);
  e.freeSkillCode = freeSkill;
  e.attackSkillCode = attackSkill;
  return e;
}

// Checks that there are 81 catalogue entries and that no key appears twice. For each entry, lookup
// by key must return that very entry. Each ordinary key must equal its rank folder word followed
// by its type folder word.
TEST(EquipmentTest, CatalogueHoldsEveryBaseItemOnce) {
  EXPECT_EQ(qel::EQUIPMENTS.size(), 81u);
  std::set<std::string_view> keys;
  for (const auto& b : qel::EQUIPMENTS) {
    EXPECT_TRUE(keys.insert(b.key).second) << b.key;
    // This compares addresses, so findEquipment must point into EQUIPMENTS itself rather than at
    // an equal copy.
    EXPECT_EQ(qel::findEquipment(b.key), &b);
    if (!b.unique) {
      // Ordinary keys are material word then type word.
      EXPECT_EQ(b.key,
                std::string(qel::RANK_DIRS[b.rank]) + std::string(qel::TYPE_DIRS[size_t(b.type)]));
    }
  }
  // UNIQUE_EQUIPMENTS holds pointers into the catalogue. Its first and eleventh entries are pinned
  // here, and every entry must carry a non-null unique record.
  EXPECT_EQ(qel::UNIQUE_EQUIPMENTS[0]->key, "mini");
  EXPECT_EQ(qel::UNIQUE_EQUIPMENTS[10]->key, "gersk");
  for (const auto* b : qel::UNIQUE_EQUIPMENTS) EXPECT_NE(b->unique, nullptr);
}

// The error message is the key followed by ": invalid item!". FAIL is reached only when the
// constructor does not throw.
TEST(EquipmentTest, UnknownKeyIsAnInvalidItem) {
  try {
    Equipment e("goldhammer");
    FAIL() << "no error";
  } catch (const qel::InvalidItem& e) {
    EXPECT_STREQ(e.what(), "goldhammer: invalid item!");
  }
}

// Each case checks the display name and the body mesh path. An ordinary item's path goes through
// its type folder and then its rank folder. A unique item uses a folder named after its own key
// instead of the rank folder.
TEST(EquipmentTest, NamesPathsAndIcons) {
  struct Case {
    Equipment e;
    const char* name;
    const char* path;
  } cases[] = {
      {item("ironsword", "attack", "drain"), "剛力鉄の吸血剣", "$LIB/player/sword/iron/body.wuxm"},
      {item("silverring", "life2"), "神護銀の指輪", "$LIB/player/ring/silver/body.wuxm"},
      {item("woodbow", "", "hissatsu"), "木の必殺弓", "$LIB/player/bow/wood/body.wuxm"},
      {item("woodsword"), "木刀", "$LIB/player/sword/wood/body.wuxm"},
      // A unique item keeps its own name: its fixed skills are not its own codes.
      {item("killerdagger"), "殺人ナイフ", "$LIB/player/dagger/killerdagger/body.wuxm"},
  };
  // The name changes with the skill codes, while the path depends only on the base item.
  for (const auto& c : cases) {
    EXPECT_EQ(c.e.name(), c.name);
    EXPECT_EQ(c.e.path(), c.path);
  }
  // The icon sits in the same folder as the body mesh, and nameWithIcon joins the icon path and
  // the name with a ';'.
  EXPECT_EQ(item("woodsword").icon(), "$LIB/player/sword/wood/icon.png");
  EXPECT_EQ(item("woodsword").nameWithIcon(), "$LIB/player/sword/wood/icon.png;木刀");
  // slotindex picks the slot the item is worn in: a ring goes to slot 1, and "krando" goes to slot
  // 0.
  EXPECT_EQ(item("ironring").slotindex(), 1u);
  EXPECT_EQ(item("krando").slotindex(), 0u);
  // An undefined item shows an "undefined.png" icon from the type folder, not the rank folder,
  // together with a name of its own.
  UndefinedEquipment u{item("steeldagger", "life")};
  EXPECT_EQ(u.name(), "$LIB/player/dagger/undefined.png;朽ちた投剣");
}

// rankBonus doubles from 1 up to 32 at rank 5, then runs through squares: 36, 49, 64 and 81 are
// 6², 7², 8² and 9².
TEST(EquipmentTest, RankAttackAndLife) {
  const int bonus[] = {1, 2, 4, 8, 16, 32, 36, 49, 64, 81};
  for (int r = 0; r <= 9; ++r) EXPECT_EQ(Equipment::rankBonus(r), bonus[r]) << r;
  // Skill weight raises the base rank 4 of steelsword unevenly. A half weight in each slot still
  // leaves rank 4, while 3/2 plus 1/2 lifts it to 5.
  EXPECT_EQ(item("steelsword", "attack1_2").rank(), 4);
  EXPECT_EQ(item("steelsword", "attack1_2", "aattack1_2").rank(), 4);
  EXPECT_EQ(item("steelsword", "attack3_2", "aattack1_2").rank(), 5);
  EXPECT_EQ(item("killerdagger").rank(), 10);  // rank 8 + its fixed life2
  EXPECT_EQ(item("woodsword").attack(), 4);
  EXPECT_EQ(item("steeldagger").attack(), 6);  // 3/4 of 8
  EXPECT_EQ(item("orichalcgreatsword").attack(), 1296);
  // Only the ring gives life of its own; the orichalc sword gives 0.
  EXPECT_EQ(item("orichalcring").life(), 1296);
  EXPECT_EQ(item("orichalcsword").life(), 0);
  // 2268 is 1296 × 7/4. It is the same life that CharacterStatus reports for this greatsword worn
  // with an orichalc ring.
  EXPECT_EQ(item("orichalcgreatsword").lifeBonus(1296), 2268);
}

// Each row is a base item, and its seven prices follow the seven skill pairs of the weights array
// in order. For woodring, weights 0 and 1/2 cost the same 50.
TEST(EquipmentTest, SalePricesByRankAndSkillWeight) {
  // Skill pairs of total weight 0, 1/2, 1, 3/2, 2, 3, 4.
  const std::pair<const char*, const char*> weights[] = {
      {"", ""},      {"life1_2", ""},    {"life", ""},        {"life3_2", ""},
      {"life2", ""}, {"life2", "alife"}, {"life2", "alife2"},
  };
  struct Row {
    const char* key;
    int prices[7];
  } rows[] = {
      {"woodring", {50, 50, 200, 450, 800, 3200, 12800}},
      {"steelring", {3200, 7200, 12800, 28800, 51200, 52768, 55904}},
      {"goldring", {51200, 51984, 52768, 54336, 55904, 62176, 74720}},
      {"orichalcring", {53601, 55561, 57570, 61539, 65508, 81384, 113136}},
  };
  // Both skill codes of the pair are attached before the sale price is read, so the attack skill
  // counts toward the weight as well.
  for (const auto& row : rows)
    for (int i = 0; i < 7; ++i)
      EXPECT_EQ(item(row.key, weights[i].first, weights[i].second).saleprice(), row.prices[i])
          << row.key << " column " << i;
  // An undefined item sells for the item's sale price shifted right by 4, which is 113136 >> 4 =
  // 7071. It costs 5/2 of that sale price with truncation, which is 565680 >> 1 = 282840.
  UndefinedEquipment u{item("orichalcring", "life2", "alife2")};
  EXPECT_EQ(u.saleprice(), 113136 >> 4);
  EXPECT_EQ(u.price(), (5 * 113136) >> 1);
}

// The price is 100 × 4^rank, written below as a shift by 2 × rank. At rank 12 this is 1677721600,
// which still fits in 32 bits. At rank 13 it would be 6710886400, so the price is capped at
// 4294967295.
TEST(EquipmentTest, PriceIsExactToRankTwelveAndSaturatesBeyond) {
  // Ranks 0 to 13 through base rank and skill weight.
  struct Case {
    Equipment e;
    int rank;
  } cases[] = {
      {item("woodsword"), 0},
      {item("orichalcsword"), 9},
      {item("orichalcsword", "life"), 10},
      {item("orichalcsword", "life", "alife"), 11},
      {item("orichalcsword", "life2", "alife"), 12},
      {item("orichalcsword", "life2", "alife2"), 13},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(c.e.rank(), c.rank);
    // The shift is done in 64 bits so the test's own expected value cannot overflow before the cap
    // is applied.
    uint64_t exact = uint64_t(100) << (2 * c.rank);
    uint64_t expected = std::min<uint64_t>(exact, std::numeric_limits<uint32_t>::max());
    EXPECT_EQ(c.e.price(), expected) << c.rank;
  }
  EXPECT_EQ(item("orichalcsword", "life2", "alife").price(), 1677721600u);
}

TEST(EquipmentTest, FindSkillCandidates) {
  // A fixed seed makes every draw in this test repeat from run to run.
  qel::seed(7);
  std::string code;
  // Nothing weighs 0 or less.
  EXPECT_EQ(Equipment::findSkill(code, {0, 1}, true, true, 0), (Fraction{0, 1}));
  EXPECT_EQ(code, "");
  // A weapon draws life free skills, a ring attack free skills.
  std::set<std::string> weapon, ring;
  // 400 rounds at each of the four weights make it very likely that every candidate appears.
  // Because the sets are compared for equality, a skill of the wrong kind for weapon or ring would
  // also fail.
  for (int i = 0; i < 400; ++i) {
    Equipment w = item("ironsword"), r = item("ironring");
    for (Fraction f : {Fraction{1, 2}, Fraction{1, 1}, Fraction{3, 2}, Fraction{2, 1}}) {
      w.attachFreeSkill(f);
      r.attachFreeSkill(f);
      weapon.insert(w.freeSkillCode);
      ring.insert(r.freeSkillCode);
    }
  }
  EXPECT_EQ(weapon, (std::set<std::string>{"life1_2", "life", "life3_2", "life2"}));
  EXPECT_EQ(ring, (std::set<std::string>{"attack1_2", "attack", "attack3_2", "attack2"}));
  // The remainder of an at-most draw.
  for (int i = 0; i < 50; ++i) {
    // In an at-most draw with a limit of 1, the returned rest plus the weight of the drawn code
    // must add back to exactly 1.
    Fraction rest = Equipment::findSkill(code, {1, 1}, false, true, 0);
    Fraction sum = rest + Equipment::skillrank(code);
    EXPECT_EQ(sum, (Fraction{1, 1})) << code;
  }
}

// random(rank, level) must keep the given base rank. The weights of both skill slots together may
// not exceed level, and level 0 gives no skills at all.
TEST(EquipmentTest, RandomItemsKeepRankAndSkillLevel) {
  qel::seed(11);
  for (int i = 0; i < 500; ++i) {
    int rank = int(qel::natural(10));
    int level = int(qel::natural(5));
    Equipment e = Equipment::random(rank, level);
    EXPECT_EQ(e.base->rank, rank);
    Fraction total =
        Equipment::skillrank(e.freeSkillCode) + Equipment::skillrank(e.attackSkillCode);
    EXPECT_LE(total.compare(Fraction{level, 1}), 0) << e.freeSkillCode << " " << e.attackSkillCode;
    if (level == 0) {
      EXPECT_TRUE(e.freeSkillCode.empty() && e.attackSkillCode.empty());
    }
  }
}

// Every point value up to MAX_POINT is tried under four seeds. The result must always be an
// ordinary base item whose skills each weigh at most 2.
TEST(EquipmentTest, DecayedItemsFromEveryPointValue) {
  std::set<std::string> freeAt648;
  for (uint32_t seed : {1u, 2u, 3u, 99u}) {
    qel::seed(seed);
    for (uint32_t p = 0; p <= UndefinedEquipment::MAX_POINT; ++p) {
      UndefinedEquipment u = UndefinedEquipment::fromPoints(p);
      ASSERT_NE(u.item.base, nullptr);
      EXPECT_FALSE(u.item.base->unique) << p;
      Fraction f = Equipment::skillrank(u.item.freeSkillCode);
      Fraction a = Equipment::skillrank(u.item.attackSkillCode);
      EXPECT_LE(f.compare(Fraction{2, 1}), 0);
      EXPECT_LE(a.compare(Fraction{2, 1}), 0);
      if (!u.item.freeSkillCode.empty()) {
        EXPECT_NE(Equipment::skillname(u.item.freeSkillCode), "");
      }
      // Point 0 is the bottom: a rank 0 base with no skills.
      if (p == 0) {
        EXPECT_EQ(u.item.base->rank, 0);
        EXPECT_TRUE(u.item.freeSkillCode.empty() && u.item.attackSkillCode.empty());
      }
      // Point 648 gives rank 9 with a total skill weight of exactly 3, and the free slot's share
      // of that total is collected here.
      if (p == 648) {
        EXPECT_EQ(u.item.base->rank, 9);
        EXPECT_EQ(f + a, (Fraction{3, 1}));
        freeAt648.insert(std::to_string(f.numerator) + "/" + std::to_string(f.denominator));
      }
    }
  }
  // Extra draws at 648 make it likely that both possible splits of the weight 3 have been seen.
  // The final check also rules out any third split.
  for (int i = 0; i < 64; ++i) {
    UndefinedEquipment u = UndefinedEquipment::fromPoints(648);
    Fraction f = Equipment::skillrank(u.item.freeSkillCode);
    freeAt648.insert(std::to_string(f.numerator) + "/" + std::to_string(f.denominator));
  }
  EXPECT_EQ(freeAt648, (std::set<std::string>{"1/1", "2/1"}));
}

// Random lists check the rules std::sort needs from operator<: irreflexive, asymmetric,
// transitive, and transitive equivalence. Unknown skill codes are mixed in. After sorting, sale
// prices must never rise along the list.
TEST(EquipmentTest, SortIsAStrictWeakOrder) {
  qel::seed(5);
  for (int list = 0; list < 10000; ++list) {
    std::vector<Equipment> items;
    int n = 2 + int(qel::natural(6));
    for (int i = 0; i < n; ++i) {
      Equipment e = qel::natural(4) == 0
                        ? Equipment(&qel::EQUIPMENTS[qel::natural(81)])
                        : Equipment::random(int(qel::natural(10)), int(qel::natural(5)));
      // An unknown free skill code must still compare consistently with every other item.
      if (qel::natural(8) == 0) e.freeSkillCode = "bogus";  // from an edited save
      items.push_back(e);
    }
    for (const auto& a : items) {
      ASSERT_FALSE(a < a);
      for (const auto& b : items) {
        if (a < b) {
          ASSERT_FALSE(b < a);
        }
        for (const auto& c : items) {
          if (a < b && b < c) {
            ASSERT_TRUE(a < c);
          }
          // Two items are equivalent when neither is less than the other, and that equivalence
          // must chain from a to c.
          bool ab = !(a < b) && !(b < a), bc = !(b < c) && !(c < b), ac = !(a < c) && !(c < a);
          if (ab && bc) {
            ASSERT_TRUE(ac);
          }
        }
      }
    }
    std::sort(items.begin(), items.end());
    for (size_t i = 1; i < items.size(); ++i)
      ASSERT_GE(items[i - 1].saleprice(), items[i].saleprice());
  }
  // Equal prices: the ring (higher type) first.
  std::vector<Equipment> two = {item("woodsword"), item("woodring")};
  // woodsword and woodring have the same sale price, so the type breaks the tie and the ring comes
  // first.
  std::sort(two.begin(), two.end());
  EXPECT_EQ(two[0].mesh(), "woodring");
}

// Carried items stay in the list's order through whatever changes them,
// lose nothing, and say where the item they placed went.
TEST(EquipmentTest, CarriedItemsKeepTheListOrderThroughEveryChange) {
  // Random adds, erases and exchanges are applied both to the CarriedItems and to a plain vector
  // model. After each step the list must stay sorted and hold the same items as the model.
  qel::seed(11);
  auto draw = [] {
    return qel::natural(3) == 0 ? Equipment(&qel::EQUIPMENTS[qel::natural(81)])
                                : Equipment::random(int(qel::natural(10)), int(qel::natural(5)));
  };
  // The comparison is by multiset of mesh and skill codes, because order is checked separately by
  // is_sorted.
  auto sameItems = [](std::vector<Equipment> a, const qel::CarriedItems& b) {
    std::vector<Equipment> c = b.list();
    auto key = [](const Equipment& e) {
      return std::string(e.mesh()) + "/" + e.freeSkillCode + "/" + e.attackSkillCode;
    };
    std::vector<std::string> ka, kc;
    for (const auto& e : a) ka.push_back(key(e));
    for (const auto& e : c) kc.push_back(key(e));
    std::sort(ka.begin(), ka.end());
    std::sort(kc.begin(), kc.end());
    return ka == kc;
  };
  std::vector<Equipment> model;
  for (int i = 0; i < 40; ++i) model.push_back(draw());
  // Building from a vector sorts the items, which is checked right after.
  qel::CarriedItems items = model;  // gained in no order
  ASSERT_TRUE(std::is_sorted(items.begin(), items.end()));
  for (int step = 0; step < 600; ++step) {
    SCOPED_TRACE(step);
    const uint32_t what = qel::natural(3);
    // An empty list always takes an add, because an exchange needs an index below size.
    if (what == 0 || items.empty()) {
      Equipment e = draw();
      // add returns the index where the new item landed after sorting.
      const size_t at = items.add(e);
      ASSERT_EQ(items.at(at), e);
      model.push_back(e);
    } else if (what == 1) {
      // k may equal size. The model is then left unchanged, so erase at that index must leave the
      // list unchanged as well.
      const size_t k = qel::natural(uint32_t(items.size()) + 1);  // one past the end too
      if (k < items.size()) {
        const auto gone = std::find(model.begin(), model.end(), items[k]);
        ASSERT_NE(gone, model.end());
        model.erase(gone);
      }
      items.erase(k);
    } else {
      const size_t k = qel::natural(uint32_t(items.size()));
      const Equipment chosen = items[k];
      Equipment worn = draw();
      const Equipment takenOff = worn;
      // exchange hands the chosen item out through worn and places the old worn item into the
      // list. It returns the new item's sorted index.
      const size_t at = items.exchange(k, worn);
      ASSERT_EQ(worn, chosen) << "the chosen item is handed over";
      ASSERT_EQ(items.at(at), takenOff) << "the piece taken off is where it says";
      *std::find(model.begin(), model.end(), chosen) = takenOff;
    }
    ASSERT_TRUE(std::is_sorted(items.begin(), items.end()));
    ASSERT_TRUE(sameItems(model, items));
  }
  qel::CarriedItems none;
  Equipment worn = item("woodsword");
  // On an empty list, exchange throws out_of_range before touching worn.
  EXPECT_THROW(none.exchange(0, worn), std::out_of_range);
  EXPECT_EQ(worn.mesh(), "woodsword") << "nothing handed over";
}

// QEL_PROGRAM_DIR stands in for the "$LIB/" prefix. Both the item's icon and its undefined icon,
// which is the part before ';' in the undefined name, must exist on disk.
TEST(EquipmentTest, EveryIconIsInTheDataFolder) {
  auto file = [](std::string path) {
    return std::string(QEL_PROGRAM_DIR) + "/" + path.substr(std::string("$LIB/").size());
  };
  for (const auto& b : qel::EQUIPMENTS) {
    Equipment e(&b);
    EXPECT_TRUE(std::filesystem::exists(file(e.icon()))) << e.icon();
    std::string undefined = UndefinedEquipment{e}.name();
    EXPECT_TRUE(std::filesystem::exists(file(undefined.substr(0, undefined.find(';')))))
        << undefined;
  }
}

TEST(EquipmentTest, PotionTable) {
  // POTIONS is indexed by the Potions enum cast to size_t.
  EXPECT_EQ(qel::POTIONS[size_t(qel::Potions::kizugusuri)].name, "きずぐすり");
  EXPECT_EQ(qel::POTIONS[size_t(qel::Potions::koukyuuKizugusuri)].heal, 1000);
  EXPECT_EQ(qel::POTIONS[1].price, 3980);
}

}  // namespace
