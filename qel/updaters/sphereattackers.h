// qel.updaters, sphere attackers: attack components that sweep or test a
// sphere against the physics world so the collision rule resolves what it
// touches: a ring slash along a growing arc, a wind blade reaching forward,
// a projectile sweeping its own path, a one-shot contact at a point in
// front of its owner, and a shot whose speed, damage, push and hit handler
// grow with time. Damage comes from the owner (the parent) at every start.
// Shapes and testers are made when bound and reused; nothing allocates per
// frame. Component structs for toComponent (components.h), except
// ContactOffsetAttacker, which its builder fills and binds through create.
#pragma once

#include <cstdint>
#include <memory>

#include "qel/core/animator.h"
#include "qel/core/capacity.h"
#include "qel/updaters/attack.h"

namespace wux::physics {
class Shape;
}

namespace qel {

using SweepTester = Delegate<void(Vector3 from, Vector3 to)>;

// Sweeps the sphere along the ring arc covered since the previous frame,
// in segments of sweep/16, newest first, from the animator's right turning
// counter-clockwise for a positive sweep; no test in the first frame of the
// animation nor from duration on.
struct RingStriker {
  double radius = 0.0;
  double sweep = 0.0;  // radians, finite and not 0
  double duration = 0.0;
  double sphereRadius = 0.0;
  SweepTester tester;

  // A sweep of 0 or not finite is a build error: the arc would never end.
  Animator::Updater create(Animator* a, const std::shared_ptr<RingStriker>& self);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

// Sweeps from the animator reach forward, growing over growTime; stops
// testing growTime before its animation ends.
struct WindStriker {
  double growTime = 0.0;
  double reach = 0.0;
  double radius = 0.0;
  SweepTester tester;

  Animator::Updater create(Animator* a, const std::shared_ptr<WindStriker>& self);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

// Moves by the velocity and sweeps the step, neutral objects included.
struct MovingSphereAttacker {
  float radius = 1.0f;
  Fraction damage;
  SweepTester tester;

  Animator::Updater create(Animator* a, const std::shared_ptr<MovingSphereAttacker>& self);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

// One contact test per animation pass, at a local offset, in the first
// frame whose time reaches time; hits > 0 lets a victim be hit again that
// many times a second. Filled by its builder and held by a shared pointer.
struct ContactOffsetAttacker : std::enable_shared_from_this<ContactOffsetAttacker> {
  Vector3 offset;
  std::shared_ptr<wux::physics::Shape> shape;
  double time = 0.0;
  Fraction damage;
  uint32_t hits = 0;
  FractionOf damageRate;  // null: the damage alone
  Delegate<void(Vector3 offset)> tester;
  bool done = false;

  // No shape is a build error.
  Animator::Updater create(Animator* a);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

// velocity = front × acceleration × t; damage = the parent's × t²; push =
// acceleration × t; the slow handler before 1 s of animation, the fast one
// from then on. Without a parent (cleared at run time) the frame does
// nothing.
struct ForwardAccelerator {
  float acceleration = 1.0f;
  Animator::HandlerFactory slowHandlerFactory;
  Animator::HandlerFactory fastHandlerFactory;
  Animator::CollisionHandler handlers[2];

  // A null handler factory is a build error.
  Animator::Updater create(Animator* a, const std::shared_ptr<ForwardAccelerator>& self);
  int32_t update(int32_t state, Animator* a, Animator::Context* c);
};

}  // namespace qel
