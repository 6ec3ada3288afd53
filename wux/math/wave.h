// Easing curves for effects: map a progress 0..1 to a weight.
// Pure functions of one float; they keep no state and never allocate.
// Used by effects to shape growth and fading over their lifetime.
#pragma once

namespace wux::math {

// 1 - x^2: starts at 1 and falls ever faster to 0 at x = 1.
float contract(float x);

// 1 - (1 - x)^2: rises fast from 0 and flattens at 1 for x = 1.
float expand(float x);

}  // namespace wux::math
