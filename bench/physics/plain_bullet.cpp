// The baseline: the benchmark scene written directly against Bullet, with the
// same controller logic and the same per-substep contact report, so the
// difference to the wrapper version is what the layers cost.
#include "plain_bullet.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "scene.h"

namespace bench {

namespace {

// Closest-ray callback that skips one body. Returning 1.0 for its own capsule leaves the closest
// hit untouched, so a walker never finds itself as ground.
struct NotMe : btCollisionWorld::ClosestRayResultCallback {
  explicit NotMe(const btCollisionObject* me)
      : ClosestRayResultCallback(btVector3(0, 0, 0), btVector3(0, 0, 0)), me(me) {}
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    if (r.m_collisionObject == me) return 1.0f;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
  }
  const btCollisionObject* me;
};

// slopeAdjusted is set when step wrote the vertical velocity itself. normal is the ground normal
// found by the last ground call, or zero if none.
struct Walker {
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<NotMe> ray;
  btVector3 normal{0, 0, 0};
  unsigned short group = 1;
  bool slopeAdjusted = false;
};

constexpr float HALF_HEIGHT = 0.7f, RADIUS = 0.2f;

// Installed as the internal tick callback, so it runs once per substep. It counts each manifold
// with at least one contact whose two bodies both carry a user pointer.
void report(btDynamicsWorld* world, btScalar) {
  auto* contacts = static_cast<long*>(world->getWorldUserInfo());
  btDispatcher* dispatcher = world->getDispatcher();
  for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
    btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    int n = m->getNumContacts();
    if (n <= 0) continue;
    btVector3 sum(0, 0, 0);
    for (int k = 0; k < n; ++k)
      sum +=
          m->getContactPoint(k).getPositionWorldOnA() + m->getContactPoint(k).getPositionWorldOnB();
    // Each term adds both points of a contact, so the factor 0.5/n gives the mean midpoint. With n
    // = 2, the four positions are scaled by 0.25.
    sum *= static_cast<float>(0.5 / n);
    if (m->getBody0()->getUserPointer() && m->getBody1()->getUserPointer() && sum.z() > -1e9f)
      ++*contacts;
  }
}

}  // namespace

struct PlainScene::Impl {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btAxisSweep3 broadphase{btVector3(-50, -50, -50), btVector3(50, 50, 50), 1024};
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
  // 32-bit indices and three-component vertices.
  btTriangleMesh mesh{true, false};
  std::unique_ptr<btBvhTriangleMeshShape> terrainShape;
  std::unique_ptr<btRigidBody> terrain;
  btCapsuleShapeZ capsule{RADIUS, 0.5f};
  std::vector<Walker> walkers;
  int frame = 0;
  long contacts = 0;
  int tag = 0;

