// qel.renderers bullet laser: a flying shot drawn as a straight ribbon that
// trails behind it. One component gives the shot both its updater (which
// moves the ribbon's two ends) and its renderer (which queues the ribbon in
// the alpha pass); they share it and it lives while either holds it. The
// builder sets texture, width and length, moves the animator and switches
// it from "run" to "end". Nothing here allocates per frame.
#pragma once

#include <array>
#include <limits>
#include <memory>

#include "qel/renderers/meshcomponent.h"
#include "wux/video/polyline.h"
#include "wux/video/texture.h"

namespace qel {

struct BulletLaserComponent : std::enable_shared_from_this<BulletLaserComponent> {
  static constexpr float NOT_SET = std::numeric_limits<float>::quiet_NaN();

  std::unique_ptr<wux::video::Polyline> polyline;
  std::shared_ptr<wux::video::Texture> texture;
  float width = NOT_SET;
  float length = NOT_SET;
  // The ribbon's point list: back end, then front end.
  std::array<Vector3, 2> ends{Vector3(NOT_SET, NOT_SET, NOT_SET),
                              Vector3(NOT_SET, NOT_SET, NOT_SET)};
  Vector3 endStart{0.0f, 0.0f, 0.0f};
  bool visible = false;
  DrawCallable drawing;  // made once with the renderer, queued every shown frame

  Vector3& tail() { return ends[0]; }
  Vector3& head() { return ends[1]; }

  // Both bind this component, which must be held by a shared pointer.
  Animator::UpdaterFactory updater();
  RendererFactory renderer();

  Animator::Updater createUpdater(Animator* animator);
  int32_t update(int32_t state, Animator* animator, Animator::Context* context);
  Renderer createRenderer(Animator* animator);
  int32_t render(int32_t state, Animator* animator, Animator::Context* context);
  void draw();
};

}  // namespace qel
