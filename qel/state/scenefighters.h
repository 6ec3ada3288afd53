// qel.scenefighters: the fighters and players of an action scene. The
// scene's SceneFighters ("fighters") owns its ScenePlayers (the local
// fighters built from save data, the avatars of network players and the
// centre of the human-driven fighters) and its SceneEnemies, and answers
// the queries of the rest of the game: who is in the scene, which item an
// input drives, whose save data that is, who is in the party. Building a
// fighter is the fighter builder's (the players layer installs it in
// `builder`); this module only checks the item and keeps the records.
// Fighters and avatars belong to the scene; the records never free them.
// animators() and execute() allocate nothing once warm. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "qel/core/animator.h"
#include "qel/state/player.h"
#include "qel/state/sceneenemies.h"
#include "wux/base/curry.h"
#include "wux/math/vector.h"

namespace wux::system {
class Scene;
}

namespace qel {

struct ScenePlayers {
  struct Item {
    Animator* animator = nullptr;  // none until the first build
    std::shared_ptr<SaveData> saveData;
    std::shared_ptr<Player> player;
  };

  std::vector<Item> items;
  wux::system::Scene* scene = nullptr;
  std::vector<Animator*> remotePlayers;
  std::vector<Animator*> animatorCache;  // grows, never shrinks
  Vector3 center{0.0f, 0.0f, 0.0f};

  static std::shared_ptr<ScenePlayers> create(wux::system::Scene& scene);

  // Recomputes center: the mean position of the fighters of items with an
  // input binder, in the scene or not; (0, 0, 0) when there are none.
  void execute();
  // The items' fighters in the scene, then the remote avatars in the scene.
  // The span shares storage with the next call.
  std::span<Animator* const> animators();
  void addRemotePlayer(Animator* a);
  void removeRemotePlayer(Animator* a);
  // Copies each built fighter's life into its Player record.
  void syncLife();
  // The first item whose fighter is driven by input, or -1.
  int32_t indexOf(const Input* input) const;
  // The save data of the item input drives; null when it drives none.
  std::shared_ptr<SaveData> savedata(const Input* input) const;
  // Whether any item's Player has this roster name.
  bool contains(std::string_view name) const;
};

struct SceneFighters {
  // Builds item i's fighter anew (the fighter builder of the players layer).
  using Builder = wux::base::Delegate<Animator*(SceneFighters&, uint32_t i, Animator::Starter*)>;
  // Builds an enemy for these fighters.
  using EnemyFactory = wux::base::Delegate<Animator*(SceneFighters*)>;

  static constexpr uint16_t FIGHTER_GROUP = CollisionGroup::players;
  // What each frame spends at most (beyond one build) on building the
  // enemy placements before their tiles wake, while the scene drives its
  // enemies.
  static constexpr double PREPARE_SECONDS = 0.002;

  std::shared_ptr<ScenePlayers> players;
  std::shared_ptr<SceneEnemies> enemies;
  bool online = false;
  wux::base::Delegate<void()> reloadHook;
  wux::base::Delegate<void(Animator::RemoteState*)> stateSink;
  Builder builder;

  // The scene's "fighters", made on first use with the enemy limit; later
  // calls ignore the limit.
  static SceneFighters* of(wux::system::Scene& scene, uint32_t maxActive);
  void initialize(wux::system::Scene& scene, uint32_t maxActive);

  // Adds the main character (and the partner unless mainOnly) of save at
  // (start.x, start.y, 1) and builds each.
  void add(std::shared_ptr<SaveData> save, Vector2 start, bool mainOnly);
  // Builds item i anew through builder and returns the new fighter. An item
  // number outside items, no builder, or a first build without a starter
  // throws std::logic_error.
  Animator* reload(uint32_t i, Animator::Starter* starter);
  // Starts the per-frame work; returns this.
  SceneFighters* enter();
  int32_t execute(int32_t state);
  // Registers an enemy placement; its factory is called with this object.
  void add(float x, float y, EnemyFactory factory, bool boss);
};

}  // namespace qel
