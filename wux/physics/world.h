// wux.physics.world: one Bullet dynamics world with the engine's gravity and
// broadphase box, stepped once per frame, and the ray, sweep and contact-test
// queries. Every contact reaches the game through convexCollision and the
// collision dispatcher, synchronously, inside the call.
// The World never owns the engine objects in it: a member destroyed inside
// leaves first (during a step, it is parked until the step ends); a World
// destroyed first takes every member out and the member keeps its handle.
// Every World shares one collision configuration (its pools of contact
// manifolds and algorithms), made with the first and kept to the process's
// end. Failures throw: a full broadphase, a removal during a step or query, a
// concave sweep; an exception from a collision handler is carried out of
// Bullet and rethrown when the step or query returns.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "wux/math/vector.h"
#include "wux/physics/bullet.h"

namespace wux::physics {

class CollisionObject;
class ContactTestCallback;
class ConvexResult;
class MotionState;
class RayResult;
class Shape;
class World;

// Something that can be inside a World (RigidBody, CollisionObject): one
// body or one object handle, entered and left through these helpers.
class WorldMember {
 public:
  World* world() const { return world_; }

 protected:
  WorldMember() = default;
  ~WorldMember() = default;
  // Throws std::logic_error (naming who) when already in a world.
  void enterWorld(World& world, btRigidBody* body, btCollisionObject* object, uint16_t group,
                  uint16_t mask, const char* who);
  // Does nothing when in no world.
  void leaveWorld(btRigidBody* body, btCollisionObject* object);
  // For destructors: leaves the world, or, inside a step, hands the handle
  // with what it uses to the World. True when the caller must still release
  // the handle itself.
  bool leaveForGood(btRigidBody* body, btCollisionObject* object, std::shared_ptr<Shape> shape,
                    std::shared_ptr<MotionState> motionState);
  World* world_ = nullptr;

 private:
  friend class World;
  std::size_t slot_ = 0;
};

class World {
 public:
  static constexpr math::Vector3 WORLD_AABB_MIN{-50.0f, -50.0f, -50.0f};
  static constexpr math::Vector3 WORLD_AABB_MAX{50.0f, 50.0f, 50.0f};
  static constexpr math::Vector3 G_VECTOR{0.0f, 0.0f, -9.8f};
  static constexpr int MAX_OBJECTS = 1024;

  World();
  virtual ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Raw handles; RigidBody::enter and CollisionObject::enter call these.
  virtual void addRigidBody(btRigidBody* body, uint16_t group, uint16_t mask);
  virtual void removeRigidBody(btRigidBody* body);
  virtual void addCollisionObject(btCollisionObject* object, uint16_t group, uint16_t mask);
  virtual void removeCollisionObject(btCollisionObject* object);

  // Substeps of 1/60 s, at most 10, each followed by the contact report.
  virtual void update(float dt);
  virtual void rayTest(const math::Vector3& from, const math::Vector3& to, RayResult& result);
  // Casts into one shared result (group 0xFFFF, the given mask): read it
  // before the next call.
  virtual RayResult& rayTest(const math::Vector3& from, const math::Vector3& to, uint16_t mask);
  // Reports to the result's container every object the shape touches on
  // its way: also those it overlaps where it starts, whichever way it moves.
  virtual void convexSweepTest(const Shape& shape, const math::Vector3& from,
                               const math::Vector3& to, uint16_t group, uint16_t mask,
                               ConvexResult& result);
  virtual void contactTest(CollisionObject& object, uint16_t group, uint16_t mask,
                           ContactTestCallback& callback);

  // True while a step or a query of this World is running.
  bool busy() const;
  int objectCount() const;
  btDynamicsWorld* bulletInstance() const { return world_; }

  // Membership, kept by enter and leave of the members.
  void track(WorldMember* member, btRigidBody* body, btCollisionObject* object);
  void untrack(WorldMember* member);
  // A member destroyed during a step: its handle stays in Bullet, with the
  // shape and motion state it uses, until the step or query is over.
  void discard(WorldMember* member, btRigidBody* body, btCollisionObject* object,
               std::shared_ptr<Shape> shape, std::shared_ptr<MotionState> motionState);

 private:
  struct Member {
    WorldMember* owner;
    btRigidBody* body;
    btCollisionObject* object;
  };
  struct Discarded {
    btRigidBody* body;
    btCollisionObject* object;
    std::shared_ptr<Shape> shape;
    std::shared_ptr<MotionState> motionState;
  };

  void finish();
  void removeHandle(btRigidBody* body, btCollisionObject* object);

  btCollisionConfiguration* configuration_ = nullptr;  // shared, never released
  btCollisionDispatcher* dispatcher_ = nullptr;
  btBroadphaseInterface* broadphase_ = nullptr;
  btConstraintSolver* solver_ = nullptr;
  btDynamicsWorld* world_ = nullptr;
  std::unique_ptr<RayResult> rayResult_;
  std::vector<Member> members_;
  std::vector<Discarded> discarded_;
};

}  // namespace wux::physics
