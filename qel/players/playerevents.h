// qel.playerevents: the one table of timed events every player fighter
// carries: the sounds, smoke, shots, projectiles, impulses and unique
// specials each animation fires at its frames. Like the attack chains it
// covers every weapon class; rows of one unique weapon join only for it.
// Melee damage is not here: it rides on the weapon trails. The spawners
// come from the weapon hooks (an empty one leaves its rows out); the
// events component binds them once, when the fighter is made.
#pragma once

#include <array>

#include "qel/players/fighter.h"

namespace qel {

// The points around a "tirmo" fighter from which the fostrabellin lasers
// converge, (x, y) with z = 0.
inline constexpr std::array<Vector3, 8> FOSTRABELLIN_POSITIONS = {
    Vector3(0.0f, 0.0f, 0.0f),    Vector3(-2.03f, 2.17f, 0.0f), Vector3(3.18f, 1.6f, 0.0f),
    Vector3(-2.9f, -0.67f, 0.0f), Vector3(1.98f, 3.56f, 0.0f),  Vector3(-0.87f, -2.23f, 0.0f),
    Vector3(-1.49f, 3.88f, 0.0f), Vector3(2.35f, -1.38f, 0.0f)};

// Appends the fighter's event rows to b.events, in the order they fire
// within each animation.
void addPlayerEvents(PlayerBuild& b);

}  // namespace qel
