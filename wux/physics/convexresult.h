// wux.physics.convexresult: the collision callback the wrapper calls for
// every contact (convexCollision), and the result objects of sweeps and
// contact tests that report through it. ConvexResult keeps the sweeping
// party's container, whose address the wrapper reports, so it never moves.
// convexCollision never lets an exception into the wrapper: the first one a
// handler throws is kept, later reports of that step or query are dropped,
// and the World rethrows it when the call returns (rethrowCollisionError).
#pragma once

#include "wux/physics/bullet.h"
#include "wux/physics/dispatcher.h"

namespace wux::physics {

// Hands (a, b, point) to dispatchCollisionContainer. Ignored when either
// pointer is null or no dispatcher is installed.
extern "C" void convexCollision(void* a, void* b, float* point) noexcept;

// Rethrows (once) the exception a collision handler raised, if any.
void rethrowCollisionError();

class ConvexResult {
 public:
  explicit ConvexResult(CollisionObjectContainer container);
  virtual ~ConvexResult();
  ConvexResult(const ConvexResult&) = delete;
  ConvexResult& operator=(const ConvexResult&) = delete;

  virtual btConvexResultCallback* bulletInstance() const { return handle_; }
  const CollisionObjectContainer& container() const { return container_; }

 private:
  CollisionObjectContainer container_;
  btConvexResultCallback* handle_;
};

class ContactTestCallback {
 public:
  ContactTestCallback();
  virtual ~ContactTestCallback();
  ContactTestCallback(const ContactTestCallback&) = delete;
  ContactTestCallback& operator=(const ContactTestCallback&) = delete;

  virtual btContactTestCallback* bulletInstance() const { return handle_; }

 private:
  btContactTestCallback* handle_;
};

}  // namespace wux::physics
