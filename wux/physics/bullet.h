// wux.physics.bullet: the physics wrapper's handles as the engine sees them.
// They are opaque: only hesk (hesk/hesk.h) knows what is behind them, and the
// engine classes of this folder are the only owners that release them.
// Nothing here allocates or calls into Bullet.
#pragma once

#include "hesk/hesk.h"

namespace wux::physics {

using ::btClosestRayResultCallback;
using ::btCollisionObject;
using ::btCollisionShape;
using ::btContactTestCallback;
using ::btConvexResultCallback;
using ::btDynamicsWorld;
using ::btMotionState;
using ::btRigidBody;
using ::btTriangleMesh;

}  // namespace wux::physics
