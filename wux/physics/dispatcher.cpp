#include "wux/physics/dispatcher.h"

#include <utility>

namespace wux::physics {

ContainerCallback dispatchCollisionContainer;

namespace {
const void* installedBy = nullptr;
}

namespace detail {

void install(const void* owner, ContainerCallback callback) {
  dispatchCollisionContainer = std::move(callback);
  installedBy = owner;
}

// A dispatcher that goes away must not stay reachable from the global.
void uninstall(const void* owner) {
  if (installedBy != owner) return;
  dispatchCollisionContainer.reset();
  installedBy = nullptr;
}

}  // namespace detail

}  // namespace wux::physics
