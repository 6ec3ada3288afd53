/*
 * Owns one default motion-state handle, released in the destructor. Positions and transforms cross
 * to the wrapper as float arrays.
 */
#include "wux/physics/motionstate.h"

#include <stdexcept>

namespace wux::physics {

MotionState::MotionState(const math::Vector3& position)
    : handle_(btDefaultMotionState_create(position.data())) {
  if (!handle_) throw std::runtime_error("wux.physics.motionstate: couldn't create a motion state");
}

MotionState::~MotionState() { btMotionState_release(handle_); }

void MotionState::position(const math::Vector3& p) { btMotionState_setPosition(handle_, p.data()); }

void MotionState::getTransform(math::Vector3& position, math::Quaternion& rotation) const {
  float q[4];
  // The rotation arrives as four floats and is rebuilt in the order the wrapper writes them.
  btMotionState_getTransform(handle_, position.data(), q);
  rotation = math::Quaternion(q[0], q[1], q[2], q[3]);
}

}  // namespace wux::physics
