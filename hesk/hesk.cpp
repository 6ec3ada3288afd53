// The C interface of hesk.h over Bullet. Nothing thrown by Bullet or by the
// standard library may cross this boundary, and Bullet's assertions are
// compiled out in release builds, so every condition under which Bullet would
// corrupt memory (a full broadphase, a removal while it walks its contacts, a
// sweep with a concave shape, a second add of one object) is checked here.
#include "hesk/hesk.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int MAX_SUBSTEPS = 10;

btVector3 toBt(const float* v) { return btVector3(v[0], v[1], v[2]); }

void fromBt(const btVector3& v, float* out) {
  out[0] = v.x();
  out[1] = v.y();
  out[2] = v.z();
}

// Bullet keeps filters as int; ours are 16-bit and must not sign-extend, or a
// mask of 0xFFFF would gain bits above 16 that no group of ours has.
int filter(unsigned short bits) { return static_cast<int>(bits); }

// The only broadphase hesk makes: it knows how many objects it can hold, so a
// world can refuse the one that would overrun its handle table.
class HeskAxisSweep3 final : public btAxisSweep3 {
 public:
  HeskAxisSweep3(const btVector3& min, const btVector3& max, unsigned short capacity)
      : btAxisSweep3(min, max, capacity), capacity_(capacity) {}
  // getNumHandles counts the handles in use, so once all of the capacity is taken every further
  // add is refused.
  bool full() const { return getNumHandles() >= capacity_; }

 private:
  unsigned short capacity_;
};

class HeskWorld final : public btDiscreteDynamicsWorld {
 public:
  HeskWorld(btDispatcher* dispatcher, HeskAxisSweep3* broadphase, btConstraintSolver* solver,
            btCollisionConfiguration* configuration, HeskCollisionCallback callback)
      : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration),
        sweep(broadphase),
        report(callback) {}

  // The broadphase the base world also holds, kept with its derived type so that full() can be
  // reached without a cast.
  HeskAxisSweep3* sweep;
  // May be null; then steps and contact tests report nothing.
  HeskCollisionCallback report;
  int busy = 0;  // depth of steps and queries in progress
};

// Marks a world busy for the length of a scope.
class BusyScope {
 public:
  // Busy is a depth, not a flag: a query run from a report inside a step raises it to 2, and its
  // exit leaves the world still busy.
  explicit BusyScope(HeskWorld* world) : world_(world) { ++world_->busy; }
  ~BusyScope() { --world_->busy; }
  // A copy would decrement the depth a second time.
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  HeskWorld* world_;
};

// Valid only for worlds made by btDiscreteDynamicsWorld_create, the one place a HeskWorld is
// built.
HeskWorld* heskWorld(btDynamicsWorld* world) { return static_cast<HeskWorld*>(world); }
const HeskWorld* heskWorld(const btDynamicsWorld* world) {
  return static_cast<const HeskWorld*>(world);
}

// After every internal substep: each touching pair once, at the mean of its
// contact midpoints.
void reportContacts(btDynamicsWorld* dynamicsWorld, btScalar) {
  auto* world = heskWorld(dynamicsWorld);
  if (!world->report) return;
  btDispatcher* dispatcher = world->getDispatcher();
  // The count is read each turn: a report may run a query that adds and
  // drops a temporary manifold at the end of the list.
  for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
    btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
    // A pair whose bounding boxes overlap can have a manifold with no points; it is not touching
    // and is skipped.
    int n = manifold->getNumContacts();
    if (n <= 0) continue;
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (int k = 0; k < n; ++k) {
      const btManifoldPoint& p = manifold->getContactPoint(k);
      btVector3 s = p.getPositionWorldOnA() + p.getPositionWorldOnB();
      sum[0] += s.x();
      sum[1] += s.y();
      sum[2] += s.z();
    }
    // Each contact adds A + B, twice its midpoint. With contacts A=(0,0,0), B=(0,2,0) and
    // A=(2,0,0), B=(2,2,0), the sum is (4,4,0), the scale is 0.25 and the reported point is
    // (1,1,0).
    float scale = static_cast<float>(0.5 / n);
    float point[3] = {sum[0] * scale, sum[1] * scale, sum[2] * scale};
    // Either pointer is null for an object that never had one set, since the create functions
    // clear it.
    world->report(manifold->getBody0()->getUserPointer(), manifold->getBody1()->getUserPointer(),
                  point);
  }
}

