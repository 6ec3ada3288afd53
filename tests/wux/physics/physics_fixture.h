// Shared helpers of the physics tests: game objects to put in containers and
// a dispatcher that records every report it receives.
#pragma once

#include <memory>
#include <vector>

#include "wux/math/vector.h"
#include "wux/physics/dispatcher.h"

namespace wux::physics::testing {

struct Thing : Collidable {
  explicit Thing(int id) : id(id) {}
  int id;
};
struct Other : Collidable {
  explicit Other(int id) : id(id) {}
  int id;
};

struct Hit {
  int a;  // id of the first object the handler received, -1 for none
  int b;
  math::Vector3 point;
};

inline std::vector<Hit>* recorded = nullptr;

inline void recordThings(Thing* a, Thing* b, math::Vector3* p) {
  if (recorded) recorded->push_back(Hit{a ? a->id : -1, b ? b->id : -1, *p});
}

inline CollisionObjectContainer container(int id) {
  return CollisionObjectContainer{std::make_shared<Thing>(id), 0};
}

// Installs a dispatcher over Thing with recordThings registered.
struct Recorder {
  Recorder() {
    recorded = &hits;
    add(dispatcher, &recordThings);
  }
  ~Recorder() { recorded = nullptr; }
  CollisionDispatcher<Thing> dispatcher;
  std::vector<Hit> hits;
};

}  // namespace wux::physics::testing
