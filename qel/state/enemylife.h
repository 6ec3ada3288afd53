// qel.enemylife: the base life of an enemy of a level, the one rule that the
// enemy builder scales by kind and that the drops turn into bonus points.
// Computed in 64 bits and saturated at the top of uint32, so every rank,
// however large, gives a defined value. Pure; allocates nothing.
#pragma once

#include <cstdint>

namespace qel {

// 32 << rank up to rank 4, then rank² × 81 (halved for ranks 5 and 6);
// saturated at the top of uint32.
uint32_t enemyLife(uint32_t rank);

}  // namespace qel
