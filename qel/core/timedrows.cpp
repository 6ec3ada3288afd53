/*
 * Counts the named animation's poses on the armature and measures the row's frame against that
 * count.
 */
#include "qel/core/timedrows.h"

#include <stdexcept>

namespace qel {

TimedRowFit fitInAnimation(wux::video::Armature& armature, std::string_view animation, double frame,
                           TimedRowEnd end) {
  TimedRowFit fit;
  auto list = armature.animationList();
  try {
    fit.frames = list->items().at(list->indexOf(animation))->poses.size();
  } catch (const std::out_of_range&) {
    return fit;
  }
  fit.found = true;
  const double frames = double(fit.frames);
  // With 20 poses, an opening row at frame 20 misses and a closing row at frame 20 fits.
  fit.inside = end == TimedRowEnd::opens ? frame < frames : frame <= frames;
  return fit;
}

}  // namespace qel
