// wux.video.light: the record of the one directional light of the world.
// A plain value handed to GraphicContext::light; it owns nothing and touches
// no OpenGL state itself.
#pragma once

#include "wux/math/vector.h"
#include "wux/video/color.h"

namespace wux::video {

struct Light {
  wux::math::Vector3 direction;  // the way the light shines, world space
  Color color = WHITE;           // alpha ignored
  float diffuse = 1.0f;          // scale of the colour for diffuse and specular
  float ambient = 0.25f;         // scale of the colour for ambient
};

// Shining down from 45° elevation, 60° around from +x: (−0.35355, −0.61237,
// −0.70711), white, diffuse 1, ambient 0.25.
Light defaultLight();

}  // namespace wux::video
