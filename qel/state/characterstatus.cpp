/*
 * Computes a fighter's attack and life in a fixed order: base values summed over the worn items,
 * then every skill multiplier on those totals, then the first item's life factor, then the dish
 * rates. Codes found in an effect table become multipliers; any other non-empty code is kept in
 * skills, where hasSkill finds it.
 */
#include "qel/state/characterstatus.h"

#include <algorithm>

namespace qel {

namespace {

enum class Effect {
  none,
  attack1_2,
  attack1,
  attack3_2,
  attack2,
  life1_2,
  life1,
  life3_2,
  life2,
  all
};

struct SkillEffect {
  std::string_view code;
  Effect effect;
};

// Free-skill codes; the attack table uses the same effects under codes with a leading a, plus
// aall, which doubles both values.
constexpr SkillEffect FREE_EFFECTS[] = {
    {"attack1_2", Effect::attack1_2}, {"attack", Effect::attack1},
    {"attack3_2", Effect::attack3_2}, {"attack2", Effect::attack2},
    {"life1_2", Effect::life1_2},     {"life", Effect::life1},
    {"life3_2", Effect::life3_2},     {"life2", Effect::life2},
};

constexpr SkillEffect ATTACK_EFFECTS[] = {
    {"aattack1_2", Effect::attack1_2},
    {"aattack", Effect::attack1},
    {"aattack3_2", Effect::attack3_2},
    {"aattack2", Effect::attack2},
    {"alife1_2", Effect::life1_2},
    {"alife", Effect::life1},
    {"alife3_2", Effect::life3_2},
    {"alife2", Effect::life2},
    {"aall", Effect::all},
};

// Wrapping arithmetic: edited saves may stack multipliers past 32 bits, which
// must not be undefined behaviour.
int32_t times(int32_t v, int32_t k) { return int32_t(uint32_t(v) * uint32_t(k)); }
int32_t plus(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

template <size_t N>
void apply(const SkillEffect (&table)[N], std::string_view code, CharacterStatus& s) {
  if (code.empty()) return;
  // A code missing from the table keeps Effect::none, so it is passed on in skills rather than
  // dropped.
  Effect e = Effect::none;
  for (const auto& entry : table)
    if (entry.code == code) e = entry.effect;
  switch (e) {
    // Multipliers act on the running total: attack 10 becomes 15, 20, 25 or 40 under the 1_2,
    // plain, 3_2 and 2 codes, and two such skills multiply together.
    case Effect::attack1_2: s.attack = plus(s.attack, s.attack / 2); break;
    case Effect::attack1: s.attack = times(s.attack, 2); break;
    case Effect::attack3_2: s.attack = times(s.attack, 5) / 2; break;
    case Effect::attack2: s.attack = times(s.attack, 4); break;
    case Effect::life1_2: s.life = plus(s.life, s.life / 2); break;
    case Effect::life1: s.life = times(s.life, 2); break;
    case Effect::life3_2: s.life = times(s.life, 5) / 2; break;
    case Effect::life2: s.life = times(s.life, 4); break;
    case Effect::all:
      s.life = times(s.life, 2);
      s.attack = times(s.attack, 2);
      break;
    case Effect::none: s.skills.emplace_back(code); break;
  }
}

}  // namespace

CharacterStatus CharacterStatus::of(std::span<const Equipment> equipment, const CookBonus& bonus) {
  CharacterStatus s;
  if (equipment.empty()) return s;
  for (const auto& e : equipment) {
    if (e.type() == Equipment::Type::ring)
      s.life = plus(s.life, e.life());
    else
      s.attack = plus(s.attack, e.attack());
  }
  // A second pass runs after the sums, so each multiplier scales the total of both items.
  for (const auto& e : equipment) {
    apply(FREE_EFFECTS, e.freeskill(), s);
    apply(ATTACK_EFFECTS, e.attackskill(), s);
  }
  // The first item is the weapon, so its type's life factor applies to life that came from the
  // ring.
  s.life = equipment[0].lifeBonus(s.life);
  s.attack = bonus.attackRate.multiply(s.attack);
  s.life = bonus.lifeRate.multiply(s.life);
  return s;
}

bool CharacterStatus::hasSkill(std::string_view code) const {
  return std::find(skills.begin(), skills.end(), code) != skills.end();
}

}  // namespace qel
