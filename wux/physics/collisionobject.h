// wux.physics.collisionobject: a ghost object, detected and reported like any
// other but never pushing or pushed (pick zones, talk triggers, contact
// testers). Like RigidBody it keeps the container whose address is its user
// pointer, so it never moves in memory; it shares its Shape and owns only its
// object handle, leaving its World first when destroyed inside one.
#pragma once

#include <cstdint>
#include <memory>

#include "wux/math/vector.h"
#include "wux/physics/bullet.h"
#include "wux/physics/dispatcher.h"
#include "wux/physics/world.h"

namespace wux::physics {

class Shape;

class CollisionObject : public WorldMember {
 public:
  // The object starts at the origin whatever position says: users place it
  // with setPosition before every test.
  CollisionObject(std::shared_ptr<Shape> shape, CollisionObjectContainer container,
                  const math::Vector3& position);
  virtual ~CollisionObject();
  CollisionObject(const CollisionObject&) = delete;
  CollisionObject& operator=(const CollisionObject&) = delete;

  virtual btCollisionObject* bulletInstance() const { return handle_; }
  virtual void setPosition(const math::Vector3& p);
  virtual void enter(World& world, uint16_t group, uint16_t mask);
  // Does nothing when the object is in no world.
  virtual void leave();

  void getPosition(math::Vector3& out) const;
  const std::shared_ptr<Shape>& shape() const { return shape_; }
  const CollisionObjectContainer& container() const { return container_; }

 private:
  CollisionObjectContainer container_;
  std::shared_ptr<Shape> shape_;
  btCollisionObject* handle_ = nullptr;
};

}  // namespace wux::physics
