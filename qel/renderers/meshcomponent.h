// qel.renderers mesh component: the renderer through which every drawable
// renderer struct is drawn. Made once per animator, it fills the animator's
// timer table from an animation list, builds the struct, and each frame only
// queues the struct's draw into the scene's render queues (keyed by the
// animator's height in the screen layer, with a fixed key, or blended by
// distance); the scene calls the draw after all tasks, once per camera.
// The renderer owns its struct (shared with the queued draw callable); the
// per-frame call allocates nothing beyond the queue's own growth.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "qel/core/animator.h"
#include "qel/renderers/simpleanimation.h"
#include "wux/system/scene.h"
#include "wux/video/armature.h"
#include "wux/video/material.h"
#include "wux/video/mesh.h"

namespace qel {

using Renderer = Animator::Renderer;
using RendererFactory = Animator::UpdaterFactory;
using DrawCallable = wux::system::DrawCallable;
using ArmatureAnimations = std::vector<std::shared_ptr<wux::video::Animation>>;

// The animation list a mesh component leaves the timer table alone with.
struct NoAnimations {};
inline constexpr NoAnimations NO_ANIMATIONS{};

// Sort key of a screen-layer item at height z: trunc(z × 65535), saturated
// to the int range; NaN gives 0.
int32_t screenSortKey(float z);

// Fills the timer table: the lengths table is resized to the list, entry i
// gets length i and its name index i (a name listed twice keeps the later
// index); names the list lacks stay as they were.
void fillTimerTable(Animator::Timer& timer, std::span<const SimpleAnimation> animations);
void fillTimerTable(Animator::Timer& timer, const ArmatureAnimations& animations);
inline void fillTimerTable(Animator::Timer&, NoAnimations) {}

// A struct type picks its queueing with `static constexpr Queueing QUEUEING`
// (keyed when absent) and, for the fixed key, `static constexpr int32_t priority`.
template <class S>
constexpr Queueing queueingOf() {
  if constexpr (requires { S::QUEUEING; })
    return S::QUEUEING;
  else
    return Queueing::keyed;
}

template <class S>
void drawMeshComponent(S* object, Animator* animator) {
  object->draw(animator);
}

// The per-frame call: queues the draw callable and returns 1.
template <class S>
int32_t updateMeshComponent(S* object, const DrawCallable& draw, int32_t, Animator* animator,
                            Animator::Context*) {
  wux::system::Scene& scene = *animator->scene;
  constexpr Queueing QUEUE = queueingOf<S>();
  if constexpr (QUEUE == Queueing::blended) {
    scene.alphaMeshes.add(draw, animator->position);
  } else if constexpr (QUEUE == Queueing::fixedKey) {
    scene.draw(object->material(), draw, S::priority);
  } else {
    const wux::video::Material* m = object->material();
    const int32_t key =
        m->queue == wux::video::QUEUE_SCREEN ? screenSortKey(animator->position.z) : 0;
    scene.draw(m, draw, key);
  }
  return 1;
}

// The renderer of a ready-made struct: fills the timer table, binds the draw
// and the per-frame call.
template <class List, class S>
Renderer createMeshComponent(const List& animations, std::shared_ptr<S> object,
                             Animator* animator) {
  if (!object) throw std::invalid_argument("mesh component: no renderer struct");
  fillTimerTable(animator->timer, animations);
  DrawCallable draw = wux::base::curry(&drawMeshComponent<S>, object, animator);
  return wux::base::curry(&updateMeshComponent<S>, object, std::move(draw));
}

// A renderer factory over a struct factory and its leading arguments, all
// copied into the factory when it is made.
template <class List, class F, class... Args>
RendererFactory meshComponent(List animations, F factory, Args... arguments) {
  return [animations = std::move(animations), factory = std::move(factory),
          ... arguments = std::move(arguments)](Animator* a) mutable -> Renderer {
    fillTimerTable(a->timer, animations);
    auto object = factory(arguments..., a);
    return createMeshComponent(NO_ANIMATIONS, std::move(object), a);
  };
}

// A renderer factory over one ready-made struct, shared by every animator
// built from it.
template <class List, class S>
RendererFactory meshComponent(List animations, std::shared_ptr<S> object) {
  return [animations = std::move(animations), object = std::move(object)](Animator* a) {
    return createMeshComponent(animations, object, a);
  };
}

// One mesh drawn with the simple animations' transforms; blended by
// distance when the mesh's material has a blend mode when this is called.
RendererFactory loadMesh(std::shared_ptr<wux::video::Mesh> mesh,
                         std::vector<SimpleAnimation> animations);

}  // namespace qel
