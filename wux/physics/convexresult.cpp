/*
 * Bridges the wrapper's C contact callback into the installed C++ dispatcher. It also holds the
 * handles of sweep results and contact tests, both of which report through that same callback. A
 * handler's exception is parked in one file-level slot until rethrowCollisionError hands it on.
 */
#include "wux/physics/convexresult.h"

#include <exception>
#include <stdexcept>
#include <utility>

namespace wux::physics {

namespace {
std::exception_ptr pendingError;
}

extern "C" void convexCollision(void* a, void* b, float* point) noexcept {
  // While an error is pending, every further report is dropped until it has been rethrown. The
  // point is copied into a Vector3 so the handler gets a math type.
  if (!a || !b || !point || pendingError || !dispatchCollisionContainer) return;
  math::Vector3 p(point[0], point[1], point[2]);
  try {
    dispatchCollisionContainer(static_cast<CollisionObjectContainer*>(a),
                               static_cast<CollisionObjectContainer*>(b), &p);
  } catch (...) {
    pendingError = std::current_exception();
  }
}

void rethrowCollisionError() {
  if (!pendingError) return;
  // The slot is cleared before the rethrow, so the next step or query starts clean.
  std::exception_ptr error = std::exchange(pendingError, nullptr);
  std::rethrow_exception(error);
}

ConvexResult::ConvexResult(CollisionObjectContainer container)
    : container_(std::move(container)),
      handle_(btConvexResultCallback_create(convexCollision, &container_)) {
  if (!handle_)
    throw std::runtime_error("wux.physics.convexresult: couldn't create a sweep result");
}

ConvexResult::~ConvexResult() { btConvexResultCallback_release(handle_); }

ContactTestCallback::ContactTestCallback()
    : handle_(btContactTestCallback_create(convexCollision)) {
  if (!handle_)
    throw std::runtime_error("wux.physics.convexresult: couldn't create a contact test");
}

ContactTestCallback::~ContactTestCallback() { btContactTestCallback_release(handle_); }

}  // namespace wux::physics
