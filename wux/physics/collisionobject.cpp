/*
 * Wraps one ghost-object handle built over the shared shape. Its user pointer is the stored
 * container, position calls pass straight to the handle, and entering or leaving a World goes
 * through WorldMember's shared bookkeeping.
 */
#include "wux/physics/collisionobject.h"

#include <stdexcept>
#include <utility>

#include "wux/physics/shape.h"

namespace wux::physics {

CollisionObject::CollisionObject(std::shared_ptr<Shape> shape, CollisionObjectContainer container,
                                 const math::Vector3&)
    : container_(std::move(container)), shape_(std::move(shape)) {
  if (!shape_) throw std::invalid_argument("wux.physics.collisionobject: an object needs a shape");
  handle_ = btCollisionObject_create(shape_->bulletInstance());
  if (!handle_) throw std::runtime_error("wux.physics.collisionobject: couldn't create an object");
  // Every contact report about this object carries this address, which is why the object must
  // never move in memory.
  btCollisionObject_setUserPointer(handle_, &container_);
}

CollisionObject::~CollisionObject() {
  // leaveForGood returns false when a busy World has taken the handle to free after the step. In
  // that case the handle must not be released here as well.
  if (leaveForGood(nullptr, handle_, shape_, nullptr)) btCollisionObject_releaseAlone(handle_);
}

void CollisionObject::setPosition(const math::Vector3& p) {
  btCollisionObject_setPosition(handle_, p.data());
}

void CollisionObject::getPosition(math::Vector3& out) const {
  btCollisionObject_getPosition(handle_, out.data());
}

void CollisionObject::enter(World& world, uint16_t group, uint16_t mask) {
  enterWorld(world, nullptr, handle_, group, mask, "wux.physics.collisionobject");
}

void CollisionObject::leave() { leaveWorld(nullptr, handle_); }

}  // namespace wux::physics
