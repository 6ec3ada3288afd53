// wux.physics.motionstate: the wrapper's default motion state, through which
// a dynamic body reports its interpolated transform. Shared by the bodies
// that use it (std::shared_ptr); released when the last holder lets go,
// always after the bodies that hold it.
#pragma once

#include "wux/math/quaternion.h"
#include "wux/math/vector.h"
#include "wux/physics/bullet.h"

namespace wux::physics {

class MotionState {
 public:
  // Identity rotation at position.
  explicit MotionState(const math::Vector3& position);
  virtual ~MotionState();
  MotionState(const MotionState&) = delete;
  MotionState& operator=(const MotionState&) = delete;

  virtual btMotionState* bulletInstance() const { return handle_; }
  // Moves the origin; the rotation stays.
  virtual void position(const math::Vector3& p);
  virtual void getTransform(math::Vector3& position, math::Quaternion& rotation) const;

 private:
  btMotionState* handle_;
};

}  // namespace wux::physics
