/* hesk: the plain C interface through which the engine reaches Bullet.
 * Every Bullet object is an opaque pointer, every vector three floats, every
 * contact one call of a C function pointer the engine supplies. Each _create
 * is matched by the _release of its family; a world owns what is still in it
 * when it is released. Errors come back as HESK_* codes (never exceptions,
 * never Bullet's assertions): a full broadphase, a removal while the world
 * is stepping or answering a query, a sweep with a shape that is not convex.
 * Collision groups and masks are 16-bit on this side; Bullet's int filters
 * receive them zero-extended. Single-threaded: call from one thread only. */
#ifndef HESK_HESK_H
#define HESK_HESK_H

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque handles; the names are those of the Bullet classes behind them. */
typedef struct btCollisionConfiguration btCollisionConfiguration;
typedef struct btCollisionDispatcher btCollisionDispatcher;
typedef struct btBroadphaseInterface btBroadphaseInterface;
typedef struct btConstraintSolver btConstraintSolver;
typedef struct btDynamicsWorld btDynamicsWorld;
typedef struct btCollisionShape btCollisionShape;
typedef struct btTriangleMesh btTriangleMesh;
typedef struct btMotionState btMotionState;
typedef struct btCollisionObject btCollisionObject;
typedef struct btRigidBody btRigidBody;
typedef struct btClosestRayResultCallback btClosestRayResultCallback;
typedef struct btConvexResultCallback btConvexResultCallback;
typedef struct btContactTestCallback btContactTestCallback;

/* A contact report: the user pointers of the two objects and a world point
 * (three floats, valid only during the call). */
typedef void (*HeskCollisionCallback)(void* userA, void* userB, float* point);

enum {
  HESK_OK = 0,
  HESK_ERROR_INVALID = 1,     /* a null handle or a value out of range */
  HESK_ERROR_FULL = 2,        /* the broadphase has no free handle left */
  HESK_ERROR_BUSY = 3,        /* the world is inside a step or a query */
  HESK_ERROR_NOT_CONVEX = 4,  /* a sweep needs a convex shape */
  HESK_ERROR_IN_WORLD = 5,    /* the object is already in a world */
  HESK_ERROR_NOT_IN_WORLD = 6 /* the object is not in this world */
};
/* A short English text for a HESK_* code (a static string). */
const char* hesk_errorText(int code);

/* World and its parts. */
btCollisionConfiguration* btDefaultCollisionConfiguration_create(void);
btCollisionDispatcher* btCollisionDispatcher_create(btCollisionConfiguration* configuration);
/* Sweep-and-prune over the box; maxHandles objects at most (1 to 32766),
 * null when the arguments are out of range. */
btBroadphaseInterface* btAxisSweep3_create(const float* worldMin, const float* worldMax,
                                           int maxHandles);
btConstraintSolver* btSequentialImpulseConstraintSolver_create(void);
/* The broadphase must come from btAxisSweep3_create. callback may be null
 * (nothing is reported). */
btDynamicsWorld* btDiscreteDynamicsWorld_create(btCollisionDispatcher* dispatcher,
                                                btBroadphaseInterface* broadphase,
                                                btConstraintSolver* solver,
                                                btCollisionConfiguration* configuration,
                                                HeskCollisionCallback callback);
void btDynamicsWorld_setGravity(btDynamicsWorld* world, const float* g);
/* At most 10 substeps of 1/60 s; the contact report follows each substep.
 * Returns the number of substeps taken, or -HESK_ERROR_BUSY when called from
 * inside a report of the same world. */
int btDynamicsWorld_stepSimulation(btDynamicsWorld* world, float dt);
int btDynamicsWorld_addRigidBody(btDynamicsWorld* world, btRigidBody* body, unsigned short group,
                                 unsigned short mask);
int btDynamicsWorld_removeRigidBody(btDynamicsWorld* world, btRigidBody* body);
int btDynamicsWorld_addCollisionObject(btDynamicsWorld* world, btCollisionObject* object,
                                       unsigned short group, unsigned short mask);
int btDynamicsWorld_removeCollisionObject(btDynamicsWorld* world, btCollisionObject* object);
/* True while the world is stepping or answering a query. */
int btDynamicsWorld_isBusy(const btDynamicsWorld* world);
int btDynamicsWorld_getNumCollisionObjects(const btDynamicsWorld* world);
/* Deletes every object still in the world (last added first) with its motion
 * state and shape (a shape shared by several of them is deleted once), then
 * the world. The other parts are released separately, after the world. */
void btDynamicsWorld_release(btDynamicsWorld* world);
void btCollisionConfiguration_release(btCollisionConfiguration* configuration);
void btCollisionDispatcher_release(btCollisionDispatcher* dispatcher);
void btBroadphaseInterface_release(btBroadphaseInterface* broadphase);
void btConstraintSolver_release(btConstraintSolver* solver);

/* Ray queries: the closest hit, optionally skipping one object. */
btClosestRayResultCallback* btClosestRayResultCallback_create(void);
btClosestRayResultCallback* ClosestNotMe_create(const btCollisionObject* ignored);
void btClosestRayResultCallback_setFilter(btClosestRayResultCallback* callback,
                                          unsigned short group, unsigned short mask);
