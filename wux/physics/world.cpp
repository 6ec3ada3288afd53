/*
 * Owns one Bullet dynamics world and the bookkeeping that lets bodies and ghost objects outlive it
 * or be destroyed during a step. enterWorld adds a handle and records its owner in members_ by
 * slot, and leaveWorld undoes both. A member destroyed while the world is busy is parked in
 * discarded_, keeping its shape and motion state alive. finish runs after every step and query: it
 * frees the parked handles and then rethrows any collision error. The destructor takes out every
 * tracked handle and clears each member's world pointer, so the members release their handles
 * themselves.
 */
#include "wux/physics/world.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "wux/physics/collisionobject.h"
#include "wux/physics/convexresult.h"
#include "wux/physics/rayresult.h"
#include "wux/physics/shape.h"

namespace wux::physics {

namespace {

[[noreturn]] void fail(const char* what, int code) {
  std::string message = std::string("wux.physics.world: ") + what + ": " + hesk_errorText(code);
  // A full world names its object limit in the message.
  if (code == HESK_ERROR_FULL) message += " (" + std::to_string(World::MAX_OBJECTS) + " objects)";
  // These codes mean the world was misused, so they become logic_error. Every other failure
  // becomes runtime_error.
  if (code == HESK_ERROR_BUSY || code == HESK_ERROR_NOT_CONVEX || code == HESK_ERROR_IN_WORLD ||
      code == HESK_ERROR_NOT_IN_WORLD)
    throw std::logic_error(message);
  throw std::runtime_error(message);
}

void check(const char* what, int code) {
  if (code != HESK_OK) fail(what, code);
}

// Bullet's default configuration makes its pools of 4096 contact manifolds
// and collision algorithms (3.6 MB, every page written) when it is created.
// One, made on first use and kept to the end of the process, serves every
// world (worlds live on the game thread only), so a scene change does not
// make them again. A world gives its manifolds and algorithms back to the
// pools when it is destroyed.
btCollisionConfiguration* sharedConfiguration() {
  // This function-local static is created on the first call and never released.
  static btCollisionConfiguration* const configuration = btDefaultCollisionConfiguration_create();
  return configuration;
}

}  // namespace

void WorldMember::enterWorld(World& world, btRigidBody* body, btCollisionObject* object,
                             uint16_t group, uint16_t mask, const char* who) {
  // A member already in a world throws before anything is added.
  if (world_) throw std::logic_error(std::string(who) + ": already in a world");
  if (body)
    world.addRigidBody(body, group, mask);
  else
    world.addCollisionObject(object, group, mask);
  // The member is tracked only after the add succeeded. An add that throws leaves it untracked,
  // with world_ still null.
  world.track(this, body, object);
  world_ = &world;
}

void WorldMember::leaveWorld(btRigidBody* body, btCollisionObject* object) {
  if (!world_) return;
  if (body)
    world_->removeRigidBody(body);
  else
    world_->removeCollisionObject(object);
  world_->untrack(this);
  world_ = nullptr;
}

bool WorldMember::leaveForGood(btRigidBody* body, btCollisionObject* object,
                               std::shared_ptr<Shape> shape,
                               std::shared_ptr<MotionState> motionState) {
  // While Bullet is busy, removing the handle is not possible.
  if (world_ && world_->busy()) {
    // Bullet is walking its contacts: no more reports for this member, and
    // the World frees the handle once the step is over.
    if (body) btRigidBody_setUserPointer(body, nullptr);
    if (object) btCollisionObject_setUserPointer(object, nullptr);
    // The shape and motion state move into the parked record, so they outlive the handle that
    // refers to them.
    world_->discard(this, body, object, std::move(shape), std::move(motionState));
    world_ = nullptr;
    return false;
  }
  // When the world is not busy, the member leaves normally and the caller releases the handle.
  leaveWorld(body, object);
  return true;
}

World::World() {
  configuration_ = sharedConfiguration();
  dispatcher_ = btCollisionDispatcher_create(configuration_);
  // The broadphase is bounded by the world box and sized for MAX_OBJECTS.
  broadphase_ = btAxisSweep3_create(WORLD_AABB_MIN.data(), WORLD_AABB_MAX.data(), MAX_OBJECTS);
  solver_ = btSequentialImpulseConstraintSolver_create();
  world_ = btDiscreteDynamicsWorld_create(dispatcher_, broadphase_, solver_, configuration_,
                                          convexCollision);
  // The shared configuration is not released on this path, because other worlds keep using it.
  if (!world_) {
    btConstraintSolver_release(solver_);
    btBroadphaseInterface_release(broadphase_);
    btCollisionDispatcher_release(dispatcher_);
    throw std::runtime_error("wux.physics.world: couldn't create the physics world");
  }
  btDynamicsWorld_setGravity(world_, G_VECTOR.data());
  // The built-in ray result ignores no body.
  rayResult_ = std::make_unique<RayResult>();
  // Reserving space lets the first 64 members enter without regrowing the vector.
  members_.reserve(64);
}

World::~World() {
  // Members outlive us: take their handles out and let them release them.
  for (std::size_t i = members_.size(); i-- > 0;) {
    // Each member's world_ becomes null, so its later leaveWorld does nothing and leaveForGood
    // returns true, which means the member releases its own handle.
    removeHandle(members_[i].body, members_[i].object);
    members_[i].owner->world_ = nullptr;
  }
  members_.clear();
  // Parked handles have no owner left, so they are removed and released here. Their shapes and
  // motion states go only when clear runs afterwards.
  for (Discarded& d : discarded_) {
    removeHandle(d.body, d.object);
    btRigidBody_releaseAlone(d.body);
    btCollisionObject_releaseAlone(d.object);
  }
  discarded_.clear();
  // The ray result, then the world, are released before the solver, broadphase and dispatcher that
  // the world uses.
  rayResult_.reset();
  btDynamicsWorld_release(world_);
  btConstraintSolver_release(solver_);
  btBroadphaseInterface_release(broadphase_);
  btCollisionDispatcher_release(dispatcher_);
}

void World::removeHandle(btRigidBody* body, btCollisionObject* object) {
  // Either pointer may be null, since a member is a body or an object.
  if (body) btDynamicsWorld_removeRigidBody(world_, body);
  if (object) btDynamicsWorld_removeCollisionObject(world_, object);
}

void World::addRigidBody(btRigidBody* body, uint16_t group, uint16_t mask) {
  check("addRigidBody", btDynamicsWorld_addRigidBody(world_, body, group, mask));
}

void World::removeRigidBody(btRigidBody* body) {
  check("removeRigidBody", btDynamicsWorld_removeRigidBody(world_, body));
}

void World::addCollisionObject(btCollisionObject* object, uint16_t group, uint16_t mask) {
  check("addCollisionObject", btDynamicsWorld_addCollisionObject(world_, object, group, mask));
}

void World::removeCollisionObject(btCollisionObject* object) {
  check("removeCollisionObject", btDynamicsWorld_removeCollisionObject(world_, object));
}

void World::update(float dt) {
  int substeps = btDynamicsWorld_stepSimulation(world_, dt);
  // A negative count carries the error code. For example, -3 fails with code 3.
  if (substeps < 0) fail("update", -substeps);
  finish();
}

void World::rayTest(const math::Vector3& from, const math::Vector3& to, RayResult& result) {
  check("rayTest",
        btDynamicsWorld_rayTest(world_, from.data(), to.data(), result.bulletInstance()));
  finish();
}

RayResult& World::rayTest(const math::Vector3& from, const math::Vector3& to, uint16_t mask) {
  // Group 0xFFFF matches any mask. The returned result is shared and is overwritten by the next
  // call of this overload.
  rayResult_->setFilter(0xFFFF, mask);
  rayTest(from, to, *rayResult_);
  return *rayResult_;
}

void World::convexSweepTest(const Shape& shape, const math::Vector3& from, const math::Vector3& to,
                            uint16_t group, uint16_t mask, ConvexResult& result) {
  check("convexSweepTest",
        btDynamicsWorld_convexSweepTest(world_, shape.bulletInstance(), from.data(), to.data(),
                                        group, mask, result.bulletInstance()));
  finish();
}

void World::contactTest(CollisionObject& object, uint16_t group, uint16_t mask,
                        ContactTestCallback& callback) {
  check("contactTest", btDynamicsWorld_contactTest(world_, object.bulletInstance(), group, mask,
                                                   callback.bulletInstance()));
  finish();
}

bool World::busy() const { return btDynamicsWorld_isBusy(world_) != 0; }

int World::objectCount() const { return btDynamicsWorld_getNumCollisionObjects(world_); }

void World::track(WorldMember* member, btRigidBody* body, btCollisionObject* object) {
  // The slot lets untrack find the member without a search.
  member->slot_ = members_.size();
  members_.push_back(Member{member, body, object});
}

void World::untrack(WorldMember* member) {
  std::size_t slot = member->slot_;
  // A stale slot, one that is out of range or held by another owner, is ignored. Example:
  // untracking A from [A, B, C] moves C into slot 0, resets C's slot, and leaves [C, B].
  if (slot >= members_.size() || members_[slot].owner != member) return;
  members_[slot] = members_.back();
  members_[slot].owner->slot_ = slot;
  members_.pop_back();
}

void World::discard(WorldMember* member, btRigidBody* body, btCollisionObject* object,
                    std::shared_ptr<Shape> shape, std::shared_ptr<MotionState> motionState) {
  // Untracking first means the destructor will not try to remove this handle a second time.
  untrack(member);
  discarded_.push_back(Discarded{body, object, std::move(shape), std::move(motionState)});
}

// After a step or query: free what was parked during it, then hand on an
// error a collision handler raised inside it.
void World::finish() {
  // While still busy, for instance during a query made from a collision handler, the parked
  // handles wait for the outer call's finish.
  if (busy()) return;
  while (!discarded_.empty()) {
    Discarded d = std::move(discarded_.back());
    discarded_.pop_back();
    removeHandle(d.body, d.object);
    btRigidBody_releaseAlone(d.body);
    btCollisionObject_releaseAlone(d.object);
  }
  // The error is rethrown only after the parked handles are freed, so the throw never skips
  // freeing them.
  rethrowCollisionError();
}

}  // namespace wux::physics
