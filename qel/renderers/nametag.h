// qel.renderers name tags and culling. A name tag writes the handle name of
// a player of another machine in black one unit above that player (its
// parent) in the screen layer, and keeps its own height at the tag's screen
// height so tags sort by it. Culling wraps any renderer factory so the inner
// renderer runs only while its animator is inside the scene camera's view;
// a skipped frame queues nothing and keeps the inner renderer's state.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "qel/renderers/meshcomponent.h"
#include "wux/video/font.h"

namespace wux::system {
class Scene;
}

namespace qel {

struct RemotePlayerName {
  static std::shared_ptr<RemotePlayerName> opCall(std::string_view name, wux::system::Scene* scene);
  wux::video::Material* material();
  // Nothing without a parent; else the text centred over the parent and the
  // tag's own position set to (0, 0, screen y × 1024).
  void draw(Animator* a);

  std::unique_ptr<wux::video::Text> text;
  wux::video::Material emptyMaterial;  // the queue of a text that rendered nothing
};

// Renderer factory of a name tag: animation "stand" of 60 s, keyed queueing.
RendererFactory remotePlayerName(std::string name);

// Runs the inner renderer only while the scene's camera sees a sphere of
// radius r around the animator; otherwise returns the state unchanged.
RendererFactory cull(float r, RendererFactory inner);

}  // namespace qel
