/*
 * Owns one closest-hit ray result handle and passes the filter and hit queries straight to it.
 */
#include "wux/physics/rayresult.h"

#include "wux/physics/rigidbody.h"

namespace wux::physics {

RayResult::RayResult(const RigidBody* ignore)
    : handle_(ignore ? ClosestNotMe_create(btRigidBody_asCollisionObject(ignore->bulletInstance()))
                     : btClosestRayResultCallback_create()) {}

RayResult::~RayResult() { btClosestRayResultCallback_release(handle_); }

void RayResult::setFilter(uint16_t group, uint16_t mask) {
  // The group and mask stay in force for every later ray until they are set again.
  btClosestRayResultCallback_setFilter(handle_, group, mask);
}

bool RayResult::hasHit() const { return btClosestRayResultCallback_hasHit(handle_) != 0; }

math::Vector3 RayResult::hitPoint() const {
  math::Vector3 p;
  btClosestRayResultCallback_getHitPoint(handle_, p.data());
  return p;
}

math::Vector3 RayResult::hitNormal() const {
  math::Vector3 n;
  btClosestRayResultCallback_getHitNormal(handle_, n.data());
  return n;
}

}  // namespace wux::physics
