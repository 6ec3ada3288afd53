// qel.script (descriptions): the texts of the description frames beside the
// item lists of the camp: a member's equipment with a proposed change and the
// attack and life before and after it, and what a potion restores. The texts
// are frame markup (a fall in red, a rise in blue, an arrow in magenta, the
// new item in green), built from plain values or from the equipment, status
// and roster tables. The texts are pure functions; the focus callbacks keep
// only the label they show.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "qel/scenes/script.h"
#include "qel/state/equipment.h"
#include "qel/state/player.h"

namespace qel {

// Shown for a list entry that is not an item.
inline constexpr const char* NOT_EQUIPPABLE = "装備不可";

// What an equipment description compares.
struct EquipmentComparison {
  std::string member;       // display name of the member's roster entry
  std::string equipped[2];  // name with icon of the member's weapon and ring
  std::string candidate;    // name with icon of the focused item
  uint32_t slot = 0;        // the candidate's slot: 0 weapon, 1 ring
  int32_t attackBefore = 0;
  int32_t attackAfter = 0;
  int32_t lifeBefore = 0;
  int32_t lifeAfter = 0;
};

// "old<→>new" with new red when it falls, blue when it rises, plain else.
std::string valuePattern(int32_t before, int32_t after);
// The eight lines of an equipment description.
std::vector<std::string> equipmentDescription(const EquipmentComparison& c);
// "体力を<heal>回復させる", with " (自動発動対応)" for every kind but 0.
std::string potionDescription(uint32_t kind, int32_t heal);

// The potion contents of a list: entry i of kinds (i itself when kinds is
// empty) read from heals (the potion table's heal values in kind order); an
// index outside the list or the table gives no lines.
std::vector<std::string> potionContents(std::span<const uint32_t> kinds,
                                        std::span<const int32_t> heals, int32_t index);
ChoiceCallback showPotionDescription(std::vector<uint32_t> kinds, std::vector<int32_t> heals);

// The equipment contents of a list: comparisons[i] for an item, "装備不可"
// for any other index.
ChoiceCallback showEquipmentDescription(std::vector<EquipmentComparison> comparisons);

// The comparison of member's equipment with item in item's slot, from the
// equipment, status and roster tables.
EquipmentComparison compareEquipment(const Player& member, const Equipment& item);
// The eight lines for member and item.
std::vector<std::string> getEquipmentDescription(const Player& member, const Equipment& item);
// The equipment contents of index i: items[i] described for member, "装備不可"
// for an index outside the items.
std::vector<std::string> equipmentContents(const Player& member, std::span<const Equipment> items,
                                           int32_t index);
// A focus callback describing items[i] for member (read at each call).
ChoiceCallback showEquipmentDescription(const Player* member, std::vector<Equipment> items);
// A focus callback describing the carried item i of save for member, read
// from the save at each call (nothing is copied).
ChoiceCallback showCarriedItemDescription(const Player* member,
                                          std::shared_ptr<const SaveData> save);
// A focus callback describing the potions of the potion table.
ChoiceCallback showPotionDescription(std::vector<uint32_t> kinds);

}  // namespace qel
