// qel.updaters, enemy AI: writes an ordinary enemy's Input each frame
// (target the nearest player, cursor on it, attack up close, special at
// middle range) and moves nothing itself. One record per enemyAI call is
// shared by every animation the enemy builder binds it for, so the target
// and the special's coin carry over between animations. The enemy table
// names the instance ("onryou", "kovrel" or "nalve"); all behave alike.
// Nothing allocates per frame beyond what the players callable does.
#pragma once

#include <cstdint>
#include <string_view>

#include "qel/core/animator.h"
#include "qel/updaters/movement.h"
#include "wux/system/scene.h"

namespace qel {

struct EnemyAIState {
  PlayerList players;
  Animator* target = nullptr;
  int32_t coin = 0;        // 1 holds the special back
  float coinTimer = 0.0f;  // seconds the coin has been 1 while standing or running
  int32_t standIndex = 0;
  int32_t runIndex = 0;
  int32_t knockbackIndex = 0;
  bool onlyWhenOnScreen = true;

  // Names absent from the table give index 0; "walk" stands in for "run".
  Animator::Updater create(Animator* a, const std::shared_ptr<EnemyAIState>& self);
  Animator* getNearestPlayer(Animator* a);
  int32_t execute(int32_t state, Animator* a, Animator::Context* c);
};

Animator::UpdaterFactory makeEnemyAI(PlayerList players, bool onlyWhenOnScreen);

template <wux::system::UniqueName NAME>
Animator::UpdaterFactory enemyAI(PlayerList players, bool onlyWhenOnScreen) {
  constexpr std::string_view name(NAME.value);
  static_assert(name == "onryou" || name == "kovrel" || name == "nalve",
                "enemyAI: no such instance");
  return makeEnemyAI(std::move(players), onlyWhenOnScreen);
}

}  // namespace qel
