/*
 * Builds the texts of the camp's description frames, both equipment comparisons and potion
 * effects. compareEquipment fills an EquipmentComparison from the roster, status and equipment
 * tables, and equipmentDescription lays it out as eight lines, with valuePattern marking each
 * change. The show functions wrap a content function in showDescriptionFrame. Each captures its
 * list by move, so the returned callback owns it. An index outside the list gives either
 * NOT_EQUIPPABLE or no lines at all.
 */
#include "qel/scenes/descriptions.h"

#include <array>
#include <utility>

#include "qel/core/events.h"
#include "qel/state/characters.h"
#include "qel/state/characterstatus.h"

namespace qel {

std::string valuePattern(int32_t before, int32_t after) {
  // Brackets mark a fall and parentheses a rise, so before 10 and after 8 gives the "[ ]" form and
  // 10 to 10 the plain one.
  const char* pattern = after < before ? "%s<→>[%s]" : after == before ? "%s<→>%s" : "%s<→>(%s)";
  return format(pattern, before, after);
}

std::vector<std::string> equipmentDescription(const EquipmentComparison& c) {
  std::vector<std::string> lines = {c.member, "--"};
  // Any slot above 1 is laid out as the ring slot.
  const uint32_t s = c.slot > 1 ? 1 : c.slot;
  // Three rows show the two equipped items with the candidate row inserted just after its slot.
  // For slot 0 the rows are weapon, candidate, ring; for slot 1 they are weapon, ring, candidate.
  for (uint32_t r = 0; r < 3; ++r) {
    if (r <= s)
      lines.push_back("E " + c.equipped[r]);
    else if (r == s + 1)
      lines.push_back("    <→>{" + c.candidate + "}");
    else
      lines.push_back("E " + c.equipped[r - 1]);
  }
  lines.push_back("--");
  lines.push_back("攻撃力: " + valuePattern(c.attackBefore, c.attackAfter));
  // The full-width space pads the two-character label to the width of 攻撃力, so the values line up.
  lines.push_back("\u3000体力: " + valuePattern(c.lifeBefore, c.lifeAfter));
  return lines;
}

std::string potionDescription(uint32_t kind, int32_t heal) {
  return format("体力を%s回復させる%s", heal, kind != 0 ? " (自動発動対応)" : "");
}

std::vector<std::string> potionContents(std::span<const uint32_t> kinds,
                                        std::span<const int32_t> heals, int32_t index) {
  // A negative index gives no lines, even when kinds is empty.
  if (index < 0) return {};
  uint32_t kind = uint32_t(index);
  // With a kinds list the index selects a kind: kinds {2,0} and index 1 give kind 0, described
  // with heals[0].
  if (!kinds.empty()) {
    if (size_t(index) >= kinds.size()) return {};
    kind = kinds[size_t(index)];
  }
  if (kind >= heals.size()) return {};
  return {potionDescription(kind, heals[kind])};
}

ChoiceCallback showPotionDescription(std::vector<uint32_t> kinds, std::vector<int32_t> heals) {
  return showDescriptionFrame([kinds = std::move(kinds), heals = std::move(heals)](int32_t i) {
    return potionContents(kinds, heals, i);
  });
}

ChoiceCallback showEquipmentDescription(std::vector<EquipmentComparison> comparisons) {
  return showDescriptionFrame(
      [comparisons = std::move(comparisons)](int32_t i) -> std::vector<std::string> {
        if (i >= 0 && size_t(i) < comparisons.size())
          return equipmentDescription(comparisons[size_t(i)]);
        return {NOT_EQUIPPABLE};
      });
}

EquipmentComparison compareEquipment(const Player& member, const Equipment& item) {
  EquipmentComparison c;
  const Character* entry = findCharacter(member.name);
  // A name not in the roster is shown as the member's raw name.
  c.member = entry != nullptr ? std::string(entry->display) : member.name;
  c.equipped[0] = member.equipment[0].nameWithIcon();
  c.equipped[1] = member.equipment[1].nameWithIcon();
  c.candidate = item.nameWithIcon();
  c.slot = item.slotindex();
  // Both statuses use the same cook bonus, so the only difference shown is the equipment swap in
  // the candidate's slot.
  const CharacterStatus before = CharacterStatus::of(member.equipment, member.cookBonus);
  std::array<Equipment, 2> changed = member.equipment;
  changed[c.slot] = item;
  const CharacterStatus after = CharacterStatus::of(changed, member.cookBonus);
  c.attackBefore = before.attack;
  c.attackAfter = after.attack;
  c.lifeBefore = before.life;
  c.lifeAfter = after.life;
  return c;
}

std::vector<std::string> getEquipmentDescription(const Player& member, const Equipment& item) {
  return equipmentDescription(compareEquipment(member, item));
}

std::vector<std::string> equipmentContents(const Player& member, std::span<const Equipment> items,
                                           int32_t index) {
  if (index >= 0 && size_t(index) < items.size())
    return getEquipmentDescription(member, items[size_t(index)]);
  return {NOT_EQUIPPABLE};
}

ChoiceCallback showEquipmentDescription(const Player* member, std::vector<Equipment> items) {
  // member is dereferenced at each focus change, so it must outlive the callback.
  return showDescriptionFrame([member, items = std::move(items)](int32_t i) {
    return equipmentContents(*member, items, i);
  });
}

ChoiceCallback showCarriedItemDescription(const Player* member,
                                          std::shared_ptr<const SaveData> save) {
  // The shared save stays alive in the callback, and freeItems is read at each call, so later
  // changes to the carried items show.
  return showDescriptionFrame([member, save = std::move(save)](int32_t i) {
    return equipmentContents(*member, save->freeItems, i);
  });
}

ChoiceCallback showPotionDescription(std::vector<uint32_t> kinds) {
  std::vector<int32_t> heals;
  // The heals follow the table's order, so a kind indexes them directly.
  for (const Potion& p : POTIONS) heals.push_back(p.heal);
  return showPotionDescription(std::move(kinds), std::move(heals));
}

}  // namespace qel
