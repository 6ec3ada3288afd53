// wux.physics.charactercontroller: moves a walking character through a World.
// An upright body (capsule, or sphere when short) of mass 1 that never
// sleeps or rotates, held at a fixed height over the ground by a downward
// ray instead of resting on its shape, with velocities bent along the slope
// it stands on so that walking down or across a slope does not launch it.
// The controller owns its body and its ray; while running it is in one
// World, which it leaves when stopped or destroyed. Nothing here allocates
// per frame.
#pragma once

#include <cstdint>

#include "wux/math/vector.h"
#include "wux/physics/dispatcher.h"
#include "wux/physics/rayresult.h"
#include "wux/physics/rigidbody.h"

namespace wux::physics {

class World;

class CharacterController {
 public:
  static constexpr double SLOPE_LIMIT = 0.7071067811865476;  // cos 45 degrees, on the normal's z
  static constexpr float RISING_SPEED = 0.01f;
  static constexpr float MARGIN = 1.05f;
  static constexpr float CLEARANCE = 0.5f;
  static constexpr float SWEPT_SPHERE_FACTOR = 0.9f;

  CharacterController(float width, float height, CollisionObjectContainer container,
                      const math::Vector3& position);
  virtual ~CharacterController() = default;
  CharacterController(const CharacterController&) = delete;
  CharacterController& operator=(const CharacterController&) = delete;

  virtual void run(World& world, uint16_t group, uint16_t mask);
  virtual void stop();
  virtual bool onGround() const;
  virtual void getPosition(math::Vector3& out) const;
  virtual void setPosition(const math::Vector3& p);
  virtual void getVelocity(math::Vector3& out) const;
  // On the ground and not rising, v is bent parallel to the ground plane.
  // dt does not change the result.
  virtual void setVelocity(math::Vector3 v, float dt);
  // The ground step: stand on what lies below, or fall.
  virtual void update();
  virtual uint16_t group() const { return group_; }
  // A ray in the body's world that skips the body; false (outputs untouched)
  // on a miss or while not running.
  virtual bool rayTest(const math::Vector3& from, const math::Vector3& to, uint16_t mask,
                       math::Vector3& hitPoint, math::Vector3& hitNormal);

  const math::Vector3& groundNormal() const { return groundNormal_; }
  RigidBody& body() { return body_; }

 private:
  void groundStep(float reach, float verticalSpeed);

  RigidBody body_;
  RayResult ray_;
  math::Vector3 groundNormal_{0.0f, 0.0f, 0.0f};
  uint16_t group_ = 1;
  float halfHeight_;
  float radius_;
  bool slopeAdjusted_ = false;
};

}  // namespace wux::physics