// Objects may share one shape; the list of shapes already deleted keeps a shared shape from being
// deleted twice. Null shapes are skipped.
void deleteShapeOnce(btCollisionShape* shape, std::vector<btCollisionShape*>& deleted) {
  if (!shape || std::find(deleted.begin(), deleted.end(), shape) != deleted.end()) return;
  deleted.push_back(shape);
  delete shape;
}

}  // namespace

struct btClosestRayResultCallback final : btCollisionWorld::ClosestRayResultCallback {
  // The ray's ends are zero here; btDynamicsWorld_rayTest sets them before each test.
  explicit btClosestRayResultCallback(const btCollisionObject* skip)
      : ClosestRayResultCallback(btVector3(0, 0, 0), btVector3(0, 0, 0)), ignored(skip) {}

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result,
                           bool normalInWorldSpace) override {
    // Dropped without shortening the ray, so what lies behind is still found.
    if (ignored && result.m_collisionObject == ignored) return 1.0f;
    // The base class keeps the nearest hit and shortens the ray to it.
    return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
  }

  const btCollisionObject* ignored;
};

namespace {

// The objects a swept shape overlaps where its sweep starts. Bullet's cast
// passes over an object that the shape starts inside of and moves away from
// (a weapon swung from within an enemy's body), so a sweep looks for them
// with a contact test first. Only overlaps count, not near misses.
struct StartOverlaps final : btCollisionWorld::ContactResultCallback {
  // Overlaps past the sixteenth are not recorded, so such an object is reported only if the sweep
  // itself hits it along the path.
  static constexpr int CAPACITY = 16;

  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* wrap0, int, int,
                           const btCollisionObjectWrapper* wrap1, int, int) override {
    // A positive distance is a near miss inside the collision margin.
    if (cp.getDistance() > 0) return 0;
    const btCollisionObject* other = wrap0->getCollisionObject();
    // Either wrapper may hold the probe; the other object is the one overlapped.
    if (other == probe) other = wrap1->getCollisionObject();
    // Several contact points of one object record it only once, at its first point.
    if (has(other) || count == CAPACITY) return 0;
    objects[count] = other;
    // The midpoint of the two surfaces' points.
    points[count] = (cp.getPositionWorldOnA() + cp.getPositionWorldOnB()) * btScalar(0.5);
    ++count;
    return 0;
  }
  bool has(const btCollisionObject* object) const {
    return std::find(objects, objects + count, object) != objects + count;
  }

  // Set by btConvexResultCallback's constructor to its start object, so the overlapped object can
  // be told from the probe.
  const btCollisionObject* probe = nullptr;
  const btCollisionObject* objects[CAPACITY] = {};
  btVector3 points[CAPACITY];
  int count = 0;
};

}  // namespace

// One is made per caller and reused for every sweep; btDynamicsWorld_convexSweepTest resets its
// fields before each.
struct btConvexResultCallback final : btCollisionWorld::ConvexResultCallback {
  btConvexResultCallback(HeskCollisionCallback callback, void* userPointer)
      : report(callback), user(userPointer) {
    overlaps.probe = &start;
  }

  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool) override {
    // Reported already, as an overlap at the start.
    if (overlaps.has(result.m_hitCollisionObject)) return result.m_hitFraction;
    // Bullet hands the world hit point in m_hitPointLocal for sweeps.
    float point[3];
    fromBt(result.m_hitPointLocal, point);
    // The first argument is the user pointer given at create, not a body's pointer as in the
    // step's reports.
    if (report) report(user, result.m_hitCollisionObject->getUserPointer(), point);
    // The closest fraction stays 1: every hit along the path is reported.
    return result.m_hitFraction;
  }

  HeskCollisionCallback report;
  // From and to are written by each sweep and only read within it.
  btVector3 from{0, 0, 0};
  btVector3 to{0, 0, 0};
  void* user;
  // The swept shape where the sweep starts, and what it overlaps there.
  btCollisionObject start;
  StartOverlaps overlaps;
};

