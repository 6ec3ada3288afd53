/*
 * Builds the right attack's blade of light as a child of owner. A SwordPolylineComponent supplies
 * both its renderer and its updater, a terminator with an empty spawner factory ends it, and its
 * hits use the hit2 effect with a fixed freeze, knock-back and angle.
 */
#include "qel/players/scythe.h"

#include <memory>

#include "qel/core/combinators.h"
#include "qel/players/effects.h"
#include "qel/players/swordtrails.h"

namespace qel {

Animator* createScytheRAttack(Animator* owner) {
  auto blade = std::make_shared<SwordPolylineComponent>();
  Animator* a = Animator::create(*owner->scene, nullptr, owner, "run", blade->rendererFactory(),
                                 blade->updaterFactory(), terminator(SpawnerFactory()));
  a->attack.freeze = 0.4f;
  a->attack.knockback = 6.0f;
  a->attack.angle = 0.0f;
  a->collision.handler = showCollisionEffect(a, hit2Effect());
  return a;
}

}  // namespace qel
