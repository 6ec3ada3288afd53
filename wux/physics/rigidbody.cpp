#include "wux/physics/rigidbody.h"

#include <stdexcept>
#include <utility>

#include "wux/physics/motionstate.h"
#include "wux/physics/shape.h"

namespace wux::physics {

RigidBody::RigidBody(float mass, std::shared_ptr<MotionState> motionState, std::shared_ptr<Shape> shape,
                     CollisionObjectContainer container, const math::Vector3& position)
    : container_(std::move(container)), motionState_(std::move(motionState)), shape_(std::move(shape)) {
  if (!shape_) throw std::invalid_argument("wux.physics.rigidbody: a body needs a shape");
  handle_ = btRigidBody_create(motionState_ ? motionState_->bulletInstance() : nullptr, shape_->bulletInstance(),
                               position.data(), mass);
  if (!handle_) throw std::runtime_error("wux.physics.rigidbody: couldn't create a body");
  if (!motionState_) {
    btRigidBody_setSleepingThresholds(handle_, 0.0f, 0.0f);
    btRigidBody_setAngularFactor(handle_, 0.0f);
  }
  btRigidBody_setUserPointer(handle_, &container_);
}

RigidBody::~RigidBody() {
  if (world_) {
    if (world_->busy()) {
      // Bullet is walking its contacts: no more reports for us, and the
      // World frees the body once the step is over.
      btRigidBody_setUserPointer(handle_, nullptr);
      world_->discard(this, handle_, nullptr, shape_, motionState_);
      return;
    }
    world_->removeRigidBody(handle_);
    world_->untrack(this);
  }
  btRigidBody_releaseAlone(handle_);
}

void RigidBody::getPosition(math::Vector3& out) const { btRigidBody_getCenterOfMassPosition(handle_, out.data()); }

void RigidBody::setPosition(const math::Vector3& p) {
  if (motionState_) motionState_->position(p);
  btRigidBody_setCenterOfMassPosition(handle_, p.data());
}

void RigidBody::getVelocity(math::Vector3& out) const { btRigidBody_getLinearVelocity(handle_, out.data()); }

void RigidBody::setVelocity(const math::Vector3& v) { btRigidBody_setLinearVelocity(handle_, v.data()); }

void RigidBody::setCcdMotionThreshold(float threshold) { btRigidBody_setCcdMotionThreshold(handle_, threshold); }

void RigidBody::setCcdSweptSphereRadius(float radius) { btRigidBody_setCcdSweptSphereRadius(handle_, radius); }

void RigidBody::enter(World& world, uint16_t group, uint16_t mask) {
  if (world_) throw std::logic_error("wux.physics.rigidbody: the body is already in a world");
  world.addRigidBody(handle_, group, mask);
  world.track(this, handle_, nullptr);
  world_ = &world;
}

void RigidBody::leave() {
  if (!world_) return;
  world_->removeRigidBody(handle_);
  world_->untrack(this);
  world_ = nullptr;
}

}  // namespace wux::physics
