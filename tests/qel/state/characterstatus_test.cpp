// Attack and life from two items, their skills and the cook bonus.
#include "qel/state/characterstatus.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using qel::CharacterStatus;
using qel::CookBonus;
using qel::Equipment;
using qel::Fraction;

Equipment item(const char* key, const char* freeSkill = "", const char* attackSkill = "") {
  Equipment e(key);
  e.freeSkillCode = freeSkill;
  e.attackSkillCode = attackSkill;
  return e;
}

CookBonus lifeBonus(int n, int d) {
  CookBonus b;
  b.lifeRate = {n, d};
  return b;
}

TEST(CharacterStatusTest, WorkedValues) {
  struct Case {
    std::vector<Equipment> items;
    CookBonus bonus;
    int attack;
    int life;
  } cases[] = {
      {{item("woodsword"), item("woodring")}, {}, 4, 32},
      {{item("woodsword"), item("woodring")}, lifeBonus(3, 2), 4, 48},
      {{item("orichalcgreatsword"), item("orichalcring")}, {}, 1296, 2268},
      // No ring: life multipliers leave 0.
      {{item("woodsword", "life2"), item("ironsword", "", "alife2")}, {}, 4 + 16, 0},
      // The same skill twice multiplies twice; a ring's attack skill lifts the weapon.
      {{item("woodbow", "life2"), item("woodring", "life2", "aattack")}, {}, 16, 256},
      // aall doubles both.
      {{item("woodsword", "", "aall"), item("woodring")}, {}, 8, 64},
  };
  for (const auto& c : cases) {
    CharacterStatus s = CharacterStatus::of(c.items, c.bonus);
    EXPECT_EQ(s.attack, c.attack) << c.items[0].mesh();
    EXPECT_EQ(s.life, c.life) << c.items[0].mesh();
  }
}

TEST(CharacterStatusTest, TruncationOrderAndPassedSkills) {
  // A bow (life factor 1) with a ring of life 16 × 1 … build life 25 by hand:
  // check the truncation on odd values through the cook bonus and skills.
  CharacterStatus s =
      CharacterStatus::of(std::vector<Equipment>{item("woodbow", "life1_2", "hissatsu"),
                                                 item("bronzering", "life3_2", "drain")},
                          {});
  // ring life 32 → ×3/2 = 48 → ×5/2 = 120; bow factor 1.
  EXPECT_EQ(s.life, 120);
  EXPECT_EQ(s.skills, (std::vector<std::string>{"hissatsu", "drain"}));
  EXPECT_TRUE(s.hasSkill("drain"));
  // An attack code in the free slot is passed on, not applied.
  CharacterStatus wrong = CharacterStatus::of(
      std::vector<Equipment>{item("woodsword", "aattack2"), item("woodring")}, {});
  EXPECT_EQ(wrong.attack, 4);
  EXPECT_EQ(wrong.skills, (std::vector<std::string>{"aattack2"}));
  EXPECT_EQ(lifeBonus(3, 2).lifeRate.multiply(33), 49);
  // A unique item's fixed pair acts: killer dagger carries life2.
  CharacterStatus k =
      CharacterStatus::of(std::vector<Equipment>{item("killerdagger"), item("woodring")}, {});
  EXPECT_EQ(k.life, 64);
  EXPECT_EQ(k.attack, 48);
}

TEST(CharacterStatusTest, CookBonusEmptiness) {
  CookBonus b;
  EXPECT_TRUE(b.isEmpty());
  b.lifeRate = {3, 2};
  EXPECT_FALSE(b.isEmpty());
  b.reset();
  EXPECT_TRUE(b.isEmpty());
  b.attackRate = {2, 1};
  EXPECT_FALSE(b.isEmpty());
  b.attackRate = {2, 2};
  EXPECT_TRUE(b.isEmpty());
}

}  // namespace
