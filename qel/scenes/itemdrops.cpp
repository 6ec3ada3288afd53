/*
 * Builds the drops that enemies leave and the rewards they give. createDrop turns a coin or chest
 * look into an entity that jumps, lands and waits; when it is picked it plays the pick effects and
 * then runs its content. That content comes from typedItemGetFrame, which pairs a "got" label with
 * a reward storing the item in the scene's local players. dropIconMaker chooses the look for each
 * dropped kind. A flag drop becomes a chest for a flag named in FLAG_NAMES, or otherwise a
 * boss-level random drop that sets the flag right away.
 */
#include "qel/scenes/itemdrops.h"

#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/core/events.h"
#include "qel/core/scenekeys.h"
#include "qel/core/transitions.h"
#include "qel/players/effects.h"
#include "qel/renderers/droplist.h"
#include "qel/renderers/meshes.h"
#include "qel/renderers/shadow.h"
#include "qel/scenes/listbox.h"
#include "qel/updaters/sceneobjects.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"

namespace qel {

const std::map<std::string_view, std::string_view> FLAG_NAMES = {
    {"iron_ore", "鉄鉱石"}, {"kovrel", "備長炭"},         {"garvel", "銀"},
    {"pembrik_z", "黄金"},  {"rare_metal", "レアメタル"}, {"pelmu", "幻の大ウナギ"},
};

std::string_view flagDisplayName(std::string_view key) {
  auto it = FLAG_NAMES.find(key);
  // A key without a display name is shown as the key itself.
  return it != FLAG_NAMES.end() ? it->second : key;
}

namespace {

std::string framed(std::string_view content) {
  return "(" + std::string(content) + ")を手に入れた!";
}

Animator* itemGetLabel(wux::system::Scene& scene, std::string text) {
  return createLabel(scene, {std::move(text)}, {terminator(SpawnerFactory())});
}

// The local players of the scene, or none in a scene without fighters.
std::span<ScenePlayers::Item> localPlayers(wux::system::Scene* scene) {
  // A scene without fighters, or one whose fighters have no players, yields an empty span, so the
  // reward stores nothing.
  SceneFighters* f = wux::system::SceneUnique<SceneFighters, scenekey::FIGHTERS>::find(*scene);
  if (f == nullptr || !f->players) return {};
  return std::span<ScenePlayers::Item>(f->players->items);
}

// Stored lets a flag key be captured as an owned string while T stays string_view. Each call then
// makes a fresh view into the captured copy.
template <class T, class Stored = T>
SpawnerFactory typedItemGetFrame(Stored value) {
  SceneAnimatorMaker makeFrame = [value](wux::system::Scene* s) {
    return createItemGetFrame(*s, T(value));
  };
  Reward reward = [value](wux::system::Scene* s) { storeItem(localPlayers(s), T(value)); };
  return itemGetFrame(std::move(makeFrame), std::move(reward));
}

std::vector<SimpleAnimation> dropAnimations() {
  return {animation("jump", 1.0), animation("stand", 1.0), animation("out", 1.0)};
}

// The entity around a renderer: shadow, the jump → stand → out machine, the
// pick effect as "out" begins, and the content delivered as "out" ends.
Animator* createDrop(wux::system::Scene& scene, Animator::UpdaterFactory renderer,
                     SpawnerFactory content) {
  // The drop lands when its jump animation ends, and a pick during either the jump or the stand
  // moves it to "out".
  std::vector<TransitionSource> moves = {
      {{"jump"}, {0, "stand"}, animationEnds()},
      {{"jump", "stand"}, {0, "out"}, isPicked()},
  };
  std::vector<EventSource> picked = {
      {"out", 0.0, Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), pickEffect()},
  };
  // The get effect and the content run only once the "out" motion terminates.
  Animator::UpdaterFactory outro =
      pack(pickMotion(), terminator(pack(getEffect(), std::move(content))));
  std::vector<UpdaterSource> motions = {
      updaterSource({"jump"}, dropJumpMotion()),
      updaterSource({"stand"}, dropLandMotion()),
      updaterSource({"out"}, std::move(outro)),
  };
  Animator* a = Animator::create(scene, nullptr, "jump", std::move(renderer),
                                 shadow(DROP_SHADOW_RADIUS), transitions(std::move(moves)),
                                 events(std::move(picked)), updaters(std::move(motions)));
  // Linking into the scene's drop list registers the drop there.
  return dropItemList(scene).link(a);
}

Animator* createChest(wux::system::Scene& scene, SpawnerFactory content) {
  auto mesh = loadFirstMesh(CHEST_MESH, scene.gameLoop->graphicContext());
  return createDrop(scene, loadMesh(std::move(mesh), dropAnimations()), std::move(content));
}

}  // namespace

