// wux.physics.rayresult: the result object of ray queries: the closest hit of
// the last ray cast through it, optionally never reporting one given body.
// Each ray forgets the previous hit. A result that skips a body must not
// outlive that body.
#pragma once

#include <cstdint>

#include "wux/math/vector.h"
#include "wux/physics/bullet.h"

namespace wux::physics {

class RigidBody;

class RayResult {
 public:
  // Filter group 1, all mask bits.
  explicit RayResult(const RigidBody* ignore = nullptr);
  virtual ~RayResult();
  RayResult(const RayResult&) = delete;
  RayResult& operator=(const RayResult&) = delete;

  virtual btClosestRayResultCallback* bulletInstance() const { return handle_; }
  virtual void setFilter(uint16_t group, uint16_t mask);
  virtual bool hasHit() const;
  // Meaningful only after a hit.
  virtual math::Vector3 hitPoint() const;
  virtual math::Vector3 hitNormal() const;

 private:
  btClosestRayResultCallback* handle_;
};

}  // namespace wux::physics
