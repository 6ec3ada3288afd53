/*
 * Builds the thrown dagger and the flash shown where it turns, and hands both makers to the dagger
 * starters together with the shared DaggerState. The bullet combines a spinning mesh, a trail that
 * its renderer and updater share, DaggerMotion driven by the state, and a sphere attacker. The
 * special-move skill can wrap that attacker with a critical band of distance.
 */
#include "qel/players/dagger.h"

#include <memory>
#include <utility>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/core/transitions.h"
#include "qel/players/effects.h"
#include "qel/players/striker.h"
#include "qel/renderers/effect.h"
#include "qel/renderers/meshcomponent.h"
#include "qel/renderers/meshes.h"
#include "qel/renderers/streaks.h"
#include "qel/starters/strikes.h"
#include "qel/updaters/components.h"
#include "qel/updaters/templates.h"

namespace qel {

using wux::video::Color;
using wux::video::WHITE;

namespace {

// Flight speed passed to DaggerMotion.
constexpr float SPEED = 20.0f;

// The special-move rule around the dagger's attack: without the skill the
// attack as it is; with it, four times the thrower's attack between 4 and
// 5 units of flight.
Animator::UpdaterFactory hissatsuMotion(Animator* thrower, Animator::UpdaterFactory attacker) {
  // The fraction is only a probe here: the skill's return value alone decides whether the critical
  // band is added.
  Fraction bonus{1, 1};
  if (!applyHissatsuSkill(thrower->skills, bonus)) return attacker;
  // Between 4 and 5 units of flight the factor goes from 1 to 4 and the hit effect switches to the
  // special-move one.
  return pack(attacker, toComponent<CriticalDistance, 7>(
                            4.0f, 5.0f, Fraction{1, 1}, Fraction{4, 1},
                            showCollisionEffect(thrower, daggerHitEffect()),
                            showCollisionEffect(thrower, hissatsuEffect()), thrower));
}

}  // namespace

Animator* createDaggerBullet(DaggerState* state, Animator* thrower) {
  // Shared by the trajectory renderer and its updater, which gets the raw pointer, so both work on
  // the same trail.
  auto trail = daggerTrail("$LIB/player/trajectory.png");
  auto mesh = firstPart("$LIB/player/dagger/steel/bullet.wuxm", graphicContextOf(thrower));
  Animator* a = Animator::create(
      *thrower->scene, nullptr, thrower, "run",
      pack(loadMesh(mesh, {animation("run", 2.0)}), ballTrajectoryRenderer(trail)),
      transitions({TransitionSource{{}, TransitionPosition{100, "run"}, collidesWithTerrain()}}),
      terminator(SpawnerFactory()), toComponent<DaggerMotion, 2>(SPEED, state),
      hissatsuMotion(thrower, movingSphereAttacker(thrower, 0.2f)),
      toComponent<BallTrajectoryUpdater, 1>(trail.get()));
  setDaggerHit(a);
  // Set after setDaggerHit, so this plain hit effect is the bullet's final handler.
  a->collision.handler = showCollisionEffect(a, daggerHitEffect());
  return a;
}

Animator* createDaggerTurningPoint(Animator* owner) {
  // A short white-to-pale-blue shine burst from 64 tetrahedral emitters, which ends through its
  // terminator.
  return Animator::create(*owner->scene, nullptr, "stand",
                          particleEffect(ParticleShape::shine, 0.3f, 0.5f, 0.5f,
                                         tetrahedronEmitters(64, 0.2f, 8.0f, 4.0f), 8.0f, WHITE,
                                         Color{192, 224, 255, 255}),
                          terminator(SpawnerFactory()));
}

SpawnerFactory addDaggerTurningPoint(DaggerState* state) {
  return addDaggerTurningPoint(state, AnimatorMaker(&createDaggerTurningPoint));
}

SpawnerFactory throwDagger(DaggerState* state) {
  return throwDagger(state, DaggerBulletMaker(&createDaggerBullet));
}

}  // namespace qel
