/*
 * Builds key maps for items and skills on first use and derives every value of an item from its
 * base record: attack and life from per-type tables scaled by rankBonus, prices from the material
 * rank and the skill ranks, and the sort order from the selling price. Random items come two ways:
 * random() draws skills worth up to a level, while UndefinedEquipment::fromPoints turns a point
 * budget into a rank and a skill weight in halves and attaches skills of exactly that weight.
 * CarriedItems keeps its vector in operator< order at each change.
 */
#include "qel/state/equipment.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <unordered_map>
#include <utility>

#include "qel/core/random.h"

namespace qel {

namespace {

// Key maps over the static tables so lookups need no scan; free and attack skills share one map,
// and emplace keeps the first record when a key repeats.
struct Tables {
  std::unordered_map<std::string_view, const Equipment::Base*> equipments;
  std::unordered_map<std::string_view, const Skill*> skills;

  Tables() {
    for (const auto& b : EQUIPMENTS) equipments.emplace(b.key, &b);
    for (const auto& s : FREE_SKILLS) skills.emplace(s.code, &s);
    for (const auto& s : ATTACK_SKILLS) skills.emplace(s.code, &s);
  }
};

const Tables& tables() {
  // A function-local static: built on the first call, and C++ runs that initialisation once even
  // when several threads call it.
  static const Tables t;
  return t;
}

// BASIC_ATTACK of the weapon types (no entry for the ring).
constexpr std::array<Fraction, 8> BASIC_ATTACK = {
    {{4, 1}, {8, 1}, {16, 1}, {3, 1}, {16, 1}, {3, 4}, {5, 1}, {4, 1}}};
// Only the ring has base life: a rank-3 ring gives 16 × 8 = 128, a weapon 0.
constexpr std::array<int32_t, Equipment::TYPE_COUNT> BASIC_LIFE = {0, 0, 0, 0, 0, 0, 0, 0, 16};
// Numerator and denominator per type for lifeBonus: the sword's {2, 1} doubles life, the
// greatsword's {7, 4} turns 100 into 175.
constexpr std::array<std::array<int32_t, 2>, Equipment::TYPE_COUNT> LIFE_BONUS = {
    {{2, 1}, {1, 1}, {1, 1}, {3, 2}, {7, 4}, {1, 1}, {1, 1}, {3, 2}, {1, 1}}};

// An out-of-range type maps to the last index, the ring's, so each per-type table read stays in
// bounds.
size_t typeIndex(Equipment::Type t) {
  auto i = static_cast<size_t>(t);
  return i < Equipment::TYPE_COUNT ? i : Equipment::TYPE_COUNT - 1;
}

// The first byte difference (unsigned), else the difference of the lengths.
int32_t compareText(std::string_view a, std::string_view b) {
  // Bytes compare unsigned; "ab" against "abc" has no differing byte and returns -1 as the
  // shorter.
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int32_t d = int32_t(uint8_t(a[i])) - int32_t(uint8_t(b[i]));
    if (d != 0) return d;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Closed interval [a, b]; a when the interval holds one value.
uint32_t naturalClosed(uint32_t a, uint32_t b) { return b <= a ? a : a + natural(b - a + 1); }

// The largest rank from MAX_RANK down to 1 whose bonus fits in p, else 0.
int32_t getRank(uint32_t p) {
  // Scans down because the bonus rises with r: p = 40 skips 81, 64, 49 and returns 6 (bonus 36); p
  // below 2 fits no rank.
  for (int32_t r = UndefinedEquipment::MAX_RANK; r >= 1; --r)
    if (uint32_t(Equipment::rankBonus(r)) <= p) return r;
  return 0;
}

// The skill weight, in halves, at which a base value v comes closest to p.
uint32_t log2Halves(uint32_t v, uint32_t p) {
  // k grows while v·2^(k+1) still fits in p, so v << k is the largest power-of-two multiple of v
  // within p; 31 bounds the shift.
  uint32_t k = 0;
  while (k < 31 && (p >> (k + 1)) >= v) ++k;
  // A half step is added when 1.5·v also fits in p >> k: v = 16, p = 100 stops at k = 2 (100 >> 3
  // = 12), and 24 ≤ 25 gives 5 halves.
  return (3 * uint64_t(v)) / 2 > (p >> k) ? 2 * k : 2 * k + 1;
}

// v << (halves / 2), plus half again for an odd count: worthOf(16, 5) = 64 + 32 = 96.
uint64_t worthOf(uint32_t v, uint32_t halves) {
  uint64_t whole = uint64_t(v) << (halves / 2);
  return halves % 2 == 0 ? whole : whole + whole / 2;
}

// Draws among all base items of that rank, uniques only when asked; a rank with no item falls back
// to the first default equipment.
Equipment pickOfRank(int32_t rank, bool uniques) {
  std::vector<const Equipment::Base*> candidates;
  for (const auto& b : EQUIPMENTS)
    if (b.rank == rank && (uniques || !b.unique)) candidates.push_back(&b);
  if (candidates.empty()) return Equipment(DEFAULT_EQUIPMENT[0]);
  return Equipment(candidates[natural(uint32_t(candidates.size()))]);
}

}  // namespace

InvalidItem::InvalidItem(std::string_view key)
    : std::runtime_error(std::string(key) + ": invalid item!") {}

const Equipment::Base* findEquipment(std::string_view key) {
  const auto& t = tables().equipments;
  auto it = t.find(key);
  return it == t.end() ? nullptr : it->second;
}

Equipment::Equipment(std::string_view key) : base(findEquipment(key)) {
  if (!base) throw InvalidItem(key);
}

// A coin flip picks which table is drawn first: that one takes any skill up to skillLevel, the
// other must match the remainder exactly and stays empty when no skill has that rank.
Equipment Equipment::random(int32_t rank, int32_t skillLevel) {
  std::string freeCode, attackCode;
  const Fraction level{skillLevel, 1};
  if (natural(2) == 0) {
    Fraction rest = findSkill(freeCode, level, true, true, 0);
    findSkill(attackCode, rest, false, false, 0);
  } else {
    Fraction rest = findSkill(attackCode, level, false, true, 0);
    findSkill(freeCode, rest, true, false, 0);
  }
  Equipment e = pickOfRank(rank, true);
  e.freeSkillCode = std::move(freeCode);
  e.attackSkillCode = std::move(attackCode);
  return e;
}

// Unique items have a directory named by their key; others share one per material rank, clamped to
// 0..9.
std::string Equipment::path() const {
  std::string p = "$LIB/player/";
  p += TYPE_DIRS[typeIndex(type())];
  p += '/';
  p += base->unique ? base->key : RANK_DIRS[std::clamp(base->rank, 0, MAX_MATERIAL_RANK)];
  p += "/body.wuxm";
  return p;
}

std::string Equipment::icon() const {
  std::string p = path();
  // Cuts the body.wuxm tail that path always ends with and puts icon.png in the same directory.
  return p.substr(0, p.size() - std::string_view("/body.wuxm").size()) + "/icon.png";
}

std::string Equipment::name() const {
  // Tests the item's own codes, not freeskill(), so a unique item without codes shows its display
  // name; an unknown code adds an empty part.
  if (freeSkillCode.empty() && attackSkillCode.empty()) return std::string(base->display);
  std::string n(skillname(freeSkillCode));
  n += RANK_NAMES[std::clamp(base->rank, 0, MAX_MATERIAL_RANK)];
  n += "の";
  n += skillname(attackSkillCode);
  n += TYPE_NAMES[typeIndex(type())];
  return n;
}

std::string Equipment::nameWithIcon() const { return icon() + ";" + name(); }

std::string_view Equipment::freeskill() const {
  return base->unique ? base->unique->freeSkill : std::string_view(freeSkillCode);
}

std::string_view Equipment::attackskill() const {
  return base->unique ? base->unique->attackSkill : std::string_view(attackSkillCode);
}

std::string_view Equipment::skillname(std::string_view code) {
  const auto& t = tables().skills;
  auto it = t.find(code);
  return it == t.end() ? std::string_view() : it->second->display;
}

Fraction Equipment::skillrank(std::string_view code) {
  const auto& t = tables().skills;
  auto it = t.find(code);
  return it == t.end() ? Fraction{0, 1} : it->second->rank;
}

int32_t Equipment::rankBonus(int32_t r) {
  if (r <= 0) return 1;
  return r <= 5 ? (1 << r) : r * r;
}

int32_t Equipment::attack() const {
  size_t t = typeIndex(type());
  // The ring's index 8 lies past the eight weapon entries, which is how a ring gives 0; a dagger
  // (3/4) at rank 3 gives 3/4 of 8 = 6.
  if (t >= BASIC_ATTACK.size()) return 0;
  return BASIC_ATTACK[t].multiply(rankBonus(base->rank));
}

int32_t Equipment::life() const { return BASIC_LIFE[typeIndex(type())] * rankBonus(base->rank); }

int32_t Equipment::lifeBonus(int32_t value) const {
  const auto& pair = LIFE_BONUS[typeIndex(type())];
  return Fraction{pair[0], pair[1]}.multiply(value);
}

int32_t Equipment::rank() const {
  return base->rank + (skillrank(freeskill()) + skillrank(attackskill())).toInt();
}

uint32_t Equipment::price() const {
  int32_t r = rank();
  if (r < 0) r = 0;
  // 100 < 2^7: past rank 12 the shifted value leaves 32 bits.
  if (r > 28) return std::numeric_limits<uint32_t>::max();
  // r is capped first so the shift fits 64 bits: 100 takes 7 bits, 2 × 28 adds 56. Rank 3 costs
  // 100 << 6 = 6400.
  uint64_t p = uint64_t(100) << (2 * r);
  return p > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                  : uint32_t(p);
}

int32_t Equipment::saleprice() const {
  Fraction s = skillrank(freeskill()) + skillrank(attackskill());
  // The rank bonus doubles once per whole skill rank, at most 8 times; a sum that is not whole
  // takes 3/2 after the shift.
  int64_t v = rankBonus(base->rank);
  if (s.denominator == 1) {
    v <<= std::clamp(s.numerator, 0, 8);
  } else {
    v <<= std::clamp(s.denominator ? s.numerator / s.denominator : 0, 0, 8);
    v = (3 * v) >> 1;
  }
  // Quadratic up to v = 32 (51200), then 49 per step from there: base rank 3 with skills of 3/2
  // gives 8 → 16 → 24, so 50 × 576 = 28800.
  if (v > 32) return int32_t(51200 + 49 * (v - 32));
  return int32_t(50 * v * v);
}

Fraction Equipment::findSkill(std::string& code, Fraction value, bool free, bool atMost,
                              int32_t slotFilter) {
  code.clear();
  std::span<const Skill> table =
      free ? std::span<const Skill>(FREE_SKILLS) : std::span<const Skill>(ATTACK_SKILLS);
  std::vector<const Skill*> candidates;
  // Filter 1 (weapon) drops codes starting with attack or aattack, 2 (ring) those starting with
  // life or alife; the rest must have exactly rank value.
  if (slotFilter != 0) {
    std::string_view excluded =
        slotFilter == 1 ? (free ? "attack" : "aattack") : (free ? "life" : "alife");
    for (const auto& s : table)
      if (s.rank == value && !startsWith(s.code, excluded)) candidates.push_back(&s);
  } else if (atMost) {
    for (const auto& s : table) {
      // The table ascends by rank, so the first rank above value ends the candidates.
      if (s.rank.compare(value) > 0) break;
      candidates.push_back(&s);
    }
  } else {
    for (const auto& s : table) {
      // Collects the one contiguous run of rank value and stops after it, again relying on the
      // ascending order.
      if (s.rank == value)
        candidates.push_back(&s);
      else if (!candidates.empty())
        break;
    }
  }
  // Nothing fits: code stays cleared and the whole value comes back.
  if (candidates.empty()) return value;
  const Skill* pick = candidates[natural(uint32_t(candidates.size()))];
  code = pick->code;
  // The filtered draw reports the rank taken; the others return what is left, e.g. value 2 minus
  // 1/2 leaves 3/2.
  if (slotFilter != 0) return pick->rank;
  Fraction rest = value - pick->rank;
  rest.reduction();
  return rest;
}

void Equipment::attachFreeSkill(Fraction r) {
  // slotindex() + 1 makes a weapon filter 1 and a ring filter 2.
  findSkill(freeSkillCode, r, true, false, int32_t(slotindex()) + 1);
}

void Equipment::attachAttackSkill(Fraction r) {
  findSkill(attackSkillCode, r, false, false, int32_t(slotindex()) + 1);
}

int32_t Equipment::compare(const Equipment& other) const {
  // Each step subtracts this from other, so a higher selling price, then a higher type value,
  // gives a negative result and sorts first.
  if (int32_t d = other.saleprice() - saleprice()) return d;
  if (int32_t d = int32_t(other.type()) - int32_t(type())) return d;
  if (int32_t d = compareText(other.attackskill(), attackskill())) return d;
  if (int32_t d = compareText(other.freeskill(), freeskill())) return d;
  return compareText(other.mesh(), mesh());
}

CarriedItems::CarriedItems(std::vector<Equipment> items) : items_(std::move(items)) {
  // One linear check lets an ordered list skip the sort.
  if (!std::is_sorted(items_.begin(), items_.end())) std::sort(items_.begin(), items_.end());
}

size_t CarriedItems::add(Equipment item) {
  // upper_bound places item after every equal item, so equal items stay in the order added.
  const auto k = std::upper_bound(items_.begin(), items_.end(), item) - items_.begin();
  items_.insert(items_.begin() + k, std::move(item));
  return size_t(k);
}

void CarriedItems::erase(size_t k) {
  if (k < items_.size()) items_.erase(items_.begin() + std::ptrdiff_t(k));
}

size_t CarriedItems::exchange(size_t k, Equipment& worn) {
  std::swap(items_.at(k), worn);
  // Only item k may be out of place: move it up or down to where it sorts.
  const auto here = items_.begin() + std::ptrdiff_t(k);
  // before is the first earlier item that sorts after the new one; rotate slides the range down
  // one. [A, B, C, D] with C swapped for X that belongs between A and B gives [A, X, B, D] and
  // returns 1.
  const auto before = std::upper_bound(items_.begin(), here, *here);
  if (before != here) {
    std::rotate(before, here, here + 1);
    return size_t(before - items_.begin());
  }
  // Otherwise lower_bound finds the first later item not sorting before it and the item lands just
  // ahead of it; in place, after is here + 1 and nothing moves.
  const auto after = std::lower_bound(here + 1, items_.end(), *here);
  std::rotate(here, here + 1, after);
  return size_t(after - 1 - items_.begin());
}

UndefinedEquipment UndefinedEquipment::fromPoints(uint32_t points) {
  // Ranks run from the highest whose bonus fits in points down to the one fitting points / 16; the
  // greatest worth wins, the higher rank on a tie. Points 100: ranks 9 to 2, and rank 7 (bonus 49,
  // 2 halves, worth 98) beats the 96 of ranks 8 and 5 to 2.
  const int32_t high = getRank(points);
  const int32_t low = getRank(points >> 4);
  int32_t bestRank = high;
  uint32_t bestHalves = 0;
  uint64_t bestWorth = 0;
  for (int32_t r = high; r >= low; --r) {
    uint32_t v = uint32_t(Equipment::rankBonus(r));
    uint32_t halves = log2Halves(v, points);
    uint64_t worth = worthOf(v, halves);
    if (worth > bestWorth) {
      bestRank = r;
      bestHalves = halves;
      bestWorth = worth;
    }
  }
  // Eight halves is weight 4, the most two parts of at most 2 can hold.
  if (bestHalves > 8) bestHalves = 8;

  // Each part is at most 2 (4 halves).
  uint32_t freeHalves;
  // An odd total lets the free part take any count of halves whose remainder fits in 4; an even
  // one splits in whole ranks. With 2 halves, free is 0 or 2, so one rank-1 skill.
  if (bestHalves % 2 == 1) {
    freeHalves = naturalClosed(bestHalves > 4 ? bestHalves - 4 : 0, std::min(bestHalves, 4u));
  } else {
    uint32_t n = bestHalves / 2;
    freeHalves = 2 * naturalClosed(n > 2 ? n - 2 : 0, std::min(n, 2u));
  }
  uint32_t attackHalves = bestHalves - freeHalves;

  UndefinedEquipment u;
  // A non-unique item of that rank; a part of 0 attaches nothing.
  u.item = pickOfRank(bestRank, false);
  auto part = [](uint32_t halves) {
    Fraction f{int32_t(halves), 2};
    f.reduction();
    return f;
  };
  if (freeHalves) u.item.attachFreeSkill(part(freeHalves));
  if (attackHalves) u.item.attachAttackSkill(part(attackHalves));
  return u;
}

// Uses the icon;name form of nameWithIcon, built only from the type, so the hidden item does not
// show.
std::string UndefinedEquipment::name() const {
  std::string n = "$LIB/player/";
  n += TYPE_DIRS[typeIndex(item.type())];
  n += "/undefined.png;朽ちた";
  n += TYPE_NAMES[typeIndex(item.type())];
  return n;
}

// A decayed item sells for 1/16 of the hidden item's selling price and costs 5/2 of it: 28800
// gives 1800 and 72000.
int32_t UndefinedEquipment::saleprice() const { return item.saleprice() >> 4; }

int32_t UndefinedEquipment::price() const { return (5 * item.saleprice()) >> 1; }

}  // namespace qel
