/*
 * Derives enemy base life from rank; for example, rank 4 gives 512, rank 5 gives 2025 / 2 = 1012.
 */
#include "qel/state/enemylife.h"

#include <algorithm>
#include <limits>

namespace qel {

uint32_t enemyLife(uint32_t rank) {
  if (rank <= 4) return 32u << rank;
  uint64_t v = uint64_t(rank) * rank * 81;
  if (rank <= 6) v >>= 1;
  return uint32_t(std::min<uint64_t>(v, std::numeric_limits<uint32_t>::max()));
}

}  // namespace qel
