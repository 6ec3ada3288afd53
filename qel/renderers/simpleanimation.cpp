/*
 * Builds simple animation records and transform callables, and draws a mesh through them.
 * animation() stores the length as a float. The transforms are free functions curried with their
 * parameters, and they read the animator's progress through its current timer animation.
 * SimpleAnimationMesh::draw seeds a fresh Transform with the animator's orientation, runs the
 * current animation's transforms in order, adds the position and draws. loadMesh picks the struct
 * type once, from the mesh's blend mode.
 */
#include "qel/renderers/simpleanimation.h"

#include <numbers>
#include <stdexcept>
#include <string>

#include "qel/renderers/meshcomponent.h"
#include "wux/video/mesh.h"

namespace qel {

SimpleAnimation animation(std::string_view name, double length,
                          std::initializer_list<SimpleAnimation::TransformFunction> transforms) {
  return SimpleAnimation{std::string(name), float(length), std::vector(transforms)};
}

namespace {

// time / length of the current animation, straight from the timer table.
double progressOf(const Animator* a) {
  // A zero length gives infinity or NaN here, and that value passes straight into the transforms.
  return a->timer.position.time / a->timer.length(a->timer.position.index);
}

void scaleLinearly(float from, float to, Animator* a, SimpleAnimation::Transform* t) {
  const double r = progressOf(a);
  // Linear blend by progress: from 1 to 3 at progress 0.25 gives 1.5, applied equally on all three
  // axes.
  const float s = float((1.0 - r) * double(from) + r * double(to));
  t->scale = Vector3(s, s, s);
}

void rollLinearly(float angle, Animator* a, SimpleAnimation::Transform* t) {
  // This overwrites the rotation that draw seeded from the animator's orientation, rather than
  // composing with it.
  t->rotation = *wux::math::getBillboardOrientation(float(double(angle) * progressOf(a)));
}

void turnLinearly(float turns, Vector3 axis, Animator* a, SimpleAnimation::Transform* t) {
  const long double turn = 2.0L * std::numbers::pi_v<long double>;
  // turns × 2π × time / length, e.g. one turn at half the length gives an angle of π, applied on
  // top of the current rotation.
  t->rotation.rotate(axis, float(turns * turn * a->timer.position.time /
                                 a->timer.length(a->timer.position.index)));
}

}  // namespace

SimpleAnimation::TransformFunction linearScale(float from, float to) {
  return wux::base::curry(&scaleLinearly, from, to);
}

SimpleAnimation::TransformFunction linearRotation(float angle) {
  return wux::base::curry(&rollLinearly, angle);
}

SimpleAnimation::TransformFunction linearRotation(float turns, Vector3 axis) {
  return wux::base::curry(&turnLinearly, turns, axis);
}

}  // namespace qel

namespace qel {

wux::video::Material* SimpleAnimationMesh::material() { return mesh->material(); }

void SimpleAnimationMesh::draw(Animator* a) {
  const int32_t i = a->timer.position.index;
  // The animator's timer index must name one of this mesh's animations; anything else throws
  // before drawing.
  if (i < 0 || size_t(i) >= animations.size())
    throw std::out_of_range("simple animation mesh: animation index " + std::to_string(i) +
                            " outside its " + std::to_string(animations.size()) + " animations");
  SimpleAnimation::Transform tr;
  // Starting from the animator's orientation lets turning transforms compose with it.
  tr.rotation = a->orientation;
  for (const auto& transform : animations[size_t(i)].transforms) transform(a, &tr);
  // The translation is an offset built by the transforms; the position is added only after all of
  // them have run.
  tr.translation += a->position;
  mesh->draw(tr.translation, &tr.rotation, tr.scale);
}

namespace {

template <class S>
std::shared_ptr<S> createSimpleAnimationMesh(const std::vector<SimpleAnimation>& animations,
                                             const std::shared_ptr<wux::video::Mesh>& mesh,
                                             Animator*) {
  auto s = std::make_shared<S>();
  // Each animator's struct gets its own copy of the animation list.
  s->animations = animations;
  s->mesh = mesh;
  return s;
}

}  // namespace

RendererFactory loadMesh(std::shared_ptr<wux::video::Mesh> mesh,
                         std::vector<SimpleAnimation> animations) {
  // A null mesh is rejected when the factory is made, not at the first draw.
  if (!mesh) throw std::invalid_argument("loadMesh: no mesh");
  // Decided once: a later change of the blend mode keeps the queueing.
  if (mesh->material()->blendMode == wux::video::BLEND_OPAQUE)
    return meshComponent(animations, &createSimpleAnimationMesh<SimpleAnimationMesh>, animations,
                         std::move(mesh));
  return meshComponent(animations, &createSimpleAnimationMesh<SimpleAnimationMeshAlpha>, animations,
                       std::move(mesh));
}

}  // namespace qel
