// qel.party: what becomes of a local fighter of the scene's party when it
// is hit or knocked out. The knock-out of the first player's main character
// sends the party back to the camp after the lose music has played for a
// while; any other knocked-out fighter comes back through a resurrection
// timer. The automatic potion heals a human-driven fighter from its save
// data's second potion kind right after a hit; the count it spends lives in
// the save data, so the next save keeps it. Nothing here allocates per hit.
#pragma once

#include <cstdint>
#include <memory>

#include "qel/core/animator.h"
#include "qel/state/player.h"
#include "qel/state/scenefighters.h"

namespace qel {

// Seconds of lose music before the scene fades out.
inline constexpr double LOSE_QUIT_SECONDS = 5.0;

// The knock-out callback of item i of the scene's fighters.
void onKnockedOut(SceneFighters* fighters, uint32_t i, Animator* fighter);

// The automatic potion, chained behind a human-driven fighter's collision
// handler: while potions of the second kind remain and the fighter is at
// half life or lower, or a whole potion fits below its maximum, drinks one;
// one potion effect shows however many were drunk. A hit that knocked the
// fighter out drinks nothing.
void autoPotion(SaveData* save, Animator::Spawner spawner, Animator* fighter,
                Animator::CollisionContext context);

}  // namespace qel
