// The orientation of every animator and camera, kept as three unit axes so
// that forward and up are read directly: front is local +y, right local +x,
// up local +z; the default orientation coincides with the world axes.
// Turning builds a quaternion between two directions, limits its angle and
// applies it to the axes; every turn re-normalises them and rebuilds
// right = front x up, so they stay unit however many turns are applied.
// Plain value; nothing here allocates or throws. getBillboardOrientation()
// hands out one shared orientation owned by this module.
#pragma once

#include "wux/math/matrix.h"
#include "wux/math/quaternion.h"
#include "wux/math/vector.h"

namespace wux::math {

struct Orientation {
  Vector3 front{0.0f, 1.0f, 0.0f};
  Vector3 right{1.0f, 0.0f, 0.0f};
  Vector3 up{0.0f, 0.0f, 1.0f};

  // m gets the columns right, front, up and position, bottom row 0 0 0 1.
  void toMatrix(Matrix& m, const Vector3& position) const;

  // Turns toward the unit direction by at most 2 * maxHalfAngle radians;
  // toward the exact opposite it turns about up.
  void lookat(const Vector3& direction, float maxHalfAngle);

  // Faces the unit direction at once (not normalised here), keeping up as
  // close to +z as possible.
  void lookat(const Vector3& direction);

  // Turns by at most 2 * maxHalfAngle so that up approaches world +z.
  void toHorizontal(float maxHalfAngle);

  // Turns by at most 2 * maxHalfAngle about front so that right becomes
  // horizontal; does nothing while front is within about 8 degrees of
  // vertical.
  void toRightHorizontal(float maxHalfAngle);

  // r = v.x right + v.y front + v.z up: a local direction in world terms.
  void toWorld(const Vector3& v, Vector3& r) const;
  void toWorld(Vector3& v) const;

  // Turns by angle radians about an axis given in local coordinates (not
  // normalised here).
  void rotate(const Vector3& localAxis, float angle);

 private:
  // Turns up and front by q, re-normalises them and rebuilds right.
  void apply(const Quaternion& q);
};

// A roll by angle radians about the view axis, for billboards: front
// (-sin a, cos a, 0), right (cos a, sin a, 0), up (0, 0, 1). The orientation
// is shared and overwritten by every call; copy it before the next one.
Orientation* getBillboardOrientation(float angle);

}  // namespace wux::math
