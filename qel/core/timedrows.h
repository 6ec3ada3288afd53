// qel.timedrows: the one rule that says whether a timed row fits its
// animation. A timed row is a row of the game's tables that waits on a frame
// of an animation (frames counted from 1, 30 a second): a timeline's event
// or strike window, a fighter's event or attack-chain link, a trail's
// window, an enemy's knock-out frame. The animation's clock wraps at its
// last frame, so a row that opens at frame f (an event, a chain link, which
// take effect once the clock reaches (f - 1)/30 s) needs more than f frames;
// a row that ends at frame f (a window, the knock-out motion) needs f frames
// at least. The build's check of the data folder (qel-timedrows) and the
// tests of the enemies' and the fighters' rows all ask this function.
#pragma once

#include <cstddef>
#include <string_view>

#include "wux/video/armature.h"

namespace qel {

// How a row waits on its frame: it opens there, or it ends there.
enum class TimedRowEnd { opens, closes };

struct TimedRowFit {
  bool found = false;  // the armature has the animation
  size_t frames = 0;   // the animation's frames (its poses); 0 when not found
  bool inside = false;
};

// Where a row at `frame` of the named animation stands in the armature.
TimedRowFit fitInAnimation(wux::video::Armature& armature, std::string_view animation, double frame,
                           TimedRowEnd end);

}  // namespace qel