struct btContactTestCallback final : btCollisionWorld::ContactResultCallback {
  // One touching pair: the sum of A + B over its contact points and how many there were, averaged
  // when reported.
  struct Item {
    const btCollisionObject* objectA;
    const btCollisionObject* objectB;
    float sum[3];
    int count;
  };

  // Room for the pairs of a busy test from the start, so that a tester's
  // first touches do not grow the list inside a frame.
  static constexpr size_t ROOM = 16;

  explicit btContactTestCallback(HeskCollisionCallback callback) : report(callback) {
    items.reserve(ROOM);
  }

  // Bullet calls this once per contact point, so a pair with three points arrives three times and
  // is summed into one item.
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* wrap0, int, int,
                           const btCollisionObjectWrapper* wrap1, int, int) override {
    const btCollisionObject* a = wrap0->getCollisionObject();
    const btCollisionObject* b = wrap1->getCollisionObject();
    btVector3 s = cp.getPositionWorldOnA() + cp.getPositionWorldOnB();
    // A linear search, matching a pair in either order; the list holds only the pairs of one test.
    for (Item& item : items) {
      if ((item.objectA == a && item.objectB == b) || (item.objectA == b && item.objectB == a)) {
        item.sum[0] += s.x();
        item.sum[1] += s.y();
        item.sum[2] += s.z();
        ++item.count;
        return 0;
      }
    }
    // Bullet may hand the pair swapped; the tested object is always reported first.
    if (b == tested) std::swap(a, b);
    // A new pair starts with count 1 and the sum of its first point.
    items.push_back(Item{a, b, {s.x(), s.y(), s.z()}, 1});
    return 0;
  }

  HeskCollisionCallback report;
  // Set by each contact test, so that the tested object comes first in its reports.
  const btCollisionObject* tested = nullptr;
  std::vector<Item> items;  // kept between tests so its storage is reused
};

