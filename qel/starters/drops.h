// qel.starters drops: what a knocked-out enemy, a beaten boss or a finished
// side quest leaves on the ground, and how a picked-up reward reaches the
// save data of the local players. planDrop makes the random decision from
// the game's random numbers (natural(512), then natural(3) for a small
// equipment); the item and coin icons it leads to are built by the
// application's icon makers from the game state's equipment. The store
// functions walk the local players of a scene and visit each save slot
// once; they write a slot only when the reward is worth it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "qel/core/animator.h"
#include "qel/starters/spawners.h"
#include "qel/state/equipment.h"

namespace wux::system {
class Scene;
}

namespace qel {

// The random part of a drop.
struct DropPlan {
  enum class Kind : int32_t {
    equipment,           // Equipment of rank and skillLevel
    undefinedEquipment,  // worth points; shown as itself above showAbove, else as what it wraps
    unique,              // one of the unique equipments, drawn by the caller
    money,               // a coin of amount
  };
  Kind kind = Kind::money;
  int32_t rank = 0;
  int32_t skillLevel = 0;
  uint32_t points = 0;
  int32_t showAbove = 0;
  uint32_t amount = 0;
  friend bool operator==(const DropPlan&, const DropPlan&) = default;
};

// The largest budget an undefined equipment accepts.
constexpr uint32_t MAX_BONUS_POINTS = 648;
// A pick-up of money writes the slot only when it was written this long ago.
constexpr int32_t MONEY_SAVE_INTERVAL = 600;

// Draws r = natural(512) (and natural(3) for a small equipment) and decides.
// The level is a rank, 0 and up; a negative one is refused (invalid_argument).
DropPlan planDrop(int32_t level, bool boss);
// The same decision from given draws.
DropPlan planDrop(int32_t level, bool boss, uint32_t r, uint32_t k);
// Bonus points of an undefined equipment, n = 512 for bosses, 64 otherwise.
uint32_t dropBonus(int32_t level, uint32_t r, uint32_t n);
// A coin's amount for a draw r of natural(512).
uint32_t moneyAmount(int32_t level, uint32_t r);

// What a drop puts on the ground.
struct DroppedItem {
  enum class Kind : int32_t { equipment, undefinedEquipment, money };
  Kind kind = Kind::money;
  Equipment equipment;
  UndefinedEquipment undefinedEquipment;
  uint32_t amount = 0;
};

// Turns a plan into the item, drawing what the plan leaves open (the
// equipment and its skills, which unique equipment). An undefined equipment
// that does not rank above the plan's mark drops as the item it hides.
DroppedItem resolveDrop(const DropPlan& plan);

// Builds the icon (not entered) of a dropped item, in a scene.
using DropIconMaker = Delegate<Animator*(wux::system::Scene* scene, const DroppedItem& item)>;
// Builds one animator (an icon or a frame) in a scene.
using SceneAnimatorMaker = Delegate<Animator*(wux::system::Scene* scene)>;
// What a pick-up does to the save data of the scene's local players.
using Reward = Delegate<void(wux::system::Scene* scene)>;

// A random drop: each spawn plans and resolves a drop, makes a new icon in the owner's
// scene and enters it at the starter; returns the icon. Nothing is pooled.
SpawnerFactory drop(int32_t level, bool boss, DropIconMaker makeIcon);
// A drop made once per owner when bound (an equipment, a coin, a flag
// item): the spawner enters it when it is free and returns it.
SpawnerFactory dropOnce(SceneAnimatorMaker makeIcon);
// What a picked-up icon spawns: its frame, made once per owner when bound,
// waits its turn in the scene's message queue at (0, −1, 0), and the reward
// reaches the save data. Returns the frame.
SpawnerFactory itemGetFrame(SceneAnimatorMaker makeFrame, Reward reward);

// Calls visit(saveData, item) for each entry of a scene's local players
// whose save data differs from the previous entry's (a player and its
// partner share one), in order, while visit returns true.
template <class Item, class Visit>
void forEachSaveData(std::span<Item> items, Visit visit) {
  decltype(items[0].saveData) previous = nullptr;
  for (auto& item : items) {
    if (item.saveData == previous) continue;
    previous = item.saveData;
    if (!visit(*item.saveData, item)) return;
  }
}

// Money goes to every slot; a slot is written when its last write is ten
// minutes ago or more.
template <class Item>
void storeMoney(std::span<Item> items, uint32_t amount) {
  forEachSaveData(items, [&](auto& d, auto&) {
    d.money += amount;
    if (d.elapsedtime() >= MONEY_SAVE_INTERVAL) d.save();
    return true;
  });
}

// An equipment goes to every slot; a slot is written for a unique one, or
// when it ranks highest among the slot's free items (ties included).
template <class Item, class E>
void storeEquipment(std::span<Item> items, const E& e, bool unique) {
  forEachSaveData(items, [&](auto& d, auto&) {
    d.freeItems.add(e);
    int32_t highest = 0;
    for (const auto& x : d.freeItems)
      if (x.rank() > highest) highest = x.rank();
    if (unique || e.rank() >= highest) d.save();
    return true;
  });
}

// An undefined equipment goes to every slot; a slot is written when the
// item, priced as a plain equipment, sells for at least what the player's
// item in the same slot does.
// equippedPrice(item, slot) is the sale price of what the entry's player
// holds in that slot.
template <class Item, class U, class EquippedPrice>
void storeUndefinedEquipment(std::span<Item> items, const U& u, uint32_t slot, int32_t plainPrice,
                             EquippedPrice equippedPrice) {
  forEachSaveData(items, [&](auto& d, auto& item) {
    const auto equipped = equippedPrice(item, slot);
    d.undefinedItems.push_back(u);
    if (plainPrice >= equipped) d.save();
    return true;
  });
}

// A flag item belongs to the first local player only.
template <class Item>
void storeFlagItem(std::span<Item> items, std::string_view name) {
  forEachSaveData(items, [&](auto& d, auto&) {
    d.flags.add(name);
    d.save();
    return false;
  });
}

// A flag a side quest or boss sets reaches every local player.
template <class Item>
void storeFlag(std::span<Item> items, std::string_view name) {
  forEachSaveData(items, [&](auto& d, auto&) {
    d.flags.add(name);
    d.save();
    return true;
  });
}

// The reward of each kind of item-get frame, over the entries of a scene's
// local players ({saveData, player} pointers).
template <class Entry>
void storeItem(std::span<Entry> items, uint32_t amount) {
  storeMoney(items, amount);
}
template <class Entry>
void storeItem(std::span<Entry> items, const Equipment& e) {
  storeEquipment(items, e, e.base != nullptr && e.base->unique != nullptr);
}
template <class Entry>
void storeItem(std::span<Entry> items, const UndefinedEquipment& u) {
  // Priced as the plain item it hides, not at the lower price of a hidden one.
  storeUndefinedEquipment(
      items, u, u.item.slotindex(), u.item.saleprice(),
      [](Entry& entry, uint32_t slot) { return entry.player->equipment[slot].saleprice(); });
}
template <class Entry>
void storeItem(std::span<Entry> items, std::string_view flagItem) {
  storeFlagItem(items, flagItem);
}

}  // namespace qel
