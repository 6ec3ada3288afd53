/*
 * Builds the volmitar's left shot and explosion, the right beam, muzzle effects, charge glows and
 * the star bullet, each as one new animator in the shooter's scene. Attackers get their parent set
 * to the shooter after creation, then their freeze, knock-back, angle and a hit-effect collision
 * handler. The left shot hands createVolmitarLExplosion to its cursor motion, and the explosion
 * fires its billboard event at frame 0 of stand. The star creates its trail and ties it to itself
 * with sync. The four starters at the end bind these makers into the overloads that take makers.
 */
#include "qel/players/volmitar.h"

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/core/random.h"
#include "qel/core/transitions.h"
#include "qel/core/units.h"
#include "qel/players/effects.h"
#include "qel/players/striker.h"
#include "qel/renderers/beam.h"
#include "qel/renderers/effect.h"
#include "qel/renderers/meshcomponent.h"
#include "qel/renderers/meshes.h"
#include "qel/renderers/skinnedmesh.h"
#include "qel/starters/shots.h"
#include "qel/updaters/attachments.h"
#include "qel/updaters/attack.h"
#include "qel/updaters/components.h"
#include "qel/updaters/movement.h"
#include "qel/updaters/templates.h"

namespace qel {

using wux::video::Color;
using wux::video::WHITE;

namespace {

// Range, radius and lifetime of the right beam, given both to beamPolyline and, for range and
// radius, to chargeShotMotion.
constexpr float R_RANGE = 10.0f;
constexpr float R_RADIUS = 1.0f;
constexpr float R_TIME = 1.33f;
// Moves the star forward and is also subtracted from the trail particles' y velocity.
constexpr float STAR_VELOCITY = 5.0f;
// The end colour of the right muzzle particles; they start white.
constexpr Color GLOW{160, 224, 255, 255};
// The frames of the left attack at which its three shots fire; the charge
// starts at frame 18, so glow i lives until about shot 2 − i.
constexpr std::array<float, 3> L_SHOT_FRAMES = {73.0f, 55.0f, 34.0f};
constexpr float L_CHARGE_FRAME = 18.0f;
// The right glow syncs over 43 frames and grows for (43 − 1)/30 = 1.4 s.
constexpr float R_CHARGE_FRAMES = 43.0f;

// A function-local static is built on the first call, and C++ makes that first build run once.
// After that every left effect shares the same source.
SkinnedBillboardSource* leftEffectSource() {
  static SkinnedBillboardSource source = volmitarLEffectSource();
  return &source;
}

}  // namespace

SkinnedBillboardSource volmitarLEffectSource() {
  return SkinnedBillboardSource{"$LIB/action/hiteffect/armature.wuxa",
                                "$LIB/action/hiteffect/body.wuxm", "$LIB/se/hit1.wav"};
}

// Animator::create is called here without a parent, so the parent is assigned afterwards.
Animator* createVolmitarL(Animator* shooter) {
  Animator* a =
      Animator::create(*shooter->scene, nullptr, "stand",
                       loadBillboard(armatureOf("$LIB/player/volmitar/l/shot/armature.wuxa"),
                                     {"$LIB/player/volmitar/l/shot/billboard.wuxm"}),
                       cursorShotMotion(shooter, &createVolmitarLExplosion));
  a->parent = shooter;
  return a;
}

// The billboard spawns at frame 0 of stand, when the explosion starts.
Animator* createVolmitarLExplosion(Animator* shooter) {
  EventSource billboard;
  billboard.animation = "stand";
  billboard.frame = 0.0;
  billboard.spawnerFactory = volmitarLExplosionBillboard();
  Animator* a = Animator::create(
      *shooter->scene, nullptr, "stand",
      loadMesh(armatureOf("$LIB/player/volmitar/l/explosion/ring_armature.wuxa"),
               std::vector<std::string>{"$LIB/player/volmitar/l/explosion/ring.wuxm"}),
      toComponent<ExplosionAttacker, 4>(2.0f, Fraction{1, 2}, 0.0f, 8u),
      events({std::move(billboard)}), terminator(SpawnerFactory()));
  a->parent = shooter;
  a->attack.freeze = 1.0f / 30.0f;
  a->attack.knockback = 4.0f;
  a->attack.angle = 0.0f;
  a->collision.handler = showCollisionEffect(a, hit1Effect());
  return a;
}

Animator* createVolmitarLEffect(Animator* shooter) {
  return createSkinnedBillboard(leftEffectSource(), shooter->scene);
}

// damage starts at 1/1, and applyHissatsuSkill may change it. Its result picks the hissatsu effect
// over hit2.
Animator* createVolmitarR(Animator* shooter) {
  Fraction damage{1, 1};
  const bool special = applyHissatsuSkill(shooter->skills, damage);
  Animator* a = Animator::create(*shooter->scene, nullptr, "stand",
                                 beamPolyline(R_RANGE, R_RADIUS, R_TIME, 1, BeamColor::line),
                                 chargeShotMotion(R_RANGE, R_RADIUS, damage), multiAttack(8u),
                                 syncParentOrientation(shooter, Vector3(0.0f, 0.82f, 0.0f)),
                                 animationSynchronizer(shooter), terminator(SpawnerFactory()));
  a->parent = shooter;
  // A hit freeze of 1/16 s.
  a->attack.freeze = 0.0625f;
  a->attack.knockback = 12.0f;
  a->attack.angle = 0.0f;
  a->collision.handler = showCollisionEffect(a, special ? hissatsuEffect() : hit2Effect());
  return a;
}

Animator* createVolmitarREffect(Animator* shooter) {
  constexpr int N = 32;
  std::vector<ParticleEmitter> emitters(N);
  for (int i = 0; i < N; ++i) {
    // 32 emitters on a circle of radius 0.5 in the xz plane, each moving outward at 1 and downward
    // at 1. i = 8 gives a = π/2, position (0, 0, 0.5) and velocity (0, −1, 1).
    const double a = double(i) * 2.0 * PI / double(N);
    const float c = float(std::cos(a)), s = float(std::sin(a));
    emitters[size_t(i)] = ParticleEmitter{Vector3(0.5f * c, 0.0f, 0.5f * s), Vector3(c, -1.0f, s)};
  }
  return Animator::create(*shooter->scene, nullptr, "stand",
                          particleEffect(ParticleShape::shine, 1.0f, 0.5f, 0.5f,
                                         std::move(emitters), 0.25f, WHITE, GLOW),
                          terminator(SpawnerFactory()));
}

Animator* createVolmitarLChargeEffect(Animator* shooter, int32_t level) {
  // The level is checked before it indexes L_SHOT_FRAMES.
  if (level < 0 || level > 2)
    throw std::invalid_argument("createVolmitarLChargeEffect: no level " + std::to_string(level));
  Color tint{192, 192, 192, 255};
  (level == 0 ? tint.r : level == 1 ? tint.g : tint.b) = 255;
  // The glow's sync length in frames: level 0 gives 73 − 18 = 55, level 1 gives 37, level 2 gives
  // 16.
  const float frames = L_SHOT_FRAMES[size_t(level)] - L_CHARGE_FRAME;
  return Animator::create(*shooter->scene, nullptr, "stand",
                          shine(0.2f, 1.0f, float(level) / 3.0f, 1.0f, 0.25f, WHITE, tint),
                          syncParent(shooter, frames),
                          syncParent(shooter, Vector3(0.0f, 0.9f, 0.0f)));
}

Animator* createVolmitarRChargeEffect(Animator* shooter, int32_t level) {
  if (level < 0 || level > 1)
    throw std::invalid_argument("createVolmitarRChargeEffect: no level " + std::to_string(level));
  // Level 1 gives {128, 192, 255}; level 0 gives {128, 128, 255}.
  const Color tint = level == 1 ? Color{128, 192, 255, 255} : Color{128, 128, 255, 255};
  const float grow = float((R_CHARGE_FRAMES - 1.0f) / 30.0);
  return Animator::create(*shooter->scene, nullptr, "stand",
                          shine(1.0f, 2.0f, float(level) / 3.0f, 1.0f, 0.0625f, grow, WHITE, tint),
                          syncParent(shooter, R_CHARGE_FRAMES),
                          syncParent(shooter, Vector3(0.0f, 0.82f, -0.02f)));
}

Animator* createStarBullet(Animator* shooter) {
  auto mesh = firstPart("$LIB/player/volmitar/mini/star.wuxm", graphicContextOf(shooter));
  // run spins one full turn per second and switches to end after 2 s. Movement and the sphere
  // attacker run only in run, and the terminator only in end.
  Animator* star = Animator::create(
      *shooter->scene, nullptr, "run",
      loadMesh(mesh, {animation("run", 1.0, {linearRotation(float(2.0 * PI))}),
                      animation("end", 0.25, {linearScale(1.0f, 0.0f)})}),
      transitions({TransitionSource{{"run"}, TransitionPosition{0, "end"}, elapses(2.0)}}),
      updaters({updaterSource({"run"}, moveForward(STAR_VELOCITY)),
                updaterSource({"run"}, movingSphereAttacker(shooter, 0.5f)),
                updaterSource({"end"}, terminator(SpawnerFactory()))}));
  star->parent = shooter;
  star->attack.freeze = 8.0f / 30.0f;
  star->attack.knockback = 4.0f;
  star->attack.angle = 0.0f;
  star->collision.handler = showCollisionEffect(star, hit1Effect());

  constexpr int N = 16;
  std::vector<ParticleEmitter> emitters(N);
  for (ParticleEmitter& e : emitters) {
    // Each emitter takes a random radius up to 1 and a random angle. Its velocity is twice its
    // offset, minus the star's speed along y. r = 0.5 at a = 0 gives position (0.5, 0, 0) and
    // velocity (1, −5, 0).
    const double r = fraction();
    const double a = 2.0 * PI * fraction();
    const float x = float(r * std::cos(a)), y = float(r * std::sin(a));
    e.position = Vector3(x, y, 0.0f);
    e.velocity = Vector3(2.0f * x, 2.0f * y - STAR_VELOCITY, 0.0f);
  }
  Animator* trail = Animator::create(*shooter->scene, nullptr, "stand",
                                     particleEffect(ParticleShape::starMesh, 0.5f, 0.5f, 1.0f,
                                                    std::move(emitters), -1.0f, WHITE, WHITE),
                                     syncParentOrientation(star, Vector3(0.0f, 0.0f, 0.0f)));
  // The priority is set to one above the star's, and sync ties the trail to the star. Only the
  // star is returned.
  trail->priority = star->priority + 1;
  trail->sync(star);
  return star;
}

// Binds the plain makers into the overload that takes makers.
SpawnerFactory shotVolmitarL() {
  return shotVolmitarL(AnimatorMaker(&createVolmitarL), AnimatorMaker(&createVolmitarLEffect));
}
SpawnerFactory shotVolmitarR() {
  return shotVolmitarR(AnimatorMaker(&createVolmitarR), AnimatorMaker(&createVolmitarREffect));
}
SpawnerFactory addVolmitarLChargeEffect() {
  // The left charge also gets createRing as its ring maker.
  return addVolmitarLChargeEffect(RingMaker(&createRing),
                                  ChargeEffectMaker(&createVolmitarLChargeEffect));
}
SpawnerFactory addVolmitarRChargeEffect() {
  return addVolmitarRChargeEffect(ChargeEffectMaker(&createVolmitarRChargeEffect));
}

}  // namespace qel