/* Forgets the previous hit, then casts the ray. */
int btDynamicsWorld_rayTest(btDynamicsWorld* world, const float* from, const float* to,
                            btClosestRayResultCallback* callback);
int btClosestRayResultCallback_hasHit(const btClosestRayResultCallback* callback);
void btClosestRayResultCallback_getHitPoint(const btClosestRayResultCallback* callback, float* out);
void btClosestRayResultCallback_getHitNormal(const btClosestRayResultCallback* callback,
                                             float* out);
void btClosestRayResultCallback_release(btClosestRayResultCallback* callback);

/* Sweeps: every object the swept shape touches is reported as (user, hit
 * object's user pointer, hit point): first, once each, those it overlaps
 * where it starts (at a midpoint of their contact), whichever way it then
 * moves; then the hits along the path, in Bullet's order. */
btConvexResultCallback* btConvexResultCallback_create(HeskCollisionCallback callback, void* user);
int btDynamicsWorld_convexSweepTest(btDynamicsWorld* world, const btCollisionShape* shape,
                                    const float* from, const float* to, unsigned short group,
                                    unsigned short mask, btConvexResultCallback* callback);
void btConvexResultCallback_release(btConvexResultCallback* callback);

/* Contact tests: each touching pair is reported once as (tested object's
 * user pointer, other's user pointer, mean of the pair's contact midpoints). */
btContactTestCallback* btContactTestCallback_create(HeskCollisionCallback callback);
int btDynamicsWorld_contactTest(btDynamicsWorld* world, btCollisionObject* object,
                                unsigned short group, unsigned short mask,
                                btContactTestCallback* callback);
void btContactTestCallback_release(btContactTestCallback* callback);

/* Shapes. */
btCollisionShape* btSphereShape_create(float radius);
void btSphereShape_setRadius(btCollisionShape* shape, float radius);
btCollisionShape* btCapsuleShapeZ_create(float radius, float height);
btCollisionShape* btBoxShape_create(float x, float y, float z);
btCollisionShape* btStaticPlaneShape_create(float nx, float ny, float nz, float constant);
btTriangleMesh* btTriangleMesh_create(void);
void btTriangleMesh_addTriangle(btTriangleMesh* mesh, const float* a, const float* b,
                                const float* c);
int btTriangleMesh_getNumTriangles(const btTriangleMesh* mesh);
void btTriangleMesh_release(btTriangleMesh* mesh);
/* The mesh must hold at least one triangle (null otherwise) and outlive the
 * shape. */
btCollisionShape* btBvhTriangleMeshShape_create(btTriangleMesh* mesh);
int btCollisionShape_isConvex(const btCollisionShape* shape);
void btCollisionShape_release(btCollisionShape* shape);

/* Motion states. */
btMotionState* btDefaultMotionState_create(const float* position);
void btMotionState_setPosition(btMotionState* motionState, const float* p);
/* rotation: x, y, z, w */
void btMotionState_getTransform(const btMotionState* motionState, float* position, float* rotation);
void btMotionState_release(btMotionState* motionState);

/* Rigid bodies. */
btRigidBody* btRigidBody_create(btMotionState* motionState, btCollisionShape* shape,
                                const float* start, float mass);
void btRigidBody_setUserPointer(btRigidBody* body, void* p);
void btRigidBody_setSleepingThresholds(btRigidBody* body, float linear, float angular);
void btRigidBody_setAngularFactor(btRigidBody* body, float f);
void btRigidBody_setCcdMotionThreshold(btRigidBody* body, float threshold);
void btRigidBody_setCcdSweptSphereRadius(btRigidBody* body, float radius);
void btRigidBody_getCenterOfMassPosition(const btRigidBody* body, float* out);
void btRigidBody_setCenterOfMassPosition(btRigidBody* body, const float* p);
void btRigidBody_getLinearVelocity(const btRigidBody* body, float* out);
void btRigidBody_setLinearVelocity(btRigidBody* body, const float* v);
void btRigidBody_getAngularVelocity(const btRigidBody* body, float* out);
int btRigidBody_isActive(const btRigidBody* body);
btMotionState* btRigidBody_getMotionState(btRigidBody* body);
/* A rigid body is also a collision object (for ray skipping). */
btCollisionObject* btRigidBody_asCollisionObject(btRigidBody* body);
/* Deletes the body, then its motion state, then its shape. */
void btRigidBody_release(btRigidBody* body);
/* Deletes the body alone; its motion state and shape stay with their owner
 * (used when a shape is shared). */
void btRigidBody_releaseAlone(btRigidBody* body);

/* Collision objects: detected and reported, never pushing or pushed. */
btCollisionObject* btCollisionObject_create(btCollisionShape* shape);
void btCollisionObject_setUserPointer(btCollisionObject* object, void* p);
void btCollisionObject_setPosition(btCollisionObject* object, const float* p);
void btCollisionObject_getPosition(const btCollisionObject* object, float* out);
/* Deletes the object, then its shape. */
void btCollisionObject_release(btCollisionObject* object);
/* Deletes the object alone. */
void btCollisionObject_releaseAlone(btCollisionObject* object);

#ifdef __cplusplus
}
#endif

#endif
