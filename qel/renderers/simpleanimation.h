// qel.renderers simple animations: named time spans with transform callables
// for objects without a skeleton (icons, bullets, rings, signs, beams). The
// name and length fill an animator's timer table through the mesh component;
// the simple-animation meshes also run the transforms at every draw. Records
// are plain values copied into the factories that use them; the transforms
// are shared bound callables that allocate nothing when called.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <memory>

#include "qel/core/animator.h"
#include "wux/math/orientation.h"
#include "wux/math/vector.h"

namespace wux::video {
class Mesh;
struct Material;
}  // namespace wux::video

namespace qel {

// How a renderer struct's draw reaches the scene (see the mesh component).
enum class Queueing {
  keyed,     // Scene.draw by the struct's material, key from the height in the screen layer
  fixedKey,  // Scene.draw by the struct's material with the struct's priority whatever the queue
  blended    // the blended middle queue at the animator's position
};

struct SimpleAnimation {
  // What the transforms of one draw build; every draw starts it afresh.
  struct Transform {
    Vector3 translation{0.0f, 0.0f, 0.0f};  // the animator's position is added afterwards
    Orientation rotation;
    Vector3 scale{1.0f, 1.0f, 1.0f};
  };
  using TransformFunction = Delegate<void(Animator*, Transform*)>;

  std::string name;
  float length = std::numeric_limits<float>::quiet_NaN();  // seconds
  std::vector<TransformFunction> transforms;
};

// A simple animation of that name and length (stored as float) running the
// transforms in order.
SimpleAnimation animation(
    std::string_view name, double length,
    std::initializer_list<SimpleAnimation::TransformFunction> transforms = {});

// A uniform scale running linearly from `from` at time 0 to `to` at the
// animation's end.
SimpleAnimation::TransformFunction linearScale(float from, float to);
// Replaces the rotation by a roll of angle × progress about the view axis.
SimpleAnimation::TransformFunction linearRotation(float angle);
// Turns the rotation about a local axis by turns full turns over one run.
SimpleAnimation::TransformFunction linearRotation(float turns, Vector3 axis);

// One mesh moved, turned and scaled by the transforms of the animator's
// current simple animation (the animator's own scale is not used). The two
// types differ only in their queueing: keyed for an opaque mesh, blended by
// distance for a mesh with a blend mode.
struct SimpleAnimationMesh {
  wux::video::Material* material();
  // An animation index outside the list throws std::out_of_range naming it.
  void draw(Animator* a);
  std::vector<SimpleAnimation> animations;
  std::shared_ptr<wux::video::Mesh> mesh;
};
struct SimpleAnimationMeshAlpha : SimpleAnimationMesh {
  static constexpr Queueing QUEUEING = Queueing::blended;
};

}  // namespace qel
