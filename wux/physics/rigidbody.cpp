/*
 * Owns one rigid-body handle built over a shared shape and an optional shared motion state.
 * Position and velocity calls go straight to the handle. Entering and leaving a World, and
 * releasing the handle, go through WorldMember so that a body destroyed during a step is freed
 * only after it.
 */
#include "wux/physics/rigidbody.h"

#include <stdexcept>
#include <utility>

#include "wux/physics/motionstate.h"
#include "wux/physics/shape.h"

namespace wux::physics {

RigidBody::RigidBody(float mass, std::shared_ptr<MotionState> motionState,
                     std::shared_ptr<Shape> shape, CollisionObjectContainer container,
                     const math::Vector3& position)
    : container_(std::move(container)),
      motionState_(std::move(motionState)),
      shape_(std::move(shape)) {
  if (!shape_) throw std::invalid_argument("wux.physics.rigidbody: a body needs a shape");
  // A mass of 0 makes the body static. With no motion state, Bullet places the body at the given
  // position.
  handle_ = btRigidBody_create(motionState_ ? motionState_->bulletInstance() : nullptr,
                               shape_->bulletInstance(), position.data(), mass);
  if (!handle_) throw std::runtime_error("wux.physics.rigidbody: couldn't create a body");
  if (!motionState_) {
    // Sleeping thresholds of 0 keep the body always awake, and an angular factor of 0 keeps it
    // upright. The character controller depends on both.
    btRigidBody_setSleepingThresholds(handle_, 0.0f, 0.0f);
    btRigidBody_setAngularFactor(handle_, 0.0f);
  }
  btRigidBody_setUserPointer(handle_, &container_);
}

RigidBody::~RigidBody() {
  // A false result means the busy World now holds the handle, together with the shape and motion
  // state, and will free them after the step.
  if (leaveForGood(handle_, nullptr, shape_, motionState_)) btRigidBody_releaseAlone(handle_);
}

void RigidBody::getPosition(math::Vector3& out) const {
  btRigidBody_getCenterOfMassPosition(handle_, out.data());
}

void RigidBody::setPosition(const math::Vector3& p) {
  // The motion state is moved first, so its interpolated transform and the body agree on the new
  // place.
  if (motionState_) motionState_->position(p);
  btRigidBody_setCenterOfMassPosition(handle_, p.data());
}

void RigidBody::getVelocity(math::Vector3& out) const {
  btRigidBody_getLinearVelocity(handle_, out.data());
}

void RigidBody::setVelocity(const math::Vector3& v) {
  btRigidBody_setLinearVelocity(handle_, v.data());
}

void RigidBody::setCcdMotionThreshold(float threshold) {
  btRigidBody_setCcdMotionThreshold(handle_, threshold);
}

void RigidBody::setCcdSweptSphereRadius(float radius) {
  btRigidBody_setCcdSweptSphereRadius(handle_, radius);
}

void RigidBody::enter(World& world, uint16_t group, uint16_t mask) {
  enterWorld(world, handle_, nullptr, group, mask, "wux.physics.rigidbody");
}

void RigidBody::leave() { leaveWorld(handle_, nullptr); }

}  // namespace wux::physics