std::string itemGetText(uint32_t amount) { return framed(format("%s円", amount)); }
std::string itemGetText(const Equipment& e) { return framed(e.nameWithIcon()); }
std::string itemGetText(const UndefinedEquipment& u) { return framed(u.name()); }
std::string itemGetText(std::string_view flagKey) { return framed(flagDisplayName(flagKey)); }

Animator* createItemGetFrame(wux::system::Scene& scene, uint32_t amount) {
  return itemGetLabel(scene, itemGetText(amount));
}
Animator* createItemGetFrame(wux::system::Scene& scene, const Equipment& e) {
  return itemGetLabel(scene, itemGetText(e));
}
Animator* createItemGetFrame(wux::system::Scene& scene, const UndefinedEquipment& u) {
  return itemGetLabel(scene, itemGetText(u));
}
Animator* createItemGetFrame(wux::system::Scene& scene, std::string_view flagKey) {
  return itemGetLabel(scene, itemGetText(flagKey));
}

SpawnerFactory itemGetFrame(uint32_t amount) { return typedItemGetFrame<uint32_t>(amount); }
SpawnerFactory itemGetFrame(const Equipment& e) { return typedItemGetFrame<Equipment>(e); }
SpawnerFactory itemGetFrame(const UndefinedEquipment& u) {
  return typedItemGetFrame<UndefinedEquipment>(u);
}
SpawnerFactory itemGetFrame(std::string_view flagKey) {
  // The key is copied into an owned string so the spawner does not depend on the caller's buffer.
  return typedItemGetFrame<std::string_view, std::string>(std::string(flagKey));
}

Animator* createMoneyIcon(wux::system::Scene& scene, uint32_t amount) {
  // Money is a coin billboard, and all other items come in a chest.
  return createDrop(scene, loadStaticBillboard(COIN_MESH, dropAnimations()), itemGetFrame(amount));
}
Animator* createItemIcon(wux::system::Scene& scene, const Equipment& e) {
  return createChest(scene, itemGetFrame(e));
}
Animator* createItemIcon(wux::system::Scene& scene, const UndefinedEquipment& u) {
  return createChest(scene, itemGetFrame(u));
}
Animator* createItemIcon(wux::system::Scene& scene, std::string_view flagKey) {
  return createChest(scene, itemGetFrame(flagKey));
}

DropIconMaker dropIconMaker() {
  return [](wux::system::Scene* scene, const DroppedItem& item) -> Animator* {
    switch (item.kind) {
      case DroppedItem::Kind::equipment: return createItemIcon(*scene, item.equipment);
      case DroppedItem::Kind::undefinedEquipment:
        return createItemIcon(*scene, item.undefinedEquipment);
      // Money, and any kind not listed above, falls through to the coin icon.
      case DroppedItem::Kind::money: break;
    }
    return createMoneyIcon(*scene, item.amount);
  };
}

// This is the random drop, using this file's icons.
SpawnerFactory drop(int32_t level, bool boss) { return drop(level, boss, dropIconMaker()); }

SpawnerFactory drop(const Equipment& e) {
  return dropOnce([e](wux::system::Scene* s) { return createItemIcon(*s, e); });
}

SpawnerFactory dropMoney(uint32_t amount) {
  return dropOnce([amount](wux::system::Scene* s) { return createMoneyIcon(*s, amount); });
}

SpawnerFactory drop(std::string name, int32_t level, ScenePlayers* players) {
  // A flag in FLAG_NAMES drops a chest whose label names it. Any other flag, such as hg_unagi,
  // packs a boss drop at level with a spawner that stores the flag in every listed player as soon
  // as it runs and spawns nothing.
  if (FLAG_NAMES.count(name) != 0)
    return dropOnce(
        [name](wux::system::Scene* s) { return createItemIcon(*s, std::string_view(name)); });
  // Only the unnamed-flag case needs players; a null value raises here instead of failing later.
  if (players == nullptr) throw std::invalid_argument("drop: a flag drop without players");
  SpawnerFactory setFlag = pass(Spawner([name, players](Animator::Starter*) -> Animator* {
    storeFlag(std::span<ScenePlayers::Item>(players->items), name);
    return nullptr;
  }));
  return pack(drop(level, true), std::move(setFlag));
}

}  // namespace qel