extern "C" {

// stepSimulation returns its errors negated; such a value must be negated back before it is looked
// up here, or it reads as unknown.
const char* hesk_errorText(int code) {
  switch (code) {
    case HESK_OK: return "no error";
    case HESK_ERROR_INVALID: return "invalid argument";
    case HESK_ERROR_FULL: return "the broadphase is full";
    case HESK_ERROR_BUSY: return "the world is inside a step or a query";
    case HESK_ERROR_NOT_CONVEX: return "the shape is not convex";
    case HESK_ERROR_IN_WORLD: return "the object is already in a world";
    case HESK_ERROR_NOT_IN_WORLD: return "the object is not in this world";
    default: return "unknown error";
  }
}

// Each create function hands ownership to the caller, who frees the object with the matching
// release function.
btCollisionConfiguration* btDefaultCollisionConfiguration_create(void) {
  return new btDefaultCollisionConfiguration();
}

// The dispatcher uses the configuration for its collision algorithms, so the configuration must
// outlive it.
btCollisionDispatcher* btCollisionDispatcher_create(btCollisionConfiguration* configuration) {
  if (!configuration) return nullptr;
  return new btCollisionDispatcher(configuration);
}

btBroadphaseInterface* btAxisSweep3_create(const float* worldMin, const float* worldMax,
                                           int maxHandles) {
  // Two edges per handle plus the sentinel must fit the 16-bit edge indices.
  if (!worldMin || !worldMax || maxHandles < 1 || maxHandles > 32766) return nullptr;
  btVector3 min = toBt(worldMin), max = toBt(worldMax);
  // The box must have positive size on every axis; a flat or inverted box gives null.
  if (!(min.x() < max.x() && min.y() < max.y() && min.z() < max.z())) return nullptr;
  return new HeskAxisSweep3(min, max, static_cast<unsigned short>(maxHandles));
}

btConstraintSolver* btSequentialImpulseConstraintSolver_create(void) {
  return new btSequentialImpulseConstraintSolver();
}

// The broadphase must come from btAxisSweep3_create, since it is used below as a HeskAxisSweep3.
btDynamicsWorld* btDiscreteDynamicsWorld_create(btCollisionDispatcher* dispatcher,
                                                btBroadphaseInterface* broadphase,
                                                btConstraintSolver* solver,
                                                btCollisionConfiguration* configuration,
                                                HeskCollisionCallback callback) {
  if (!dispatcher || !broadphase || !solver || !configuration) return nullptr;
  auto* world = new HeskWorld(dispatcher, static_cast<HeskAxisSweep3*>(broadphase), solver,
                              configuration, callback);
  // Bullet calls reportContacts after every internal substep; no user info is passed because the
  // world itself holds the report.
  world->setInternalTickCallback(reportContacts, nullptr);
  return world;
}

void btDynamicsWorld_setGravity(btDynamicsWorld* world, const float* g) {
  if (world && g) world->setGravity(toBt(g));
}

// Returns the substeps taken, 0 to MAX_SUBSTEPS, or a negated error code.
int btDynamicsWorld_stepSimulation(btDynamicsWorld* world, float dt) {
  if (!world) return -HESK_ERROR_INVALID;
  HeskWorld* w = heskWorld(world);
  // A report runs inside the step; a step asked for from there, or from inside a query, is
  // refused.
  if (w->busy) return -HESK_ERROR_BUSY;
  BusyScope busy(w);
  // Bullet answers with the substeps the time asked for, not those it took.
  return std::min(w->stepSimulation(dt, MAX_SUBSTEPS, 1.0f / 60.0f), MAX_SUBSTEPS);
}

namespace {

// Only checks; the caller adds the object when it returns HESK_OK. The checks run in this order:
// arguments, membership, room.
int addObject(btDynamicsWorld* world, btCollisionObject* object) {
  if (!world || !object) return HESK_ERROR_INVALID;
  // Any broadphase handle means the object already belongs to a world, this one or another.
  if (object->getBroadphaseHandle()) return HESK_ERROR_IN_WORLD;
  if (heskWorld(world)->sweep->full()) return HESK_ERROR_FULL;
  return HESK_OK;
}

// Only checks; the caller removes the object when it returns HESK_OK.
int removable(btDynamicsWorld* world, btCollisionObject* object) {
  if (!world || !object) return HESK_ERROR_INVALID;
  if (heskWorld(world)->busy) return HESK_ERROR_BUSY;
  // Bullet would free the handle in the wrong broadphase and drop whichever
  // member sits at the stranger's index.
  const btCollisionObjectArray& objects = world->getCollisionObjectArray();
  int index = object->getWorldArrayIndex();
  // The object must hold a handle and sit in this world's array at its own index; an object of
  // another world fails one of these tests.
  if (!object->getBroadphaseHandle() || index < 0 || index >= objects.size() ||
      objects[index] != object)
    return HESK_ERROR_NOT_IN_WORLD;
  return HESK_OK;
}

}  // namespace

int btDynamicsWorld_addRigidBody(btDynamicsWorld* world, btRigidBody* body, unsigned short group,
                                 unsigned short mask) {
  int error = addObject(world, body);
  if (error) return error;
  // Group and mask are widened without sign extension, so 0xFFFF stays 0xFFFF.
  world->addRigidBody(body, filter(group), filter(mask));
  return HESK_OK;
}

int btDynamicsWorld_removeRigidBody(btDynamicsWorld* world, btRigidBody* body) {
  int error = removable(world, body);
  if (error) return error;
  world->removeRigidBody(body);
  return HESK_OK;
}

int btDynamicsWorld_addCollisionObject(btDynamicsWorld* world, btCollisionObject* object,
                                       unsigned short group, unsigned short mask) {
  int error = addObject(world, object);
  if (error) return error;
  world->addCollisionObject(object, filter(group), filter(mask));
  return HESK_OK;
}

int btDynamicsWorld_removeCollisionObject(btDynamicsWorld* world, btCollisionObject* object) {
  int error = removable(world, object);
  if (error) return error;
  world->removeCollisionObject(object);
  return HESK_OK;
}

// True while a step or a query runs, for example when asked from inside a report.
int btDynamicsWorld_isBusy(const btDynamicsWorld* world) {
  return world && heskWorld(world)->busy > 0;
}

int btDynamicsWorld_getNumCollisionObjects(const btDynamicsWorld* world) {
  return world ? world->getNumCollisionObjects() : 0;
}

// Deletes every object in the world with its motion state and shape, then the world; the
// dispatcher, broadphase, solver and configuration stay the caller's to release afterwards.
void btDynamicsWorld_release(btDynamicsWorld* world) {
  if (!world) return;
  std::vector<btCollisionShape*> deleted;
  btCollisionObjectArray& objects = world->getCollisionObjectArray();
  // Each removal shrinks the array; taking the last object each time leaves the lower indices in
  // place.
  for (int i = objects.size() - 1; i >= 0; --i) {
    btCollisionObject* object = objects[i];
    // Read before the object is deleted; the shape is deleted only after its object is gone.
    btCollisionShape* shape = object->getCollisionShape();
    if (btRigidBody* body = btRigidBody::upcast(object)) {
      // Read before the body is deleted, which takes the pointer with it.
      btMotionState* motionState = body->getMotionState();
      world->removeRigidBody(body);
      delete body;
      delete motionState;
    } else {
      world->removeCollisionObject(object);
      delete object;
    }
    deleteShapeOnce(shape, deleted);
  }
  // Deletes it as the HeskWorld it was created as.
  delete heskWorld(world);
}

void btCollisionConfiguration_release(btCollisionConfiguration* configuration) {
  delete configuration;
}
void btCollisionDispatcher_release(btCollisionDispatcher* dispatcher) { delete dispatcher; }
// Release the world first; it keeps using its broadphase, dispatcher, solver and configuration.
void btBroadphaseInterface_release(btBroadphaseInterface* broadphase) { delete broadphase; }
void btConstraintSolver_release(btConstraintSolver* solver) { delete solver; }

btClosestRayResultCallback* btClosestRayResultCallback_create(void) {
  return new btClosestRayResultCallback(nullptr);
}

// A ray that skips one object, such as the caster's own body.
btClosestRayResultCallback* ClosestNotMe_create(const btCollisionObject* ignored) {
  return new btClosestRayResultCallback(ignored);
}

void btClosestRayResultCallback_setFilter(btClosestRayResultCallback* callback,
                                          unsigned short group, unsigned short mask) {
  if (!callback) return;
  // Set once here; btDynamicsWorld_rayTest resets only the hit fields and the ray's ends, so the
  // filter stays for every later test.
  callback->m_collisionFilterGroup = filter(group);
  callback->m_collisionFilterMask = filter(mask);
}

int btDynamicsWorld_rayTest(btDynamicsWorld* world, const float* from, const float* to,
                            btClosestRayResultCallback* callback) {
  if (!world || !from || !to || !callback) return HESK_ERROR_INVALID;
  // A reused callback must hold only this test's result: the hit, the nearest fraction, the point
  // and the normal are cleared before the test.
  callback->m_collisionObject = nullptr;
  callback->m_closestHitFraction = 1.0f;
  callback->m_rayFromWorld = toBt(from);
  callback->m_rayToWorld = toBt(to);
  callback->m_hitPointWorld.setZero();
  callback->m_hitNormalWorld.setZero();
  // A ray query counts as busy, so a remove asked for from within it is refused.
  BusyScope busy(heskWorld(world));
  world->rayTest(callback->m_rayFromWorld, callback->m_rayToWorld, *callback);
  return HESK_OK;
}

int btClosestRayResultCallback_hasHit(const btClosestRayResultCallback* callback) {
  // True only when the last test found something.
  return callback && callback->hasHit();
}

void btClosestRayResultCallback_getHitPoint(const btClosestRayResultCallback* callback,
                                            float* out) {
  if (callback && out) fromBt(callback->m_hitPointWorld, out);
}

void btClosestRayResultCallback_getHitNormal(const btClosestRayResultCallback* callback,
                                             float* out) {
  if (callback && out) fromBt(callback->m_hitNormalWorld, out);
}

void btClosestRayResultCallback_release(btClosestRayResultCallback* callback) { delete callback; }

btConvexResultCallback* btConvexResultCallback_create(HeskCollisionCallback callback, void* user) {
  return new btConvexResultCallback(callback, user);
}

int btDynamicsWorld_convexSweepTest(btDynamicsWorld* world, const btCollisionShape* shape,
                                    const float* from, const float* to, unsigned short group,
                                    unsigned short mask, btConvexResultCallback* callback) {
  if (!world || !shape || !from || !to || !callback) return HESK_ERROR_INVALID;
  // Concave shapes such as triangle meshes are refused; the cast at the sweep below needs a convex
  // shape.
  if (!shape->isConvex()) return HESK_ERROR_NOT_CONVEX;
  // The filter is set per sweep, and the nearest fraction starts at the far end.
  callback->m_closestHitFraction = 1.0f;
  callback->m_collisionFilterGroup = filter(group);
  callback->m_collisionFilterMask = filter(mask);
  callback->from = toBt(from);
  callback->to = toBt(to);
  // Both ends keep the identity rotation, so the shape moves without turning.
  btTransform start(btQuaternion::getIdentity(), callback->from);
  btTransform end(btQuaternion::getIdentity(), callback->to);
  BusyScope busy(heskWorld(world));
  // What the shape overlaps where it starts, each object once, before the
  // hits along the path; found first and reported after the test, so a
  // report never runs inside Bullet's walk of the broadphase.
  StartOverlaps& overlaps = callback->overlaps;
  // Clears the overlaps of the previous sweep.
  overlaps.count = 0;
  overlaps.m_collisionFilterGroup = callback->m_collisionFilterGroup;
  overlaps.m_collisionFilterMask = callback->m_collisionFilterMask;
  // The start object only reads the shape, so the const is dropped for Bullet's setter.
  callback->start.setCollisionShape(const_cast<btCollisionShape*>(shape));
  callback->start.setWorldTransform(start);
  world->contactTest(&callback->start, overlaps);
  // Cleared so the callback keeps no pointer to a shape the caller may release.
  callback->start.setCollisionShape(nullptr);
  float point[3];
  // Each start overlap is reported before any hit along the path.
  for (int i = 0; i < overlaps.count && callback->report; ++i) {
    fromBt(overlaps.points[i], point);
    callback->report(callback->user, overlaps.objects[i]->getUserPointer(), point);
  }
  // A zero allowed penetration: hits are found where the surfaces first touch.
  world->convexSweepTest(static_cast<const btConvexShape*>(shape), start, end, *callback, 0.0f);
  return HESK_OK;
}

void btConvexResultCallback_release(btConvexResultCallback* callback) { delete callback; }

btContactTestCallback* btContactTestCallback_create(HeskCollisionCallback callback) {
  return new btContactTestCallback(callback);
}

int btDynamicsWorld_contactTest(btDynamicsWorld* world, btCollisionObject* object,
                                unsigned short group, unsigned short mask,
                                btContactTestCallback* callback) {
  if (!world || !object || !callback) return HESK_ERROR_INVALID;
  callback->m_collisionFilterGroup = filter(group);
  callback->m_collisionFilterMask = filter(mask);
  // The list is cleared but keeps its storage from the last test.
  callback->items.clear();
  callback->tested = object;
  BusyScope busy(heskWorld(world));
  try {
    world->contactTest(object, *callback);
  } catch (...) {  // only the item list can fail to grow
    // A failed test reports nothing, not a part of its pairs.
    callback->items.clear();
    return HESK_ERROR_INVALID;
  }
  if (!callback->report) return HESK_OK;
  for (const btContactTestCallback::Item& item : callback->items) {
    // A pair of two points summing to (4,0,2) gets scale 0.25 and is reported at (1,0,0.5).
    float scale = static_cast<float>(0.5 / item.count);
    float point[3] = {item.sum[0] * scale, item.sum[1] * scale, item.sum[2] * scale};
    callback->report(item.objectA->getUserPointer(), item.objectB->getUserPointer(), point);
  }
  return HESK_OK;
}

void btContactTestCallback_release(btContactTestCallback* callback) { delete callback; }

btCollisionShape* btSphereShape_create(float radius) { return new btSphereShape(radius); }

// Only spheres are resized; any other shape is left as it is.
void btSphereShape_setRadius(btCollisionShape* shape, float radius) {
  if (!shape || shape->getShapeType() != SPHERE_SHAPE_PROXYTYPE) return;
  static_cast<btSphereShape*>(shape)->setUnscaledRadius(radius);
}

// A capsule upright along the Z axis.
btCollisionShape* btCapsuleShapeZ_create(float radius, float height) {
  return new btCapsuleShapeZ(radius, height);
}

btCollisionShape* btBoxShape_create(float x, float y, float z) {
  return new btBoxShape(btVector3(x, y, z));
}

btCollisionShape* btStaticPlaneShape_create(float nx, float ny, float nz, float constant) {
  return new btStaticPlaneShape(btVector3(nx, ny, nz), constant);
}

// 32-bit indices and three-component vertices.
btTriangleMesh* btTriangleMesh_create(void) { return new btTriangleMesh(true, false); }

void btTriangleMesh_addTriangle(btTriangleMesh* mesh, const float* a, const float* b,
                                const float* c) {
  if (!mesh || !a || !b || !c) return;
  // Duplicate vertices are kept, not merged.
  mesh->addTriangle(toBt(a), toBt(b), toBt(c), false);
}

int btTriangleMesh_getNumTriangles(const btTriangleMesh* mesh) {
  return mesh ? mesh->getNumTriangles() : 0;
}

void btTriangleMesh_release(btTriangleMesh* mesh) { delete mesh; }

btCollisionShape* btBvhTriangleMeshShape_create(btTriangleMesh* mesh) {
  // Bullet builds no tree over an empty mesh and then reads past its arrays.
  if (!mesh || mesh->getNumTriangles() == 0) return nullptr;
  // The shape refers to the mesh, so the mesh must outlive it; releasing the shape leaves the
  // mesh.
  return new btBvhTriangleMeshShape(mesh, true, true);
}

int btCollisionShape_isConvex(const btCollisionShape* shape) { return shape && shape->isConvex(); }

void btCollisionShape_release(btCollisionShape* shape) { delete shape; }

btMotionState* btDefaultMotionState_create(const float* position) {
  if (!position) return nullptr;
  btTransform start(btQuaternion::getIdentity(), toBt(position));
  return new btDefaultMotionState(start);
}

// Only the position changes; the rotation is kept.
void btMotionState_setPosition(btMotionState* motionState, const float* p) {
  if (!motionState || !p) return;
  btTransform transform;
  motionState->getWorldTransform(transform);
  transform.setOrigin(toBt(p));
  motionState->setWorldTransform(transform);
}

// Either output may be null; rotation is written as x, y, z, w.
void btMotionState_getTransform(const btMotionState* motionState, float* position,
                                float* rotation) {
  if (!motionState) return;
  btTransform transform;
  motionState->getWorldTransform(transform);
  if (position) fromBt(transform.getOrigin(), position);
  if (rotation) {
    btQuaternion q;
    transform.getBasis().getRotation(q);
    rotation[0] = q.x();
    rotation[1] = q.y();
    rotation[2] = q.z();
    rotation[3] = q.w();
  }
}

void btMotionState_release(btMotionState* motionState) { delete motionState; }

btRigidBody* btRigidBody_create(btMotionState* motionState, btCollisionShape* shape,
                                const float* start, float mass) {
  if (!shape) return nullptr;
  btVector3 inertia(0, 0, 0);
  // A mass of 0 makes a static body and keeps its inertia at zero.
  if (mass != 0.0f) shape->calculateLocalInertia(mass, inertia);
  btRigidBody::btRigidBodyConstructionInfo info(mass, motionState, shape, inertia);
  // The start position is used only when there is no motion state; a motion state gives its own
  // transform as the start.
  if (!motionState && start) info.m_startWorldTransform.setOrigin(toBt(start));
  btRigidBody* body = new btRigidBody(info);
  if (body) body->setUserPointer(nullptr);
  return body;
}

void btRigidBody_setUserPointer(btRigidBody* body, void* p) {
  if (body) body->setUserPointer(p);
}

void btRigidBody_setSleepingThresholds(btRigidBody* body, float linear, float angular) {
  if (body) body->setSleepingThresholds(linear, angular);
}

void btRigidBody_setAngularFactor(btRigidBody* body, float f) {
  if (body) body->setAngularFactor(f);
}

void btRigidBody_setCcdMotionThreshold(btRigidBody* body, float threshold) {
  if (body) body->setCcdMotionThreshold(threshold);
}

void btRigidBody_setCcdSweptSphereRadius(btRigidBody* body, float radius) {
  if (body) body->setCcdSweptSphereRadius(radius);
}

void btRigidBody_getCenterOfMassPosition(const btRigidBody* body, float* out) {
  if (body && out) fromBt(body->getCenterOfMassPosition(), out);
}

void btRigidBody_setCenterOfMassPosition(btRigidBody* body, const float* p) {
  if (!body || !p) return;
  body->setCenterOfMassTransform(btTransform(btQuaternion::getIdentity(), toBt(p)));
}

void btRigidBody_getLinearVelocity(const btRigidBody* body, float* out) {
  if (body && out) fromBt(body->getLinearVelocity(), out);
}

void btRigidBody_setLinearVelocity(btRigidBody* body, const float* v) {
  if (!body || !v) return;
  body->setLinearVelocity(toBt(v));
  // Wakes a sleeping body so that the new velocity takes effect.
  body->activate();
}

void btRigidBody_getAngularVelocity(const btRigidBody* body, float* out) {
  if (body && out) fromBt(body->getAngularVelocity(), out);
}

int btRigidBody_isActive(const btRigidBody* body) { return body && body->isActive(); }

btMotionState* btRigidBody_getMotionState(btRigidBody* body) {
  return body ? body->getMotionState() : nullptr;
}

btCollisionObject* btRigidBody_asCollisionObject(btRigidBody* body) { return body; }

// The body's motion state and shape go with it; releaseAlone keeps them, for a shape another
// object still uses. The body must be out of its world first.
void btRigidBody_release(btRigidBody* body) {
  if (!body) return;
  btMotionState* motionState = body->getMotionState();
  btCollisionShape* shape = body->getCollisionShape();
  delete body;
  delete motionState;
  delete shape;
}

void btRigidBody_releaseAlone(btRigidBody* body) { delete body; }

btCollisionObject* btCollisionObject_create(btCollisionShape* shape) {
  if (!shape) return nullptr;
  btCollisionObject* object = new btCollisionObject();
  if (!object) return nullptr;
  object->setCollisionShape(shape);
  object->setUserPointer(nullptr);
  // Found by queries and contact reports but never pushed apart from what it touches.
  object->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
  return object;
}

void btCollisionObject_setUserPointer(btCollisionObject* object, void* p) {
  if (object) object->setUserPointer(p);
}

void btCollisionObject_setPosition(btCollisionObject* object, const float* p) {
  if (object && p) object->getWorldTransform().setOrigin(toBt(p));
}

void btCollisionObject_getPosition(const btCollisionObject* object, float* out) {
  if (object && out) fromBt(object->getWorldTransform().getOrigin(), out);
}

// The shape goes with the object; releaseAlone keeps it for objects that share it.
void btCollisionObject_release(btCollisionObject* object) {
  if (!object) return;
  btCollisionShape* shape = object->getCollisionShape();
  delete object;
  delete shape;
}

void btCollisionObject_releaseAlone(btCollisionObject* object) { delete object; }

}  // extern "C"
