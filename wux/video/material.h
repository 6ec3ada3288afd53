// wux.video.material: the plain record that says how a mesh is drawn (blend
// mode, texture, colour, lighting terms, billboard) and into which render
// queue of the scene it goes. Copied by value into renderers; the texture is
// shared, never owned alone. Applied to OpenGL only by GraphicContext.
#pragma once

#include <cstdint>
#include <memory>

#include "wux/video/color.h"

namespace wux::video {

class Texture;

// Blend function of a material: only passes with blending on apply it.
enum BlendModes : int32_t {
  BLEND_OPAQUE = 0,           // no blend function
  BLEND_ALPHA = 1,            // SRC_ALPHA, ONE_MINUS_SRC_ALPHA
  BLEND_ADDITIVE = 2,         // SRC_ALPHA, ONE
  BLEND_INVERSE_ADDITIVE = 3  // ONE_MINUS_DST_COLOR, ONE
};

// Render queues of a scene a material is drawn in.
enum MaterialQueue : int32_t {
  QUEUE_SCREEN = 0,  // HUD and overlays; opaque or blended by blendMode
  QUEUE_FRONT = 1,   // world camera, drawn in front of the world
  QUEUE_MIDDLE = 2   // the world; lit and unlit materials in separate lists
};

struct Material {
  BlendModes blendMode = BLEND_OPAQUE;
  std::shared_ptr<Texture> texture;  // bound while drawing; none disables texturing
  Color color = WHITE;               // vertex colour of the whole drawing
  float diffuse = 1.0f;              // lit only: ambient-and-diffuse reflectance
  float specular = 0.0f;             // lit only: specular reflectance
  int32_t shininess = 0;             // lit only: specular exponent
  bool lighting = false;             // lit (smooth shading) or unlit (flat)
  bool billboard = false;            // keep only the model's own rotation in eye space
  int32_t queue = QUEUE_MIDDLE;

  Material* getMe() { return this; }
  const Material* getMe() const { return this; }
};

}  // namespace wux::video
