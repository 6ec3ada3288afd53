// qel.animators (item drops): what a reward looks like on the ground and on
// screen. A coin or a chest jumps out, lies until a player's pick zone
// touches it, flies to that player and then delivers its content through
// the item-get starter (the save data of the scene's local players) and a
// one-line item-get label in the scene's message queue. The content lives
// only in the starter bound into the entity. Also the display names of the
// flag items, and the drop starters of the enemies and the quests in their
// final form over these builders. Builders return animators of the scene,
// not entered; each drop is in the scene's drop list while it is entered.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "qel/core/animator.h"
#include "qel/starters/drops.h"
#include "qel/state/equipment.h"
#include "qel/state/scenefighters.h"

namespace wux::system {
class Scene;
}

namespace qel {

// Flag item key → display name.
extern const std::map<std::string_view, std::string_view> FLAG_NAMES;
// The display name of a flag item; a key the table lacks shows as itself.
std::string_view flagDisplayName(std::string_view key);

inline constexpr const char* COIN_MESH = "$LIB/action/coin.wuxm";
inline constexpr const char* CHEST_MESH = "$LIB/action/chest.wuxm";
inline constexpr float DROP_SHADOW_RADIUS = 0.2f;

// The line of an item-get label: "(" + content + ")を手に入れた!".
std::string itemGetText(uint32_t amount);
std::string itemGetText(const Equipment& e);
std::string itemGetText(const UndefinedEquipment& u);
std::string itemGetText(std::string_view flagKey);

// The item-get label: one line, ended when its animation has run its length.
Animator* createItemGetFrame(wux::system::Scene& scene, uint32_t amount);
Animator* createItemGetFrame(wux::system::Scene& scene, const Equipment& e);
Animator* createItemGetFrame(wux::system::Scene& scene, const UndefinedEquipment& u);
Animator* createItemGetFrame(wux::system::Scene& scene, std::string_view flagKey);

// The item-get starters: the label of the content in the message queue, and
// the content added to the save data of the scene's local players.
SpawnerFactory itemGetFrame(uint32_t amount);
SpawnerFactory itemGetFrame(const Equipment& e);
SpawnerFactory itemGetFrame(const UndefinedEquipment& u);
SpawnerFactory itemGetFrame(std::string_view flagKey);

// A coin carrying amount, and chests carrying an item, a decayed item or a
// flag item.
Animator* createMoneyIcon(wux::system::Scene& scene, uint32_t amount);
Animator* createItemIcon(wux::system::Scene& scene, const Equipment& e);
Animator* createItemIcon(wux::system::Scene& scene, const UndefinedEquipment& u);
Animator* createItemIcon(wux::system::Scene& scene, std::string_view flagKey);

// The icon maker of random drops: a coin for money, else a chest.
DropIconMaker dropIconMaker();

// A random drop by level (boss: the better table) at each spawn.
SpawnerFactory drop(int32_t level, bool boss);
// One pre-built chest or coin per owner, entered while free.
SpawnerFactory drop(const Equipment& e);
SpawnerFactory dropMoney(uint32_t amount);
// A flag drop: a flag item of FLAG_NAMES lies as its chest; any other name
// makes a boss drop and sets that flag in every local player's save.
SpawnerFactory drop(std::string name, int32_t level, ScenePlayers* players);

}  // namespace qel
