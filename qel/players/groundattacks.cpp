/*
 * Makes two mesh animators from the same action folder, each entered under its owner and run on
 * "run". One is the shock wave, which carries an ExplosionAttacker and heavy hit settings. The
 * other is the rock upheaval, which has no attacker or collision handler.
 */
#include "qel/players/groundattacks.h"

#include <string>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/players/effects.h"
#include "qel/renderers/skinnedmesh.h"
#include "qel/updaters/attack.h"
#include "qel/updaters/component.h"
#include "qel/updaters/components.h"
#include "wux/system/scene.h"

namespace qel {

Animator* createVirleshShockwave(Animator* owner) {
  constexpr float L = 4.0f;
  Animator* wave = Animator::create(
      *owner->scene, nullptr, owner, "run",
      loadMesh(armatureOf("$LIB/action/jimentatakitsuke/armature_shockwave.wuxa"),
               std::vector<std::string>{"$LIB/action/jimentatakitsuke/shockwave.wuxm"}),
      toComponent<ExplosionAttacker, 4>(L, Fraction{1, 1}, 0.2f, uint32_t(1)),
      terminator(SpawnerFactory()));
  // The hit settings are written after creation, on top of whatever Animator::create set up.
  wave->attack.freeze = 0.4f;
  wave->attack.knockback = 8.0f;
  wave->attack.angle = 0.0f;
  // On every collision the hit2 effect is shown at the contact.
  wave->collision.handler = showCollisionEffect(wave, hit2Effect());
  return linkSE(wave, "$LIB/se/stamp.wav");
}

Animator* createIwamoriagari(Animator* owner) {
  return Animator::create(
      *owner->scene, nullptr, owner, "run",
      loadMesh(armatureOf("$LIB/action/jimentatakitsuke/armature_iwamoriagari.wuxa"),
               std::vector<std::string>{"$LIB/action/jimentatakitsuke/iwamoriagari.wuxm"}),
      terminator(SpawnerFactory()));
}

}  // namespace qel
