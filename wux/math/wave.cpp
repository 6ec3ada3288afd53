/*
 * Quadratic easing curves: contract falls from 1 to 0, expand rises from 0 to 1.
 */
#include "wux/math/wave.h"

namespace wux::math {

float contract(float x) { return 1.0f - x * x; }

float expand(float x) {
  float u = 1.0f - x;
  return 1.0f - u * u;
}

}  // namespace wux::math
