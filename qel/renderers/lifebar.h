// qel.renderers.Bar: the life bar of a fighter in the screen layer: the frame
// and the character's icon from "$LIB/player/lifebar/lifebar.wuxm", a green
// gauge as long as the life fraction and "value/maximum" in the scene's
// digits (yellow at full life). The bar reads the fighter's Capacity at every
// draw and never owns it; the frame part's material is the cached file's and
// shared by every bar, the icon gets a material of its own. Drawing rewrites
// four vertices and allocates nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qel/core/animator.h"
#include "qel/core/capacity.h"
#include "wux/video/genericdisplaylist.h"
#include "wux/video/material.h"
#include "wux/video/mesh.h"

namespace wux::video {
class GraphicContext;
}

namespace qel {

struct Digit;

struct Bar {
  static constexpr const char* PATH = "$LIB/player/lifebar/lifebar.wuxm";
  static constexpr float W = 0.56f;  // full gauge
  static constexpr float H = 0.06f;
  static constexpr float X = 0.22f;   // left edge of the gauge
  static constexpr float Y = -0.02f;  // top edge
  static constexpr float DIGIT_SIZE = 0.0625f;

  // Loads the parts "lifebar" and "icon" ("<path>: missing part <name>"
  // when one is missing) and the icon texture.
  Bar(Capacity* capacity, const std::string& iconPath, wux::video::GraphicContext& context);

  const wux::video::Material* material() const;
  void draw(Animator* a);
  // The gauge's right edge for the capacity now: X for an empty gauge and
  // for a maximum of 0.
  float gaugeRight() const;

  std::shared_ptr<wux::video::Mesh> frame;
  std::shared_ptr<wux::video::Mesh> icon;
  Capacity* capacity;
  std::shared_ptr<wux::video::Mesh> gauge;
  std::shared_ptr<std::vector<wux::video::Vertex<0>>> vertices;
  wux::video::Material iconMaterial;
  wux::video::Material gaugeMaterial;
  Digit* digit = nullptr;  // the scene's, fetched at the first draw
};

// The life bar's renderer factory: one animation "stand" of 1 second.
Animator::UpdaterFactory lifebar(Capacity* capacity, std::string iconPath);

}  // namespace qel
