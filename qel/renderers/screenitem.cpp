/*
 * Helpers for screen renderers: one fills an animator's animation timer table from (name, length)
 * pairs, the other turns a height into a saturated integer sort key.
 */
#include "qel/renderers/screenitem.h"

namespace qel {

void fillTimerTable(Animator* a, const std::vector<NamedLength>& animations) {
  a->timer.lengths.resize(animations.size());
  for (size_t i = 0; i < animations.size(); ++i) {
    a->timer.lengths[i] = animations[i].length;
    // With duplicate names in the list, the last position wins.
    a->timer.indices.insert_or_assign(animations[i].name, int32_t(i));
  }
}

int32_t screenSortKey(float z) {
  // For example, z 0.5 gives 32767.5, truncated to 32767; values beyond the int range saturate.
  const double k = std::trunc(double(z) * 65535.0);
  if (std::isnan(k)) return 0;
  if (k >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (k <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return int32_t(k);
}

}  // namespace qel
