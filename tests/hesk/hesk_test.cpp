// hesk against the real Bullet library, headless: the contact report of the
// step, the merged contact test, sweeps, rays, filters and the checks that
// keep Bullet from corrupting memory.
#include "hesk/hesk.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace {

using Vec = std::array<float, 3>;

// One report's arguments: the two user pointers and a copy of the point.
struct Report {
  void* a;
  void* b;
  Vec point;
};

// The callback has no context argument: the running test's recorder is global.
std::vector<Report>* reports = nullptr;
// Lets a test act inside a report, such as calling back into the world. It is reset in TearDown so
// that no later test runs a lambda that captured a finished test's locals.
std::function<void(const Report&)> onReport;

// The one callback for step reports, contact tests and sweeps. It copies the three floats at once,
// so a Report never keeps `p`.
void record(void* a, void* b, float* p) {
  Report r{a, b, {p[0], p[1], p[2]}};
  if (reports) reports->push_back(r);
  if (onReport) onReport(r);
}

class HeskWorldTest : public ::testing::Test {
 protected:
  // Tests with several cases call TearDown and SetUp again, so `seen` is cleared here. The
  // broadphase's size comes from the virtual capacity(), and `record` becomes the world's step
  // report.
  void SetUp() override {
    seen.clear();
    reports = &seen;
    float min[3] = {-50, -50, -50}, max[3] = {50, 50, 50};
    configuration = btDefaultCollisionConfiguration_create();
    dispatcher = btCollisionDispatcher_create(configuration);
    broadphase = btAxisSweep3_create(min, max, capacity());
    solver = btSequentialImpulseConstraintSolver_create();
    world = btDiscreteDynamicsWorld_create(dispatcher, broadphase, solver, configuration, record);
    float g[3] = {0, 0, -9.8f};
    btDynamicsWorld_setGravity(world, g);
  }
  // Clears the globals before the world goes, then releases everything in the reverse order of
  // SetUp: the world before the parts it was built from.
  void TearDown() override {
    onReport = nullptr;
    reports = nullptr;
    btDynamicsWorld_release(world);
    btConstraintSolver_release(solver);
    btBroadphaseInterface_release(broadphase);
    btCollisionDispatcher_release(dispatcher);
    btCollisionConfiguration_release(configuration);
  }
  // Handles the broadphase can hold; HeskSmallBroadphaseTest makes it 4.
  virtual int capacity() const { return 1024; }

  // A ghost at p in the world; the world releases it.
  btCollisionObject* ghost(btCollisionShape* shape, Vec p, void* user, unsigned short group = 1,
                           unsigned short mask = 0xFFFF) {
    // Uses EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void.
    btCollisionObject* object = btCollisionObject_create(shape);
    btCollisionObject_setPosition(object, p.data());
    btCollisionObject_setUserPointer(object, user);
    EXPECT_EQ(btDynamicsWorld_addCollisionObject(world, object, group, mask), HESK_OK);
    return object;
  }
  btRigidBody* body(btCollisionShape* shape, Vec p, float mass, void* user,
                    unsigned short group = 1, unsigned short mask = 0xFFFF) {
    // No motion state, so the body starts at `p`; mass 0 makes it static.
    btRigidBody* b = btRigidBody_create(nullptr, shape, p.data(), mass);
    btRigidBody_setUserPointer(b, user);
    EXPECT_EQ(btDynamicsWorld_addRigidBody(world, b, group, mask), HESK_OK);
    return b;
  }
  btRigidBody* ground(void* user) {
    // The plane with normal +z through the origin, static.
    return body(btStaticPlaneShape_create(0, 0, 1, 0), {0, 0, 0}, 0, user);
  }

  std::vector<Report> seen;
  btCollisionConfiguration* configuration = nullptr;
  btCollisionDispatcher* dispatcher = nullptr;
  btBroadphaseInterface* broadphase = nullptr;
  btConstraintSolver* solver = nullptr;
  btDynamicsWorld* world = nullptr;
  int tagA = 0, tagB = 0, tagC = 0;
};

// Reads the body's centre of mass, which the tests compare exactly with where it was placed.
Vec position(const btRigidBody* b) {
  Vec v;
  btRigidBody_getCenterOfMassPosition(b, v.data());
  return v;
}

