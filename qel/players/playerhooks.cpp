// The game's player hooks in one table: each module that builds a part of
// the fighter (motions, trails, events, the unique weapons' records, the
// voice, the companion) is named here once it exists.
#include "qel/players/chargers.h"
#include "qel/players/fighter.h"
#include "qel/players/playermotions.h"

namespace qel {

const PlayerHooks& playerHooks() {
  static const PlayerHooks HOOKS = [] {
    PlayerHooks h;
    h.charger = &addKrandoCharger;
    h.motions = [](PlayerBuild& b) { addPlayerMotions(b, Animator::SpawnerFactory()); };
    return h;
  }();
  return HOOKS;
}

}  // namespace qel
