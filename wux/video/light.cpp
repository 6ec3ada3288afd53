/*
 * Builds the world's default light from an elevation and an azimuth.
 */
#include "wux/video/light.h"

#include <cmath>
#include <numbers>

namespace wux::video {

Light defaultLight() {
  const double elevation = std::numbers::pi / 4;  // 45°
  const double azimuth = std::numbers::pi / 3;    // 60°
  Light l;
  // Negated, so the vector points from the light down into the scene.
  l.direction = wux::math::Vector3(float(-std::cos(elevation) * std::cos(azimuth)),
                                   float(-std::cos(elevation) * std::sin(azimuth)),
                                   float(-std::sin(elevation)));
  return l;
}

}  // namespace wux::video
