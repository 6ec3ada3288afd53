// qel.enemies timelines of plosso, pembrik_z and nollo, which fire the ice
// attacks, the beams and the charge glow; addBossTimeline dispatches to
// them by kind. Each appends its rows to the enemy's event list in table
// order; the spawners are bound once per enemy, one pool per row unless a
// row shares its spawner.
#pragma once

#include <cstdint>

#include "qel/enemies/timelines.h"

namespace qel {

// Frames of nollo's "attack0" at which it swings and lunges.
inline constexpr int32_t NOLLO_SWING_FRAMES[3] = {44, 64, 91};

void addPlossoTimeline(Timeline& t);
void addPembrikZTimeline(Timeline& t);
void addNolloTimeline(Timeline& t);

}  // namespace qel