TEST_F(HeskWorldTest, StepReportsEachTouchingPairOncePerSubstep) {
  struct Case {
    float dt;
    int substeps;
  };
  // Substeps are fixed at 1/60 s, at most 10 a call. 0.01 s is under one step, giving 0; 0.034 s
  // holds two (0.0333), giving 2; 1.0 s asks 60 and takes 10.
  const Case cases[] = {{0.01f, 0}, {0.034f, 2}, {1.0f, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dt);
    // A fresh world for each case, so no time left over from an earlier step carries into the
    // count.
    TearDown();
    SetUp();
    // Two unit spheres 0.5 apart overlap from the start.
    btCollisionObject* a = ghost(btSphereShape_create(1), {0, 0, 5}, &tagA);
    btCollisionObject* b = ghost(btSphereShape_create(1), {0.5f, 0, 5}, &tagB);
    EXPECT_EQ(btDynamicsWorld_stepSimulation(world, c.dt), c.substeps);
    // ASSERT, so the loop below never checks reports of a wrong count.
    ASSERT_EQ(seen.size(), static_cast<size_t>(c.substeps));
    for (const Report& r : seen) {
      EXPECT_TRUE((r.a == &tagA && r.b == &tagB) || (r.a == &tagB && r.b == &tagA));
      // The point lies between the two centres, x 0 to 0.5, with 0.01 of slack.
      EXPECT_GT(r.point[0], -0.01f);
      EXPECT_LT(r.point[0], 0.51f);
      EXPECT_NEAR(r.point[2], 5.0f, 0.01f);
    }
    // Ghosts are detected, never pushed.
    Vec pa, pb;
    btCollisionObject_getPosition(a, pa.data());
    btCollisionObject_getPosition(b, pb.data());
    // Exact equality: the step must not have moved either ghost at all.
    EXPECT_EQ(pa, (Vec{0, 0, 5}));
    EXPECT_EQ(pb, (Vec{0.5f, 0, 5}));
  }
}

