/*
 * Keeps a walking body on the ground. The constructor builds a body of mass 1 with no motion state
 * and sets its continuous collision from the radius. setVelocity bends a downward velocity along
 * the last ground normal and marks it. update drops that bent vertical speed and then runs
 * groundStep, which casts a ray below the centre and either snaps the body onto walkable ground or
 * clears groundNormal_ so the body falls. onGround only reads the normal that the last update
 * stored, so update has to run every frame.
 */
#include "wux/physics/charactercontroller.h"

#include <memory>
#include <utility>

#include "wux/physics/shape.h"
#include "wux/physics/world.h"

namespace wux::physics {

namespace {

// The shape is shortened by the clearance, so its lower end hangs above the
// ground and small steps pass under it; too short for a capsule, a sphere.
std::shared_ptr<Shape> bodyShape(float width, float height) {
  // Example: width 1, height 2 gives a cylinder of 2 - 1 - 0.5 = 0.5, so the capsule's total
  // length is 0.5 + 1 = 1.5. Width 1, height 1.2 gives -0.3, so the body is a sphere of radius
  // 0.5.
  float cylinder = height - width - CharacterController::CLEARANCE;
  if (cylinder > 0.0f) return std::make_shared<CapsuleZShape>(width / 2, cylinder);
  return std::make_shared<SphereShape>(width / 2);
}

}  // namespace

CharacterController::CharacterController(float width, float height,
                                         CollisionObjectContainer container,
                                         const math::Vector3& position)
    : body_(1.0f, nullptr, bodyShape(width, height), std::move(container), position),
      ray_(&body_),
      halfHeight_(height / 2),
      radius_(width / 2) {
  // Once a step moves the body farther than its radius, Bullet sweeps a slightly smaller sphere
  // along the motion, so the body cannot tunnel through thin walls.
  body_.setCcdMotionThreshold(radius_);
  body_.setCcdSweptSphereRadius(radius_ * SWEPT_SPHERE_FACTOR);
}

void CharacterController::run(World& world, uint16_t group, uint16_t mask) {
  body_.enter(world, group, mask);
  group_ = group;
}

void CharacterController::stop() { body_.leave(); }

bool CharacterController::onGround() const { return groundNormal_.z >= SLOPE_LIMIT; }

void CharacterController::getPosition(math::Vector3& out) const { body_.getPosition(out); }

void CharacterController::setPosition(const math::Vector3& p) { body_.setPosition(p); }

void CharacterController::getVelocity(math::Vector3& out) const { body_.getVelocity(out); }

void CharacterController::setVelocity(math::Vector3 v, float) {
  if (onGround() && v.z <= 0.0f) {
    const math::Vector3& n = groundNormal_;
    // Picks v.z so that v · n = 0. Example: n = (0.6, 0, 0.8) and v = (1, 0, 0) give v.z = -0.75.
    // n.z is at least about 0.707 here, so the division is safe.
    v.z = -(n.x * v.x + n.y * v.y) / n.z;
    slopeAdjusted_ = true;
  }
  body_.setVelocity(v);
}

void CharacterController::update() {
  math::Vector3 v;
  body_.getVelocity(v);
  // A velocity bent along the slope is not a jump.
  if (slopeAdjusted_) {
    v.z = 0.0f;
    slopeAdjusted_ = false;
  }
  // The reach is the distance from the centre to the bottom of the body.
  groundStep(halfHeight_ + radius_, v.z);
}

void CharacterController::groundStep(float reach, float verticalSpeed) {
  // A body that is rising, as in a jump, is never pulled back down onto the ground.
  if (verticalSpeed > RISING_SPEED) {
    groundNormal_ = math::Vector3(0.0f, 0.0f, 0.0f);
    return;
  }
  math::Vector3 p;
  body_.getPosition(p);
  math::Vector3 below(p.x, p.y, p.z - reach * MARGIN);
  math::Vector3 hit, normal;
  // The ~group_ mask skips the controller's own group, and ray_ already skips the body itself. A
  // slope steeper than 45 degrees counts as no ground.
  if (!rayTest(p, below, static_cast<uint16_t>(~group_), hit, normal) || normal.z < SLOPE_LIMIT) {
    groundNormal_ = math::Vector3(0.0f, 0.0f, 0.0f);
    return;
  }
  // The extra height a slope needs so the rounded bottom clears it.
  float k = (1.0f / normal.z - 1.0f) * radius_;
  // Example: radius 0.5 and normal.z 0.8 give k = (1.25 - 1) * 0.5 = 0.125. A hit lower than
  // (halfHeight_ + 0.125) * 1.05 below the centre is treated as a drop, not as ground.
  if (hit.z < p.z - (halfHeight_ + k) * MARGIN) {  // a ledge: fall, don't snap down
    groundNormal_ = math::Vector3(0.0f, 0.0f, 0.0f);
    return;
  }
  groundNormal_ = normal;
  // The body is snapped so that its centre sits halfHeight_ + k above the hit point.
  body_.setPosition(math::Vector3(hit.x, hit.y, hit.z + halfHeight_ + k));
}

bool CharacterController::rayTest(const math::Vector3& from, const math::Vector3& to, uint16_t mask,
                                  math::Vector3& hitPoint, math::Vector3& hitNormal) {
  World* world = body_.world();
  if (!world) return false;
  // The filter is set again on every call because ray_ keeps whatever filter it was last given.
  ray_.setFilter(group_, mask);
  world->rayTest(from, to, ray_);
  if (!ray_.hasHit()) return false;
  hitPoint = ray_.hitPoint();
  hitNormal = ray_.hitNormal();
  return true;
}

}  // namespace wux::physics
