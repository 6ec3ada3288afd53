/*
 * Builds the bow's projectiles as new animators in the archer's scene: the arrow, the charged beam
 * and the glow that follows the bow while the archer charges. Each maker sets the attack record
 * and a hit handler that shows an effect. The three factories at the end pass the makers to the
 * shot starters.
 */
#include "qel/players/bow.h"

#include <string>
#include <utility>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/core/transitions.h"
#include "qel/players/effects.h"
#include "qel/players/striker.h"
#include "qel/renderers/beam.h"
#include "qel/renderers/meshcomponent.h"
#include "qel/renderers/meshes.h"
#include "qel/renderers/skinnedmesh.h"
#include "qel/starters/shots.h"
#include "qel/updaters/attachments.h"
#include "qel/updaters/attack.h"
#include "qel/updaters/components.h"
#include "qel/updaters/templates.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"

namespace qel {

namespace {

// The arrow's flight speed, in units per second, passed to arrowMotion.
constexpr float ARROW_SPEED = 20.0f;
// The beam's length, radius and lifetime are shared by its polyline renderer and chargeShotMotion,
// so the drawn beam matches the space it hurts.
constexpr float RANGE = 10.0f;
constexpr float RADIUS = 0.1f;
constexpr float TIME = 0.25f;

}  // namespace

Animator* createArrow(Animator* archer) {
  auto mesh = firstPart("$LIB/player/bow/wood/woodarrow.wuxm", graphicContextOf(archer));
  Animator* a = Animator::create(
      *archer->scene, nullptr, "stand", loadMesh(mesh, {animation("stand", 2.0)}),
      arrowMotion(archer, ARROW_SPEED, 0.0f),
      transitions({TransitionSource{{}, TransitionPosition{100, "stand"}, collides()}}),
      terminator(SpawnerFactory()));
  // Parenting the arrow to the archer links the arrow's hits to its shooter.
  a->parent = archer;
  a->attack.freeze = 1.0f / 30.0f;
  a->attack.knockback = 4.0f;
  a->attack.angle = 0.0f;
  a->collision.handler = showCollisionEffect(a, hit1Effect());
  return a;
}

Animator* createArrowBeam(Animator* archer) {
  Fraction damage{2, 3};
  const bool special = applyHissatsuSkill(archer->skills, damage);
  Animator* a = Animator::create(
      *archer->scene, nullptr, "stand", beamPolyline(RANGE, RADIUS, TIME, 1, BeamColor::line),
      chargeShotMotion(RANGE, RADIUS, damage), multiAttack(8u), terminator(SpawnerFactory()));
  a->parent = archer;
  a->attack.freeze = 0.4f;
  a->attack.knockback = 8.0f;
  a->attack.angle = 0.0f;
  a->collision.handler = showCollisionEffect(a, special ? hissatsuEffect() : hit2Effect());
  return a;
}

Animator* createChargeShot(Animator* archer, bool shine) {
  auto armature = armatureOf("$LIB/player/bow/chargeshoteffect/armature.wuxa");
  auto mesh = firstPart(
      std::string("$LIB/player/bow/chargeshoteffect/") + (shine ? "shine" : "particle") + ".wuxm",
      graphicContextOf(archer));
  // Billboard keeps the glow facing the camera.
  mesh->material()->billboard = true;
  std::vector<TransitionSource> rows;
  // Only the shine gets a row. It turns "ready" when the archer moves into "chargeshot1", while
  // the particles stay in "stand".
  if (shine)
    rows.push_back(TransitionSource{
        {"stand"}, TransitionPosition{0, "ready"}, parentTranslates(archer, "chargeshot1")});
  return Animator::create(*archer->scene, nullptr, archer, "stand",
                          loadMesh(armature, MeshList{mesh}), transitions(std::move(rows)),
                          syncParent(archer, Vector3(0.1f, 0.4f, 0.2f)),
                          toComponent<AnimationSynchronizer, 2>(
                              archer, std::vector<std::string>{"chargeshot0", "chargeshot1"}));
}

// Wraps each maker in its starter so the starter can build animators on demand.
SpawnerFactory shotArrow() { return shotArrow(AnimatorMaker(&createArrow)); }
SpawnerFactory chargeShot() { return chargeShot(AnimatorMaker(&createArrowBeam)); }
SpawnerFactory chargeShotEffect() { return chargeShotEffect(ChargeShotMaker(&createChargeShot)); }

}  // namespace qel