TEST_F(HeskWorldTest, ShortStepsAccumulateIntoOneSubstep) {
  ground(&tagA);
  body(btSphereShape_create(0.5f), {0, 0, 0.49f}, 1, &tagB);
  // 3 × 0.005 = 0.015 s stays under 1/60 s, so no substep runs and nothing is reported. The fourth
  // call reaches 0.02 s and runs exactly one. The sphere sinks 0.01 into the ground, so it touches
  // from the start.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(btDynamicsWorld_stepSimulation(world, 0.005f), 0);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(btDynamicsWorld_stepSimulation(world, 0.005f), 1);
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(HeskWorldTest, GhostNeverPushesABody) {
  float none[3] = {0, 0, 0};
  // Without gravity, any motion of the body could only come from the ghost.
  btDynamicsWorld_setGravity(world, none);
  ghost(btBoxShape_create(1, 1, 1), {0, 0, 0}, &tagA);
  // The sphere's centre at 0.3 lies inside the box's half extent of 1.
  btRigidBody* b = body(btSphereShape_create(0.5f), {0.3f, 0, 0}, 1, &tagB);
  btDynamicsWorld_stepSimulation(world, 0.1f);
  EXPECT_FALSE(seen.empty());
  Vec v;
  btRigidBody_getLinearVelocity(b, v.data());
  EXPECT_EQ(v, (Vec{0, 0, 0}));
  // The body must keep exactly the place and velocity it started with.
  EXPECT_EQ(position(b), (Vec{0.3f, 0, 0}));
}

TEST_F(HeskWorldTest, BodyFallsUnderGravity) {
  btRigidBody* b = body(btSphereShape_create(0.5f), {0, 0, 10}, 1, &tagA);
  // Each of the 10 substeps adds 9.8/60 to the speed, so v ≈ -1.633; the 20 substeps not taken are
  // dropped.
  btDynamicsWorld_stepSimulation(world, 0.5f);  // 30 substeps asked, 10 taken
  Vec v;
  btRigidBody_getLinearVelocity(b, v.data());
  EXPECT_NEAR(v[2], -9.8f * 10 / 60, 1e-3f);
  EXPECT_LT(position(b)[2], 10.0f);
}

TEST_F(HeskWorldTest, ContactTestMergesPointsPerPairAndStartsEmpty) {
  // A sphere between two boxes touches each on one face.
  ghost(btBoxShape_create(1, 1, 1), {-1.9f, 0, 0}, &tagA);
  ghost(btBoxShape_create(1, 1, 1), {1.9f, 0, 0}, &tagB);
  // The probe is never added to the world: it only takes part in contactTest, and the test
  // releases it itself.
  btCollisionObject* probe = btCollisionObject_create(btSphereShape_create(1));
  btCollisionObject_setUserPointer(probe, &tagC);
  btContactTestCallback* cb = btContactTestCallback_create(record);

  ASSERT_EQ(btDynamicsWorld_contactTest(world, probe, 1, 0xFFFF, cb), HESK_OK);
  // The box faces at ±0.9 lie 0.1 inside the unit sphere. Each box may touch in several points,
  // yet each pair gives exactly one report.
  ASSERT_EQ(seen.size(), 2u);
  for (const Report& r : seen) {
    EXPECT_EQ(r.a, &tagC);  // the tested object comes first
    float side = r.b == &tagA ? -1.0f : 1.0f;
    // Mean of the midpoints between the sphere surface (0.9 deep) and the box face.
    EXPECT_NEAR(r.point[0], side * 0.95f, 0.02f);
    EXPECT_NEAR(r.point[1], 0, 0.02f);
    EXPECT_NEAR(r.point[2], 0, 0.02f);
  }
  // The two reports are about different boxes, never the same one twice.
  EXPECT_NE(seen[0].b, seen[1].b);

  seen.clear();
  float away[3] = {0, 10, 0};
  // The same callback, tested far from both boxes, reports nothing, so nothing from the earlier
  // test is reported again.
  btCollisionObject_setPosition(probe, away);
  ASSERT_EQ(btDynamicsWorld_contactTest(world, probe, 1, 0xFFFF, cb), HESK_OK);
  EXPECT_TRUE(seen.empty());

  btContactTestCallback_release(cb);
  btCollisionObject_release(probe);
}

TEST_F(HeskWorldTest, ContactTestMergesSeveralPointsOfOnePair) {
  // A box resting on a terrain of two triangles touches it in several points.
  btTriangleMesh* mesh = btTriangleMesh_create();
  // A 10 × 10 square at z 0, split along its diagonal from a to c.
  float a[3] = {-5, -5, 0}, b[3] = {5, -5, 0}, c[3] = {5, 5, 0}, d[3] = {-5, 5, 0};
  btTriangleMesh_addTriangle(mesh, a, b, c);
  btTriangleMesh_addTriangle(mesh, a, c, d);
  btCollisionShape* terrain = btBvhTriangleMeshShape_create(mesh);
  ASSERT_NE(terrain, nullptr);
  body(terrain, {0, 0, 0}, 0, &tagA);
  btCollisionObject* probe = btCollisionObject_create(btBoxShape_create(1, 1, 1));
  // The box spans x and y 0 to 2, across the diagonal, and its bottom lies at z -0.05. The merged
  // point's z of -0.025 is the midpoint between that bottom and the terrain at 0.
  float p[3] = {1, 1, 0.95f};
  btCollisionObject_setPosition(probe, p);
  btCollisionObject_setUserPointer(probe, &tagC);
  btContactTestCallback* cb = btContactTestCallback_create(record);
  ASSERT_EQ(btDynamicsWorld_contactTest(world, probe, 1, 0xFFFF, cb), HESK_OK);
  // Both triangles are touched in several points, yet only one report arrives for the pair.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].a, &tagC);
  EXPECT_EQ(seen[0].b, &tagA);
  EXPECT_NEAR(seen[0].point[2], -0.025f, 0.02f);
  btContactTestCallback_release(cb);
  btCollisionObject_release(probe);
  // The world releases the terrain body and its shape; the mesh is ours.
  btDynamicsWorld_release(world);
  world = btDiscreteDynamicsWorld_create(dispatcher, broadphase, solver, configuration, record);
  btTriangleMesh_release(mesh);
}

TEST_F(HeskWorldTest, RayThatSkipsOneObjectFindsTheOneBehind) {
  // The near box spans z -1 to 1, and the ray starts inside it at z 0.5. The far box spans z -6 to
  // -4.
  btRigidBody* near = body(btBoxShape_create(1, 1, 1), {0, 0, 0}, 0, &tagA);
  body(btBoxShape_create(1, 1, 1), {0, 0, -5}, 0, &tagB);
  float from[3] = {0, 0, 0.5f}, to[3] = {0, 0, -10};

  // Skips `near`, so the closest hit is the far box's top face: z -4, normal +z.
  btClosestRayResultCallback* skip = ClosestNotMe_create(btRigidBody_asCollisionObject(near));
  ASSERT_EQ(btDynamicsWorld_rayTest(world, from, to, skip), HESK_OK);
  ASSERT_TRUE(btClosestRayResultCallback_hasHit(skip));
  Vec hit, normal;
  btClosestRayResultCallback_getHitPoint(skip, hit.data());
  btClosestRayResultCallback_getHitNormal(skip, normal.data());
  EXPECT_NEAR(hit[2], -4.0f, 1e-3f);
  EXPECT_NEAR(normal[2], 1.0f, 1e-3f);

  // From above both, the plain ray stops at the near box.
  btClosestRayResultCallback* plain = btClosestRayResultCallback_create();
  // Starting above both boxes, the plain callback stops at the near box's top, z 1. The skipping
  // callback still passes through it to -4, wherever the ray starts.
  float above[3] = {0, 0, 3};
  ASSERT_EQ(btDynamicsWorld_rayTest(world, above, to, plain), HESK_OK);
  btClosestRayResultCallback_getHitPoint(plain, hit.data());
  EXPECT_NEAR(hit[2], 1.0f, 1e-3f);
  ASSERT_EQ(btDynamicsWorld_rayTest(world, above, to, skip), HESK_OK);
  btClosestRayResultCallback_getHitPoint(skip, hit.data());
  EXPECT_NEAR(hit[2], -4.0f, 1e-3f);

  btClosestRayResultCallback_release(skip);
  btClosestRayResultCallback_release(plain);
}

TEST_F(HeskWorldTest, RayCallbackForgetsThePreviousHit) {
  body(btBoxShape_create(1, 1, 1), {0, 0, 0}, 0, &tagA);
  btClosestRayResultCallback* cb = btClosestRayResultCallback_create();
  float from[3] = {0, 0, 5}, to[3] = {0, 0, -5};
  // At x 10 the ray passes beside the box, which spans x -1 to 1.
  float missFrom[3] = {10, 0, 5}, missTo[3] = {10, 0, -5};
  ASSERT_EQ(btDynamicsWorld_rayTest(world, from, to, cb), HESK_OK);
  EXPECT_TRUE(btClosestRayResultCallback_hasHit(cb));
  ASSERT_EQ(btDynamicsWorld_rayTest(world, missFrom, missTo, cb), HESK_OK);
  EXPECT_FALSE(btClosestRayResultCallback_hasHit(cb));
  Vec hit;
  btClosestRayResultCallback_getHitPoint(cb, hit.data());
  // After the miss, the hit point no longer holds the first ray's z of 1.
  EXPECT_NE(hit[2], 1.0f);
  btClosestRayResultCallback_release(cb);
}

TEST_F(HeskWorldTest, FiltersNeedBothGroupsToMeetTheOtherMask) {
  struct Case {
    unsigned short objectGroup, objectMask, queryGroup, queryMask;
    bool hit;
  };
  // A hit needs objectGroup & queryMask and queryGroup & objectMask both non-zero. In the last
  // case, 32 & 0xFFFF is 32, and ~33 clears only bits 0 and 5, so 8 & ~33 is 8: a hit.
  const Case cases[] = {
      {1, 0xFFFF, 1, 0xFFFF, true},
      {2, 0xFFFF, 0xFFFF, 1, false},           // object group outside the query mask
      {2, 0xFFFD, 2, 0xFFFF, false},           // query group outside the object mask
      {0x8000, 0x8000, 0x8000, 0x8000, true},  // the top bit is an ordinary bit
      {0x8000, 0xFFFF, 1, 0x7FFF, false},
      {32, static_cast<unsigned short>(~33), 8, 0xFFFF, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.objectGroup << " " << c.objectMask << " " << c.queryGroup
                                    << " " << c.queryMask);
    // A fresh world per case, since each case adds its box with other filters.
    TearDown();
    SetUp();
    body(btBoxShape_create(1, 1, 1), {0, 0, 0}, 0, &tagA, c.objectGroup, c.objectMask);
    float from[3] = {0, 0, 5}, to[3] = {0, 0, -5};
    btClosestRayResultCallback* ray = btClosestRayResultCallback_create();
    btClosestRayResultCallback_setFilter(ray, c.queryGroup, c.queryMask);
    // The result code is not checked; only whether the ray hit.
    btDynamicsWorld_rayTest(world, from, to, ray);
    EXPECT_EQ(btClosestRayResultCallback_hasHit(ray) != 0, c.hit);
    btClosestRayResultCallback_release(ray);

    // A sphere of radius 1.5 at the origin overlaps the box, tested with the query's group and
    // mask.
    btCollisionObject* probe = btCollisionObject_create(btSphereShape_create(1.5f));
    btContactTestCallback* test = btContactTestCallback_create(record);
    btDynamicsWorld_contactTest(world, probe, c.queryGroup, c.queryMask, test);
    EXPECT_EQ(seen.size(), c.hit ? 1u : 0u);
    btContactTestCallback_release(test);
    btCollisionObject_release(probe);

    // Cleared so that only the sweep's reports are counted below.
    seen.clear();
    btCollisionShape* ball = btSphereShape_create(0.5f);
    // `&tagB` becomes each report's first pointer.
    btConvexResultCallback* sweep = btConvexResultCallback_create(record, &tagB);
    // The ball sweeps from z 5 to z -5, straight through the box.
    btDynamicsWorld_convexSweepTest(world, ball, from, to, c.queryGroup, c.queryMask, sweep);
    EXPECT_EQ(!seen.empty(), c.hit);
    btConvexResultCallback_release(sweep);
    // The ball never entered a world, so the test releases it itself.
    btCollisionShape_release(ball);
  }
}

TEST_F(HeskWorldTest, SweepReportsEveryHitAlongThePath) {
  // A static box at the origin and a ghost box at y 5, both on the sweep's path from y -5 to 10.
  // Both are reported, not just the closest.
  body(btBoxShape_create(1, 1, 1), {0, 0, 0}, 0, &tagA);
  ghost(btBoxShape_create(1, 1, 1), {0, 5, 0}, &tagB);
  btCollisionShape* ball = btSphereShape_create(0.5f);
  btConvexResultCallback* sweep = btConvexResultCallback_create(record, &tagC);
  float from[3] = {0, -5, 0}, to[3] = {0, 10, 0};
  ASSERT_EQ(btDynamicsWorld_convexSweepTest(world, ball, from, to, 1, 0xFFFF, sweep), HESK_OK);
  ASSERT_EQ(seen.size(), 2u);
  bool sawA = false, sawB = false;
  for (const Report& r : seen) {
    EXPECT_EQ(r.a, &tagC);
    if (r.b == &tagA) {
      sawA = true;
      // The box face at y -1 is where the ball meets it.
      EXPECT_NEAR(r.point[1], -1.0f, 1e-2f);
    }
    if (r.b == &tagB) {
      sawB = true;
      // The ghost's near face lies at y 4.
      EXPECT_NEAR(r.point[1], 4.0f, 1e-2f);
    }
  }
  EXPECT_TRUE(sawA && sawB);
  btConvexResultCallback_release(sweep);
  btCollisionShape_release(ball);
}

TEST_F(HeskWorldTest, SweepRefusesShapesThatAreNotConvex) {
  btTriangleMesh* mesh = btTriangleMesh_create();
  float a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
  btTriangleMesh_addTriangle(mesh, a, b, c);
  // A plane and a triangle mesh: neither is convex.
  btCollisionShape* shapes[] = {btStaticPlaneShape_create(0, 0, 1, 0),
                                btBvhTriangleMeshShape_create(mesh)};
  btConvexResultCallback* sweep = btConvexResultCallback_create(record, &tagC);
  float from[3] = {0, 0, 1}, to[3] = {0, 0, -1};
  for (btCollisionShape* shape : shapes) {
    EXPECT_FALSE(btCollisionShape_isConvex(shape));
    // Refused before anything is reported. The shapes were never in a world, so the test releases
    // them.
    EXPECT_EQ(btDynamicsWorld_convexSweepTest(world, shape, from, to, 1, 0xFFFF, sweep),
              HESK_ERROR_NOT_CONVEX);
    btCollisionShape_release(shape);
  }
  EXPECT_TRUE(seen.empty());
  btConvexResultCallback_release(sweep);
  btTriangleMesh_release(mesh);
}

TEST_F(HeskWorldTest, RemovingOrSteppingInsideAReportIsRefused) {
  btRigidBody* floor = ground(&tagA);
  btRigidBody* ball = body(btSphereShape_create(0.5f), {0, 0, 0.49f}, 1, &tagB);
  std::vector<int> results;
  // Each report tries two removals and a step, so results come in threes.
  onReport = [&](const Report&) {
    results.push_back(btDynamicsWorld_removeRigidBody(world, ball));
    results.push_back(btDynamicsWorld_removeRigidBody(world, floor));
    results.push_back(btDynamicsWorld_stepSimulation(world, 0.1f));
  };
  // One substep: the ball sinking into the ground gives at least one report. The contact test at
  // the origin and the sweep down through both bodies add more.
  btDynamicsWorld_stepSimulation(world, 1.0f / 60);
  btCollisionObject* probe = btCollisionObject_create(btSphereShape_create(1));
  btContactTestCallback* test = btContactTestCallback_create(record);
  btDynamicsWorld_contactTest(world, probe, 1, 0xFFFF, test);
  btCollisionShape* shape = btSphereShape_create(0.2f);
  btConvexResultCallback* sweep = btConvexResultCallback_create(record, &tagC);
  float from[3] = {0, 0, 3}, to[3] = {0, 0, -3};
  btDynamicsWorld_convexSweepTest(world, shape, from, to, 1, 0xFFFF, sweep);

  // Nine results mean at least three reports: from the step, the contact test and the sweep.
  EXPECT_GE(results.size(), 9u);
  for (size_t i = 0; i < results.size(); i += 3) {
    EXPECT_EQ(results[i], HESK_ERROR_BUSY);
    EXPECT_EQ(results[i + 1], HESK_ERROR_BUSY);
    // The step returns the negated code, because its positive results are substep counts.
    EXPECT_EQ(results[i + 2], -HESK_ERROR_BUSY);
  }
  // None of the refused removals took effect.
  EXPECT_EQ(btDynamicsWorld_getNumCollisionObjects(world), 2);
  onReport = nullptr;
  // Once the last callback has returned, the world is no longer busy and removal works again. The
  // removed ball is then the test's to release, while the floor stays with the world.
  EXPECT_FALSE(btDynamicsWorld_isBusy(world));
  EXPECT_EQ(btDynamicsWorld_removeRigidBody(world, ball), HESK_OK);
  btRigidBody_release(ball);

  btContactTestCallback_release(test);
  btCollisionObject_release(probe);
  btConvexResultCallback_release(sweep);
  btCollisionShape_release(shape);
}

// Hits spawn effects that enter the world at once, inside the report.
TEST_F(HeskWorldTest, AddingInsideAReportIsAllowed) {
  ground(&tagA);
  body(btSphereShape_create(0.5f), {0, 0, 0.49f}, 1, &tagB);
  btCollisionShape* spark = btSphereShape_create(0.3f);
  int added = 0;
  onReport = [&](const Report&) {
    if (added >= 20) return;
    // All 20 sparks share one shape. Each lies on the ground (radius 0.3 at z 0.29), so it sets
    // off more reports of its own.
    btRigidBody* b = btRigidBody_create(nullptr, spark, Vec{float(added), 0, 0.29f}.data(), 1);
    btRigidBody_setUserPointer(b, &tagC);
    EXPECT_EQ(btDynamicsWorld_addRigidBody(world, b, 1, 0xFFFF), HESK_OK);
    ++added;
  };
  // 0.1 s is 6 substeps of 1/60 s.
  EXPECT_EQ(btDynamicsWorld_stepSimulation(world, 0.1f), 6);
  EXPECT_EQ(added, 20);
  // Ground, ball and 20 sparks.
  EXPECT_EQ(btDynamicsWorld_getNumCollisionObjects(world), 22);
  onReport = nullptr;
  // Steps once more with all the sparks in the world and no callback adding to it.
  btDynamicsWorld_stepSimulation(world, 0.1f);
}

TEST_F(HeskWorldTest, AnObjectEntersOneWorldOnce) {
  btCollisionShape* shape = btSphereShape_create(1);
  btCollisionObject* object = btCollisionObject_create(shape);
  EXPECT_EQ(btDynamicsWorld_addCollisionObject(world, object, 1, 0xFFFF), HESK_OK);
  // Adding the same object a second time is refused, and the count stays 1.
  EXPECT_EQ(btDynamicsWorld_addCollisionObject(world, object, 1, 0xFFFF), HESK_ERROR_IN_WORLD);
  EXPECT_EQ(btDynamicsWorld_getNumCollisionObjects(world), 1);
}

// Bullet would free another world's broadphase handle and drop one of its
// own members in place of the stranger.
TEST_F(HeskWorldTest, AnObjectLeavesOnlyTheWorldItIsIn) {
  float min[3] = {-50, -50, -50}, max[3] = {50, 50, 50};
  // The second world shares the configuration and solver but has its own broadphase and
  // dispatcher.
  btBroadphaseInterface* otherBroadphase = btAxisSweep3_create(min, max, 1024);
  btCollisionDispatcher* otherDispatcher = btCollisionDispatcher_create(configuration);
  btDynamicsWorld* other = btDiscreteDynamicsWorld_create(otherDispatcher, otherBroadphase, solver,
                                                          configuration, record);
  btRigidBody* mine = body(btSphereShape_create(1), {0, 0, 0}, 1, &tagA);
  btCollisionObject* myGhost = ghost(btSphereShape_create(1), {5, 0, 0}, &tagB);
  btRigidBody* theirs =
      btRigidBody_create(nullptr, btSphereShape_create(1), Vec{3, 0, 0}.data(), 1);
  ASSERT_EQ(btDynamicsWorld_addRigidBody(other, theirs, 1, 0xFFFF), HESK_OK);
  btCollisionObject* loose = btCollisionObject_create(btSphereShape_create(1));

  // Removing from the wrong world, or removing an object that was never added, is refused. Both
  // worlds keep their members and still step normally.
  EXPECT_EQ(btDynamicsWorld_removeRigidBody(other, mine), HESK_ERROR_NOT_IN_WORLD);
  EXPECT_EQ(btDynamicsWorld_removeCollisionObject(other, myGhost), HESK_ERROR_NOT_IN_WORLD);
  EXPECT_EQ(btDynamicsWorld_removeRigidBody(world, theirs), HESK_ERROR_NOT_IN_WORLD);
  EXPECT_EQ(btDynamicsWorld_removeCollisionObject(world, loose), HESK_ERROR_NOT_IN_WORLD);
  EXPECT_EQ(btDynamicsWorld_getNumCollisionObjects(world), 2);
  EXPECT_EQ(btDynamicsWorld_getNumCollisionObjects(other), 1);
  EXPECT_EQ(btDynamicsWorld_stepSimulation(world, 0.1f), 6);
  EXPECT_EQ(btDynamicsWorld_stepSimulation(other, 0.1f), 6);
  EXPECT_EQ(btDynamicsWorld_removeRigidBody(other, theirs), HESK_OK);
  // Once removed, an object cannot be removed a second time.
  EXPECT_EQ(btDynamicsWorld_removeRigidBody(other, theirs), HESK_ERROR_NOT_IN_WORLD);

  // `theirs` was removed and `loose` was never added, so the test releases both. The other world
  // goes before its broadphase and dispatcher.
  btRigidBody_release(theirs);
  btCollisionObject_release(loose);
  btDynamicsWorld_release(other);
  btBroadphaseInterface_release(otherBroadphase);
  btCollisionDispatcher_release(otherDispatcher);
}

TEST_F(HeskWorldTest, ReleasingTheWorldDeletesMembersAndSharedShapesOnce) {
  // Run under LeakSanitizer and AddressSanitizer: a leak or a double delete fails.
  btCollisionShape* shared = btSphereShape_create(0.5f);
  btMotionState* state = btDefaultMotionState_create(Vec{0, 0, 3}.data());
  // With a motion state and a null start, the body starts where the state says.
  btRigidBody* moving = btRigidBody_create(state, shared, nullptr, 1);
  ASSERT_EQ(btDynamicsWorld_addRigidBody(world, moving, 1, 0xFFFF), HESK_OK);
  ghost(shared, {5, 0, 0}, &tagA);
  body(shared, {-5, 0, 0}, 0, &tagB);
  ground(&tagC);
  btDynamicsWorld_stepSimulation(world, 0.1f);
  // The moving body, the ghost, the static body and the ground.
  EXPECT_EQ(btDynamicsWorld_getNumCollisionObjects(world), 4);
}

class HeskSmallBroadphaseTest : public HeskWorldTest {
 protected:
  int capacity() const override { return 4; }
};

TEST_F(HeskSmallBroadphaseTest, PastTheHandleLimitAddsAreRefused) {
  btCollisionShape* shape = btSphereShape_create(0.1f);
  // Four ghosts fill all four handles.
  for (int i = 0; i < 4; ++i) ghost(shape, {float(i), 0, 0}, &tagA);
  btCollisionObject* extra = btCollisionObject_create(shape);
  btRigidBody* body =
      btRigidBody_create(nullptr, btSphereShape_create(0.1f), Vec{0, 0, 9}.data(), 1);
  // Both kinds of add are refused when full, and stepping the full world below must still work.
  EXPECT_EQ(btDynamicsWorld_addCollisionObject(world, extra, 1, 0xFFFF), HESK_ERROR_FULL);
  EXPECT_EQ(btDynamicsWorld_addRigidBody(world, body, 1, 0xFFFF), HESK_ERROR_FULL);
  EXPECT_EQ(btDynamicsWorld_getNumCollisionObjects(world), 4);
  btDynamicsWorld_stepSimulation(world, 0.1f);

  // A removal frees a handle for the next one.
  btCollisionObject* first = nullptr;
  btDynamicsWorld_release(world);  // deletes the four ghosts and the shape once
  world = btDiscreteDynamicsWorld_create(dispatcher, broadphase, solver, configuration, record);
  btCollisionShape* other = btSphereShape_create(0.1f);
  // `first` ends up holding the last ghost added.
  for (int i = 0; i < 4; ++i) first = ghost(other, {float(i), 0, 0}, &tagA);
  EXPECT_EQ(btDynamicsWorld_removeCollisionObject(world, first), HESK_OK);
  // The removal freed a handle, so the body that was refused before now fits. The world owns it
  // from here and releases it in TearDown.
  EXPECT_EQ(btDynamicsWorld_addRigidBody(world, body, 1, 0xFFFF), HESK_OK);
  // For objects in no world: `first` was removed and `extra` was never added.
  btCollisionObject_releaseAlone(first);
  btCollisionObject_releaseAlone(extra);
}

TEST(HeskParts, BroadphaseRefusesUnusableArguments) {
  float min[3] = {-1, -1, -1}, max[3] = {1, 1, 1};
  struct Case {
    const float* min;
    const float* max;
    int handles;
    bool made;
  };
  // Only the first case is made. A handle count of 0, 32767 or -5, swapped bounds and a null
  // minimum are each refused.
  const Case cases[] = {{min, max, 1024, true}, {min, max, 0, false},    {min, max, 32767, false},
                        {min, max, -5, false},  {max, min, 1024, false}, {nullptr, max, 16, false}};
  for (const Case& c : cases) {
    btBroadphaseInterface* b = btAxisSweep3_create(c.min, c.max, c.handles);
    EXPECT_EQ(b != nullptr, c.made) << c.handles;
    // Also called on the null of each refused case.
    btBroadphaseInterface_release(b);
  }
}

TEST(HeskParts, TriangleMeshAndShapes) {
  btTriangleMesh* mesh = btTriangleMesh_create();
  // The tree needs at least one triangle, so an empty mesh gives null.
  EXPECT_EQ(btBvhTriangleMeshShape_create(mesh), nullptr);  // no tree over nothing
  float a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
  btTriangleMesh_addTriangle(mesh, a, b, c);
  btTriangleMesh_addTriangle(mesh, a, b, c);  // duplicates are kept
  EXPECT_EQ(btTriangleMesh_getNumTriangles(mesh), 2);
  btCollisionShape* shape = btBvhTriangleMeshShape_create(mesh);
  ASSERT_NE(shape, nullptr);
  btCollisionShape_release(shape);
  btTriangleMesh_release(mesh);

  // Sphere, capsule and box all report as convex.
  btCollisionShape* convex[] = {btSphereShape_create(1), btCapsuleShapeZ_create(0.2f, 0.5f),
                                btBoxShape_create(1, 2, 3)};
  for (btCollisionShape* s : convex) {
    EXPECT_TRUE(btCollisionShape_isConvex(s));
    btSphereShape_setRadius(s, 3);  // only spheres take a radius; others are left alone
    btCollisionShape_release(s);
  }
  // Each release takes null and does nothing.
  btCollisionShape_release(nullptr);
  btMotionState_release(nullptr);
  btClosestRayResultCallback_release(nullptr);
  btConvexResultCallback_release(nullptr);
  btContactTestCallback_release(nullptr);
}

TEST(HeskParts, MotionStateKeepsRotationWhenMoved) {
  btMotionState* state = btDefaultMotionState_create(Vec{1, 2, 3}.data());
  Vec p;
  float q[4];
  btMotionState_getTransform(state, p.data(), q);
  EXPECT_EQ(p, (Vec{1, 2, 3}));
  // The unrotated start has w, the fourth component, equal to 1.
  EXPECT_EQ(q[3], 1.0f);
  btMotionState_setPosition(state, Vec{4, 5, 6}.data());
  btMotionState_getTransform(state, p.data(), q);
  EXPECT_EQ(p, (Vec{4, 5, 6}));
  // Moving the state leaves its rotation untouched.
  EXPECT_EQ(q[0], 0.0f);
  EXPECT_EQ(q[3], 1.0f);

  // A body takes its start from the motion state, not from the start argument.
  btRigidBody* body = btRigidBody_create(state, btSphereShape_create(1), Vec{9, 9, 9}.data(), 1);
  EXPECT_EQ(position(body), (Vec{4, 5, 6}));
  EXPECT_EQ(btRigidBody_getMotionState(body), state);
  btRigidBody_release(body);  // body, motion state and shape
}

}  // namespace
