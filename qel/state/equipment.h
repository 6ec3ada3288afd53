// qel.equipment: the catalogue of wearable items (81 base items over nine
// types and ten material ranks, the unique items among them), the free and
// attack skill tables and the two potions, with every value the game asks of
// an item: names, model and icon paths, attack and life, rank, prices, order,
// and the random items of enemy drops. The tables are static and read-only;
// an Equipment is a small value (a base pointer and two skill codes) copied
// freely. Nothing here touches files or the scene.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "qel/core/capacity.h"

namespace qel {

// An item key that the table does not know; the message is
// "<key>: invalid item!".
class InvalidItem : public std::runtime_error {
 public:
  explicit InvalidItem(std::string_view key);
};

struct Skill {
  std::string_view code;
  std::string_view display;
  Fraction rank;
};

// Ordered by ascending rank: findSkill relies on it.
extern const std::array<Skill, 8> FREE_SKILLS;
extern const std::array<Skill, 13> ATTACK_SKILLS;

inline constexpr int32_t MAX_MATERIAL_RANK = 9;
extern const std::array<std::string_view, 10> RANK_DIRS;
extern const std::array<std::string_view, 10> RANK_NAMES;

struct Equipment {
  // The weapon class of a fighter follows the type; ring is the second slot.
  enum class Type : int32_t {
    sword,
    bow,
    volmitar,
    twinblade,
    greatsword,
    dagger,
    doll,
    onehandsword,
    ring
  };
  static constexpr int32_t TYPE_COUNT = 9;

  // The fixed skill pair of a unique item.
  struct Unique {
    std::string_view freeSkill;
    std::string_view attackSkill;
  };

  struct Base {
    std::string_view key;
    std::string_view display;
    Type type;
    int32_t rank;
    const Unique* unique;
  };

  const Base* base = nullptr;
  std::string freeSkillCode;
  std::string attackSkillCode;

  Equipment() = default;
  // The base item of that key without skills; InvalidItem for an unknown key.
  explicit Equipment(std::string_view key);
  explicit Equipment(const Base* b) : base(b) {}
  // A random item of that material rank with skills worth up to skillLevel
  // (enemy drops); "woodsword" when the rank has no item.
  static Equipment random(int32_t rank, int32_t skillLevel);

  // The base key: the name under which the item is saved and sent.
  std::string_view mesh() const { return base->key; }
  Type type() const { return base->type; }
  bool isWeapon() const { return type() != Type::ring; }
  // 1 for a ring, 0 for every weapon.
  uint32_t slotindex() const { return type() == Type::ring ? 1 : 0; }
  std::string path() const;
  std::string icon() const;
  std::string name() const;
  std::string nameWithIcon() const;

  // The unique record's pair for a unique item, else the item's own codes.
  std::string_view freeskill() const;
  std::string_view attackskill() const;

  static std::string_view skillname(std::string_view code);
  // 0/1 for an empty or unknown code.
  static Fraction skillrank(std::string_view code);
  // 1, 2, 4, 8, 16, 32, then r × r: 36, 49, 64, 81.
  static int32_t rankBonus(int32_t r);

  // Weapons only (a ring gives 0).
  int32_t attack() const;
  int32_t life() const;
  // The weapon type's life factor applied to life.
  int32_t lifeBonus(int32_t life) const;
  int32_t rank() const;
  // 100 << (2 × rank), saturated at the largest uint32_t.
  uint32_t price() const;
  int32_t saleprice() const;

  // Draws a skill of the free or attack table; see equipment.cpp.
  static Fraction findSkill(std::string& code, Fraction value, bool free, bool atMost,
                            int32_t slotFilter);
  void attachFreeSkill(Fraction rank);
  void attachAttackSkill(Fraction rank);

  // Negative when this sorts first: higher selling price, then higher type,
  // then attack skill, free skill and key compared byte-wise.
  int32_t compare(const Equipment& other) const;
  bool operator<(const Equipment& other) const { return compare(other) < 0; }
  bool operator==(const Equipment& other) const {
    return base == other.base && freeSkillCode == other.freeSkillCode &&
           attackSkillCode == other.attackSkillCode;
  }
};

// The items a party carries and nobody wears, always in the equip list's
// order (Equipment::operator<, best first). Every change puts the item it
// touches in its place, so the list shows them without sorting or scanning
// them however many there are.
class CarriedItems {
 public:
  using value_type = Equipment;
  using const_iterator = std::vector<Equipment>::const_iterator;
  using iterator = const_iterator;

  CarriedItems() = default;
  // Items in any order: sorted here (at once when they are sorted already).
  CarriedItems(std::vector<Equipment> items);  // NOLINT(google-explicit-constructor)
  CarriedItems(std::initializer_list<Equipment> items)
      : CarriedItems(std::vector<Equipment>(items)) {}

  // Puts item after every item that does not sort after it; its index.
  size_t add(Equipment item);
  // Removes item k; an index past the end changes nothing.
  void erase(size_t k);
  // Puts worn in the place of item k and hands item k over in worn: the
  // piece taken off joins the items in its place, whose index is returned.
  // std::out_of_range for an index past the end.
  size_t exchange(size_t k, Equipment& worn);
  void clear() { items_.clear(); }

  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const Equipment& operator[](size_t k) const { return items_[k]; }
  const Equipment& at(size_t k) const { return items_.at(k); }
  const Equipment& front() const { return items_.front(); }
  const Equipment& back() const { return items_.back(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  const std::vector<Equipment>& list() const { return items_; }
  operator std::span<const Equipment>() const { return items_; }  // NOLINT
  bool operator==(const CarriedItems&) const = default;

 private:
  std::vector<Equipment> items_;
};

extern const std::array<std::string_view, Equipment::TYPE_COUNT> TYPE_DIRS;
extern const std::array<std::string_view, Equipment::TYPE_COUNT> TYPE_NAMES;
// The 81 base items in catalogue order.
extern const std::array<Equipment::Base, 81> EQUIPMENTS;
// The base item of a key, or null.
const Equipment::Base* findEquipment(std::string_view key);
// The base items with a unique record, in catalogue order.
extern const std::array<const Equipment::Base*, 11> UNIQUE_EQUIPMENTS;
inline std::span<const Equipment::Base* const> uniqueEquipments() { return UNIQUE_EQUIPMENTS; }

// The items of a party member whose save lacks them: weapon, ring.
extern const std::array<std::string_view, 2> DEFAULT_EQUIPMENT;

// A decayed item: the item it becomes once restored in the shop, with its
// own name and prices; everything else reads the hidden item.
struct UndefinedEquipment {
  static constexpr int32_t MAX_RANK = 9;
  static constexpr uint32_t MAX_POINT = 648;

  Equipment item;

  // A hidden item worth about points.
  static UndefinedEquipment fromPoints(uint32_t points);
  std::string name() const;
  int32_t saleprice() const;
  int32_t price() const;
  bool operator==(const UndefinedEquipment&) const = default;
};

struct Potion {
  std::string_view name;
  int32_t heal;
  int32_t price;
};

enum class Potions : int32_t { kizugusuri, koukyuuKizugusuri };
inline constexpr size_t POTION_KINDS = 2;
// Kind 1 is the one fighters drink by themselves.
extern const std::array<Potion, POTION_KINDS> POTIONS;

}  // namespace qel
