/*
 * Builds pembrik_z's two beams and its charge glow as Animators in the owner's scene. Both beams
 * pair a beamPolyline drawing with a chargeShotMotion hit, take the boss as parent, and get the
 * same heavy-hit settings and charge-shot sound. The glow scatters 32 emitters over a half sphere.
 * At level 0 only, it also starts a level-1 glow of its own from a pool.
 */
#include "qel/enemies/pembrikzattacks.h"

#include <cmath>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/core/random.h"
#include "qel/core/units.h"
#include "qel/enemies/enemybuilder.h"
#include "qel/players/effects.h"
#include "qel/renderers/beam.h"
#include "qel/renderers/effect.h"
#include "qel/starters/spawners.h"
#include "qel/updaters/attached.h"
#include "qel/updaters/attachments.h"
#include "qel/updaters/attack.h"
#include "qel/updaters/component.h"
#include "qel/updaters/components.h"

namespace qel {

namespace {

constexpr Fraction ATTACK{1, 1};

// Runs after Animator::create because heavyHit builds the collision handler from the finished
// beam. Both beams get freeze 0.4, knockback 12 and angle 0.
void setHeavyHit(Animator* beam) {
  beam->attack.freeze = 0.4f;
  beam->attack.knockback = 12.0f;
  beam->attack.angle = 0.0f;
  beam->collision.handler = heavyHit()(beam);
}

}  // namespace

Animator* createPembrikZWaistBeam(Animator* boss) {
  // The drawn length and the hit length are both RANGE, so this beam hits exactly as far as it is
  // drawn.
  constexpr float RANGE = 10.0f, RADIUS = 0.8f, TIME = 6.0f;
  Animator* beam = Animator::create(
      *boss->scene, nullptr, "stand", beamPolyline(RANGE, RADIUS, TIME, 1, BeamColor::line),
      terminator(SpawnerFactory()),
      toComponent<AnimationSynchronizer, 2>(
          boss, std::vector<std::string>{"attack1_0", "attack1_1", "attack1_2"}),
      toComponent<LaserTurnController, 3>(boss, std::string("attack1_1"), -PI_F / 2.0f),
      toComponent<LaserTurnController, 3>(boss, std::string("attack1_2"), PI_F / 2.0f),
      keepFrontPosition(boss, 0.5f), chargeShotMotion(RANGE, RADIUS, ATTACK));
  beam->parent = boss;
  setHeavyHit(beam);
  return linkSE(beam, "$LIB/se/chargeshot.wav");
}

Animator* createPembrikZHandBeam(Animator* boss) {
  // The hit reaches five times as far as the drawn beam.
  constexpr float RANGE = 10.0f, RADIUS = 0.1f, TIME = 0.25f, REACH = 50.0f;
  Animator* beam = Animator::create(
      *boss->scene, nullptr, "stand", beamPolyline(RANGE, RADIUS, TIME, 5, BeamColor::line),
      terminator(SpawnerFactory()), chargeShotMotion(REACH, RADIUS, ATTACK));
  beam->parent = boss;
  setHeavyHit(beam);
  return linkSE(beam, "$LIB/se/chargeshot.wav");
}

// grow is level + 1. Level 0 gives particle size 0.3 and outward factor 8; level 1 gives 0.6 and
// 16. T is 1.2 at level 0 and 0.6 otherwise.
Animator* createPembrikZChargeEffect(int32_t level, Animator* owner) {
  constexpr int32_t N = 32;
  constexpr float SIZE = 0.3f, RANDOM = 0.5f, LIFE = 0.5f, L = 0.2f;
  const float grow = float(level + 1);
  const float T = level == 0 ? 1.2f : 0.6f;
  auto emitters = std::make_shared<std::vector<ParticleEmitter>>();
  for (int32_t i = 0; i < N; ++i) {
    // A point of the upper half of the sphere, moving straight out.
    const float u = float(fraction());
    const float v = float(fraction());
    // With u and v between 0 and 1, theta spans 0 to π, so sin(theta), the z coordinate, is never
    // negative.
    const float phi = 2.0f * PI_F * u, theta = PI_F * v;
    // The direction has length 1, since cos²θ(sin²φ + cos²φ) + sin²θ = 1, so each emitter starts
    // exactly L = 0.2 from the centre.
    const Vector3 p =
        Vector3(std::cos(theta) * std::sin(phi), std::cos(theta) * std::cos(phi), std::sin(theta)) *
        L;
    // Velocity is the position scaled by 8 × grow: 1.6 units a second at level 0 and 3.2 at level
    // 1.
    emitters->push_back({p, p * (8.0f * grow)});
  }
  std::vector<Animator::UpdaterFactory> list;
  list.push_back(syncParent(owner, Vector3(0.0f, 0.5f, 0.0f)));
  list.push_back(syncParent(owner, 100.0f));
  // Only level 0 adds the event, and the maker always asks for level 1, so the chain stops after
  // two glows.
  if (level == 0) {
    // The second stage is owned by this glow: its pool is this glow's own,
    // made while this glow is built, before its priority is set, so the
    // stage takes its place in front of the glow from the owner's.
    const auto stage = owner->priority + 2;
    list.push_back(events({{"stand", 20.0, Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f),
                            startFromPool({AnimatorMaker([stage](Animator* glow) {
                              // The new glow takes this glow as its owner, so its syncParent
                              // follows this glow rather than the boss.
                              Animator* second = createPembrikZChargeEffect(1, glow);
                              second->priority = stage;
                              return second;
                            })})}}));
  }
  list.push_back(terminator(SpawnerFactory()));
  Animator* glow = Animator::create(*owner->scene, nullptr, "stand",
                                    particle(ParticleShape::shine, SIZE * grow, RANDOM, LIFE,
                                             emitters, T, wux::video::WHITE, {192, 224, 255, 255}),
                                    std::span<const Animator::UpdaterFactory>(list));
  // Owner + 1 here and owner + 2 for the second stage keep the two stages one priority step apart.
  glow->priority = owner->priority + 1;
  return linkSE(glow, "$LIB/se/charge.wav");
}

}  // namespace qel
