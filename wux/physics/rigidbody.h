// wux.physics.rigidbody: a dynamic (mass > 0) or static (mass 0) body.
// The body keeps a copy of its CollisionObjectContainer, whose address is the
// user pointer every contact report carries, so a RigidBody never moves in
// memory (not copyable, not movable). It shares its Shape and MotionState and
// owns only its body handle, which it releases itself: after leaving its
// World when it is destroyed while still inside, or after the World let go of
// it. Entering a second World without leaving the first throws.
#pragma once

#include <cstdint>
#include <memory>

#include "wux/math/vector.h"
#include "wux/physics/bullet.h"
#include "wux/physics/dispatcher.h"
#include "wux/physics/world.h"

namespace wux::physics {

class MotionState;
class Shape;

class RigidBody : public WorldMember {
 public:
  // Without a motion state the body starts at position, never sleeps and
  // never rotates; with one, the motion state places it and Bullet's
  // defaults stay.
  RigidBody(float mass, std::shared_ptr<MotionState> motionState, std::shared_ptr<Shape> shape,
            CollisionObjectContainer container, const math::Vector3& position);
  virtual ~RigidBody();
  RigidBody(const RigidBody&) = delete;
  RigidBody& operator=(const RigidBody&) = delete;

  virtual btRigidBody* bulletInstance() const { return handle_; }
  virtual MotionState* motionState() const { return motionState_.get(); }
  // The centre of mass.
  virtual void getPosition(math::Vector3& out) const;
  // Moves the motion state (when there is one) and the body, identity rotation.
  virtual void setPosition(const math::Vector3& p);
  virtual void getVelocity(math::Vector3& out) const;
  // Also wakes the body.
  virtual void setVelocity(const math::Vector3& v);
  virtual void setCcdMotionThreshold(float threshold);
  virtual void setCcdSweptSphereRadius(float radius);
  virtual void enter(World& world, uint16_t group, uint16_t mask);
  // Does nothing when the body is in no world.
  virtual void leave();

  const std::shared_ptr<Shape>& shape() const { return shape_; }
  const CollisionObjectContainer& container() const { return container_; }

 private:
  CollisionObjectContainer container_;
  std::shared_ptr<MotionState> motionState_;
  std::shared_ptr<Shape> shape_;
  btRigidBody* handle_ = nullptr;
};

}  // namespace wux::physics
