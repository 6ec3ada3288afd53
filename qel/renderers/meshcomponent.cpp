/*
 * Implements the screen sort key and the two timer-table fillers; both fillers run one shared loop
 * that reads a name and a length from each entry.
 */
#include "qel/renderers/meshcomponent.h"

#include <limits>

namespace qel {

int32_t screenSortKey(float z) {
  // z is scaled by 65535 and truncated toward zero: z = 0.5 gives 32767, z = −0.00001 gives 0; the
  // checks below keep large heights at the int limits.
  const double key = std::trunc(double(z) * 65535.0);
  // A plain conversion of NaN or an out-of-range value is undefined.
  if (std::isnan(key)) return 0;
  if (key >= double(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  if (key <= double(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  return int32_t(key);
}

namespace {

template <class Entries, class Name, class Length>
void fill(Animator::Timer& timer, const Entries& entries, Name name, Length length) {
  // The lengths table takes exactly the list's size, while indices only gains or overwrites names.
  timer.lengths.resize(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    timer.lengths[i] = double(length(entries[i]));
    timer.indices.insert_or_assign(std::string(name(entries[i])), int32_t(i));
  }
}

}  // namespace

void fillTimerTable(Animator::Timer& timer, std::span<const SimpleAnimation> animations) {
  fill(
      timer, animations, [](const SimpleAnimation& a) -> const std::string& { return a.name; },
      [](const SimpleAnimation& a) { return a.length; });
}

void fillTimerTable(Animator::Timer& timer, const ArmatureAnimations& animations) {
  // Checked before any filling, so a null entry throws and leaves the timer table untouched rather
  // than half filled.
  for (const auto& a : animations)
    if (!a) throw std::invalid_argument("mesh component: empty animation in the list");
  fill(
      timer, animations,
      [](const std::shared_ptr<wux::video::Animation>& a) -> const std::string& { return a->name; },
      [](const std::shared_ptr<wux::video::Animation>& a) { return a->time(); });
}

}  // namespace qel
