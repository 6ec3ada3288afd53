/*
 * Keeps the program's one Wiring in a function-local static; wire() overwrites it and wiring()
 * reads it.
 */
#include "qel/core/wiring.h"

#include <utility>

namespace qel {

namespace {

Wiring& current() {
  static Wiring w;
  return w;
}

}  // namespace

void wire(Wiring w) {
  current() = std::move(w);
  installCollisionRule();
}

const Wiring& wiring() { return current(); }

}  // namespace qel
