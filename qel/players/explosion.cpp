/*
 * Builds a layered explosion from the settings of an ExplosionSource. createShine builds the ring
 * and fire animators first, then a swelling-smoke shine whose events start the fire at frame 4
 * (large) or 2 and the ring at frame 6. The ring carries the explosion's attack, and a large
 * explosion's fire starts a smoke cloud at frame 12. create adds the explosion sound to the shine.
 * Each call builds fresh sub-animators, which the shine's events then enter directly.
 */
#include "qel/players/explosion.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/core/random.h"
#include "qel/core/units.h"
#include "qel/players/effects.h"
#include "qel/renderers/effect.h"
#include "qel/updaters/components.h"
#include "qel/updaters/templates.h"

namespace qel {

using wux::base::curry;

namespace {

constexpr float RANDOM = 0.5f;

// Enters a through the given starter. The spawner curries a, so each spawn enters that one
// animator.
Animator* enterAnimator(Animator* a, Animator::Starter* s) { return a->enter(s); }

// A spawner factory whose spawner enters a at the spawn pose.
SpawnerFactory start(Animator* a) { return pass(Animator::Spawner(curry(&enterAnimator, a))); }

// Runs at each start of the shine and puts it in the group that attacks every side.
void attackAll(Animator* a) { a->group = ExplosionSource::ATTACK_ALL_GROUP; }

// Emitter 0 at the centre, 1..6 on a hexagon of radius r, moving outward
// as fast as they are far.
std::vector<ParticleEmitter> hexagon(float r) {
  // Emitter 0 keeps its default values, at the centre.
  std::vector<ParticleEmitter> out(7);
  for (int i = 1; i <= 6; ++i) {
    const double a = 2.0 * PI * double(i - 1) / 6.0;
    const Vector3 p(float(double(r) * std::cos(a)), float(double(r) * std::sin(a)), 0.0f);
    // Velocity equals position, so each emitter moves outward at speed r.
    out[size_t(i)] = ParticleEmitter{p, p};
  }
  return out;
}

}  // namespace

Animator* ExplosionSource::create(Animator* parent) const {
  // The explosion sound is attached to the shine, which is the animator callers start.
  return linkSE(createShine(parent), "$LIB/se/explosion.wav");
}

Animator* ExplosionSource::createShine(Animator* parent) const {
  Animator* ring = createRing(parent);
  Animator* fire = createFire(parent);
  // k scales the particle size and, for small explosions, the hexagon radius. For example, large
  // with size 3 gives particles of size 2 and radius 1.5, while small with size 3 gives particles
  // of 0.75 and radius 0.75.
  const float k = large ? 2.0f / 3.0f : 0.25f;
  const float r = large ? size / 2.0f : k * size;
  // The shine has the parent as parent and syncs to the parent's animation.
  Animator* a = Animator::create(
      *parent->scene, nullptr, parent, "stand",
      particleEffect(ParticleShape::swellingSmoke, k * size, RANDOM, 0.5f, hexagon(r), 0.25f,
                     shineStart, shineEnd),
      events({EventSource{
                  .animation = "stand", .frame = large ? 4.0 : 2.0, .spawnerFactory = start(fire)},
              EventSource{.animation = "stand",
                          .frame = 6.0,
                          .direction = Vector3(0.0f, 0.0f, 1.0f),
                          .spawnerFactory = start(ring)}}),
      animationSynchronizer(parent), terminator(SpawnerFactory()));
  // Added only when attacksAll is set.
  if (attacksAll) a->addEvent(curry(&attackAll), nullptr);
  return a;
}

Animator* ExplosionSource::createRing(Animator* parent) const {
  // The ring grows to 1.5 × size in 1/3 and attacks through ExplosionAttacker with size, damage,
  // 2/9 and hits.
  Animator* a = Animator::create(*parent->scene, nullptr, parent, "stand",
                                 ring(1.5f * size, 1.0f / 3.0f, ringStart, ringEnd),
                                 toComponent<ExplosionAttacker, 4>(size, damage, 2.0f / 9.0f, hits),
                                 terminator(SpawnerFactory()));
  // A multi-hit ring uses hit-stop 1/30 and knock-back 4. A single hit uses hit-stop 16/30 and
  // knock-back 8.
  a->attack.freeze = float(hits > 1 ? 1 : 16) / 30.0f;
  a->attack.knockback = hits > 1 ? 4.0f : 8.0f;
  a->attack.angle = 0.0f;
  a->collision.handler = showCollisionEffect(a, hit2Effect());
  return a;
}

Animator* ExplosionSource::createFire(Animator* parent) const {
  // For example, size 3 gives d = 2 when large and 1.5 when small.
  const float d = (large ? 2.0f / 3.0f : 0.5f) * size;
  std::vector<ParticleEmitter> emitters;
  if (large) {
    // A large fire reuses the hexagon at radius 2/3 × size, which equals d.
    emitters = hexagon(2.0f / 3.0f * size);
  } else {
    emitters.resize(7);
    // The small fire places 7 emitters at distance d, stepping by the golden angle. Emitter 0 sits
    // at (d, 0, 0), and each moves outward at speed d.
    for (int i = 0; i < 7; ++i) {
      const double a = double(i) * GOLDEN_ANGLE;
      const Vector3 p(float(double(d) * std::cos(a)), float(double(d) * std::sin(a)), 0.0f);
      emitters[size_t(i)] = ParticleEmitter{p, p};
    }
  }
  RendererFactory renderer = particleEffect(ParticleShape::swellingSmoke, d, RANDOM, 1.0f,
                                            std::move(emitters), 0.5f, fireStart, fireEnd);
  // Small fires pass this empty factory and have no smoke event.
  Animator::UpdaterFactory smoke;
  if (large)
    smoke = events({EventSource{
        .animation = "stand", .frame = 12.0, .spawnerFactory = start(createSmoke(parent))}});
  return Animator::create(*parent->scene, nullptr, "stand", std::move(renderer), std::move(smoke),
                          terminator(SpawnerFactory()));
}

Animator* ExplosionSource::createSmoke(Animator* parent) const {
  // 32 still emitters at random angles and random radii up to size, which makes the cloud denser
  // toward the centre.
  std::vector<ParticleEmitter> emitters(32);
  for (ParticleEmitter& e : emitters) {
    const double r = double(size) * fraction();
    const double a = 2.0 * PI * fraction();
    e.position = Vector3(float(r * std::cos(a)), float(r * std::sin(a)), 0.0f);
    e.velocity = Vector3(0.0f, 0.0f, 0.0f);
  }
  return Animator::create(*parent->scene, nullptr, "stand",
                          particleEffect(ParticleShape::swellingSmoke, size / 2.0f, RANDOM, 1.0f,
                                         std::move(emitters), 0.5f, smokeStart, smokeEnd),
                          terminator(SpawnerFactory()));
}

}  // namespace qel