  Impl() {
    world.setGravity(btVector3(0, 0, -9.8f));
    // The contacts field is passed as world user info, which report casts back to long*.
    world.setInternalTickCallback(report, &contacts);
    auto points = terrainPoints();
    // Terrain points come in triples, and each triple is one triangle.
    for (std::size_t i = 0; i < points.size(); i += 3) {
      auto v = [&](std::size_t k) { return btVector3(points[k][0], points[k][1], points[k][2]); };
      mesh.addTriangle(v(i), v(i + 1), v(i + 2), false);
    }
    terrainShape = std::make_unique<btBvhTriangleMeshShape>(&mesh, true, true);
    terrain = std::make_unique<btRigidBody>(0.0f, nullptr, terrainShape.get());
    terrain->setUserPointer(&tag);
    world.addRigidBody(terrain.get(), 1, 0xFFFF);
    btVector3 inertia;
    capsule.calculateLocalInertia(1.0f, inertia);
    walkers.resize(WALKERS);
    for (int k = 0; k < WALKERS; ++k) {
      Walker& w = walkers[k];
      auto s = walkerStart(k);
      btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &capsule, inertia);
      info.m_startWorldTransform.setOrigin(btVector3(s[0], s[1], s[2]));
      w.body = std::make_unique<btRigidBody>(info);
      // Zero sleeping thresholds keep walkers from deactivating, and angular factor 0 keeps the
      // capsule from tipping.
      w.body->setSleepingThresholds(0, 0);
      w.body->setAngularFactor(0);
      w.body->setCcdMotionThreshold(RADIUS);
      w.body->setCcdSweptSphereRadius(RADIUS * 0.9f);
      w.body->setUserPointer(&tag);
      w.ray = std::make_unique<NotMe>(w.body.get());
      w.group = walkerGroup(k);
      world.addRigidBody(w.body.get(), w.group, static_cast<unsigned short>(~w.group));
    }
  }

  // The world is a member declared before walkers and terrain, so those are destroyed first.
  // Removing them here keeps the world from holding their pointers meanwhile.
  ~Impl() {
    for (Walker& w : walkers) world.removeRigidBody(w.body.get());
    world.removeRigidBody(terrain.get());
  }

  void ground(Walker& w) {
    btVector3 v = w.body->getLinearVelocity();
    // After a slope-adjusted step the vertical speed Bullet left is ignored, so a walker going
    // downhill is still snapped to ground.
    float vz = w.slopeAdjusted ? 0.0f : v.z();
    w.slopeAdjusted = false;
    w.normal.setZero();
    // Rising walkers skip the ground test and keep a zero normal.
    if (vz > 0.01f) return;
    btVector3 p = w.body->getCenterOfMassPosition();
    // The ray reaches 1.05 × (0.7 + 0.2) = 0.945 below the centre.
    btVector3 to(p.x(), p.y(), p.z() - (HALF_HEIGHT + RADIUS) * 1.05f);
    NotMe& ray = *w.ray;
    // The callback is reused each step. A stale hit fraction below 1 would hide any farther new
    // hit.
    ray.m_collisionObject = nullptr;
    ray.m_closestHitFraction = 1.0f;
    ray.m_rayFromWorld = p;
    ray.m_rayToWorld = to;
    ray.m_collisionFilterGroup = w.group;
    ray.m_collisionFilterMask = static_cast<unsigned short>(~w.group);
    world.rayTest(p, to, ray);
    if (!ray.hasHit()) return;
    btVector3 n = ray.m_hitNormalWorld;
    // Normals with z below cos 45° mark slopes too steep to stand on.
    if (n.z() < 0.7071067811865476) return;
    // The extra lift of the capsule's rounded bottom on a slope. With n.z = 0.8, (1.25 − 1) × 0.2
    // = 0.05.
    float k = (1.0f / n.z() - 1.0f) * RADIUS;
    if (ray.m_hitPointWorld.z() < p.z() - (HALF_HEIGHT + k) * 1.05f) return;
    w.normal = n;
    btVector3 q = ray.m_hitPointWorld;
    // Snaps the centre to the hit point plus HALF_HEIGHT + k, with identity rotation.
    w.body->setCenterOfMassTransform(
        btTransform(btQuaternion::getIdentity(), btVector3(q.x(), q.y(), q.z() + HALF_HEIGHT + k)));
  }

  void step() {
    for (int k = 0; k < WALKERS; ++k) {
      Walker& w = walkers[k];
      ground(w);
      btVector3 p = w.body->getCenterOfMassPosition();
      btVector3 v = w.body->getLinearVelocity();
      float vx, vy;
      walk(k, frame, vx, vy);
      v.setX(vx);
      v.setY(vy);
      w.body->setCenterOfMassTransform(btTransform(btQuaternion::getIdentity(), p));
      if (w.normal.z() >= 0.7071067811865476 && v.z() <= 0) {
        // Chooses vz so the velocity is perpendicular to the normal. With n = (0, 0.6, 0.8) and vy
        // = 1, vz = −0.75.
        v.setZ(-(w.normal.x() * v.x() + w.normal.y() * v.y()) / w.normal.z());
        w.slopeAdjusted = true;
      }
      w.body->setLinearVelocity(v);
      w.body->activate();
    }
    // At most 10 fixed substeps of 1/60 s, and report runs after each one.
    world.stepSimulation(DT, 10, 1.0f / 60.0f);
    ++frame;
  }
};

PlainScene::PlainScene() : impl_(std::make_unique<Impl>()) {}
PlainScene::~PlainScene() = default;
void PlainScene::step() { impl_->step(); }
long PlainScene::contacts() const { return impl_->contacts; }

}  // namespace bench
