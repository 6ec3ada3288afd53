/*
 * Builds the gersk specials as animators wired through pooled spawners. The fire swing carries a
 * flaming blade whose three events spawn fire particles, and each particle spawns a fire ring; the
 * FractionOf damage is moved down that chain. The dokan is the flash of dokanSource, whose event
 * shoots two pooled beam cores that cross at its centre, and only one of them has an attacker. The
 * four-of-a-kind parts are a timed copy of the player, a circle of rising sparks, and a short
 * laser with its billboard.
 */
#include "qel/players/gersk.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/core/pool.h"
#include "qel/core/units.h"
#include "qel/players/effects.h"
#include "qel/players/swordtrails.h"
#include "qel/renderers/beam.h"
#include "qel/renderers/effect.h"
#include "qel/renderers/meshcomponent.h"
#include "qel/renderers/meshes.h"
#include "qel/starters/spawners.h"
#include "qel/updaters/attached.h"
#include "qel/updaters/components.h"
#include "qel/updaters/dispatch.h"
#include "qel/updaters/templates.h"
#include "qel/updaters/weaponmotions.h"

namespace qel {

using wux::base::curry;
using wux::video::Color;
using wux::video::WHITE;

namespace {

constexpr Color SPARK_FROM{128, 0, 0, 255};
constexpr Color SPARK_TO{255, 0, 64, 255};

// A spawner made now for the owner, handed to events of another animator.
SpawnerFactory boundTo(Animator* owner, SpawnerFactory factory) { return pass(factory(owner)); }

// These adapters put the bound argument first, so curry can fix it while the pool supplies the
// owner.
Animator* fireParticle(FractionOf& damage, Animator* owner) {
  return createGerskSwingFireParticle(damage, owner);
}
Animator* fireRing(FractionOf& damage, Animator* owner) {
  return createGerskFireRing(damage, owner);
}
Animator* core(bool hits, Animator* owner) { return createDokanCore(hits, owner); }

// Rising sparks of the dokans at the emitter positions, with the charge sound.
Animator* risingSparks(Animator* owner, std::vector<Vector3> positions, float emitTime) {
  std::vector<ParticleEmitter> emitters;
  // Every emitter shoots straight up at 2 along z from its own position.
  for (const Vector3& p : positions) emitters.push_back({p, Vector3(0.0f, 0.0f, 2.0f)});
  Animator* a =
      Animator::create(*owner->scene, nullptr, "stand",
                       particleEffect(ParticleShape::shine, 0.4f, 0.5f, 0.5f, std::move(emitters),
                                      emitTime, SPARK_FROM, SPARK_TO),
                       terminator(SpawnerFactory()));
  return linkSE(a, "$LIB/player/volmitar/l/charge.wav");
}

struct DokanCores {
  Spawner plain;
  Spawner hitting;
};

void fireCores(const std::shared_ptr<DokanCores>& cores, Animator* flash) {
  // h is the sine of 45 degrees and 4h is about 2.83. Both cores therefore start 4 units out on
  // the negative-y side, one on each diagonal, and each heads diagonally toward the centre, where
  // they cross.
  const float h = 0.7071068f;
  flash->execute(Vector3(-4.0f * h, -4.0f * h, 0.0f), Vector3(h, h, 0.0f), cores->plain);
  flash->execute(Vector3(2.828427f, -2.828427f, 0.0f), Vector3(-h, h, 0.0f), cores->hitting);
}

}  // namespace

Animator* createGerskSwingFire(FractionOf damage, Animator* owner) {
  auto blade = std::make_shared<SwordPolylineComponent>();
  blade->type = SwordPolylineComponent::Type::fire;
  // The blade takes its copy before damage is moved into the particle spawner below.
  blade->damageSource = damage;
  SpawnerFactory fire;
  {
    // Three rows fire it at each run.
    ManyAtOnce rows(3);
    fire = boundTo(owner, startFromPool({AnimatorMaker(curry(&fireParticle, std::move(damage)))}));
  }
  const Vector3 ahead(0.0f, 1.0f, 0.0f);
  // Events at run times 1, 2 and 3 place fire at 2.5, 4 and 5.5 along y, each 1.5 further out, all
  // through the same spawner.
  Animator* a = Animator::create(
      *owner->scene, nullptr, owner, "run", blade->rendererFactory(), blade->updaterFactory(),
      events({EventSource{"run", 1.0, Vector3(0.0f, 2.5f, 0.0f), ahead, fire},
              EventSource{"run", 2.0, Vector3(0.0f, 4.0f, 0.0f), ahead, fire},
              EventSource{"run", 3.0, Vector3(0.0f, 5.5f, 0.0f), ahead, fire}}),
      terminator(SpawnerFactory()));
  a->attack.freeze = 4.0f / 30.0f;
  a->attack.knockback = 4.0f;
  a->attack.angle = 0.0f;
  a->collision.handler = showCollisionEffect(a, hit1Effect());
  return a;
}

Animator* createGerskSwingFireParticle(FractionOf damage, Animator* owner) {
  std::vector<ParticleEmitter> emitters(16);
  for (size_t i = 0; i < emitters.size(); ++i) {
    const double a = double(i) * GOLDEN_ANGLE;
    emitters[i] = ParticleEmitter{Vector3(float(0.5 * std::cos(a)), float(0.5 * std::sin(a)), 0.0f),
                                  Vector3(0.0f, 0.0f, 2.0f)};
  }
  // Each particle hands its damage on to the ring it spawns at time 2.0 of its "stand" animation.
  SpawnerFactory ring =
      boundTo(owner, startFromPool({AnimatorMaker(curry(&fireRing, std::move(damage)))}));
  return Animator::create(*owner->scene, nullptr, owner, "stand",
                          particleEffect(ParticleShape::gerskMesh, 0.5f, 0.5f, 0.5f,
                                         std::move(emitters), 0.25f, WHITE, WHITE),
                          events({EventSource{"stand", 2.0, Vector3(0.0f, 0.0f, 0.0f),
                                              Vector3(0.0f, 0.0f, 1.0f), ring}}),
                          terminator(SpawnerFactory()));
}

Animator* createGerskFireRing(FractionOf damage, Animator* owner) {
  // A non-empty damage picks the five-argument attacker that carries it; an empty one uses the
  // four-argument form without it.
  Animator::UpdaterFactory attacker =
      damage ? toComponent<ExplosionAttacker, 5>(1.0f, Fraction{1, 3}, 2.0f / 9.0f, 1u,
                                                 std::move(damage))
             : toComponent<ExplosionAttacker, 4>(1.0f, Fraction{1, 3}, 2.0f / 9.0f, 1u);
  Animator* a = Animator::create(*owner->scene, nullptr, owner, "stand",
                                 ring(1.5f, 1.0f / 3.0f, WHITE, Color{255, 255, 0, 255}),
                                 std::move(attacker), terminator(SpawnerFactory()));
  a->attack.freeze = 0.0f;
  a->attack.knockback = 4.0f;
  a->attack.angle = 0.0f;
  a->collision.handler = showCollisionEffect(a, hit1Effect());
  return a;
}

Animator* createPreDokan(Animator* owner) {
  std::vector<Vector3> line;
  // Eight points run along y from 0 to 5 in steps of 5/7, so i 7 lands exactly on 5.
  for (int i = 0; i < 8; ++i) line.emplace_back(0.0f, 5.0f * float(i) / 7.0f, 0.0f);
  return risingSparks(owner, std::move(line), 0.5f);
}

Animator* createKyu(Animator* owner) {
  std::vector<ParticleEmitter> emitters(4);
  for (size_t i = 0; i < emitters.size(); ++i) {
    const Vector3 d(float(std::cos(double(i) * GOLDEN_ANGLE)),
                    float(std::sin(double(i) * GOLDEN_ANGLE)), 0.0f);
    // Four unit directions a golden angle apart; each emitter starts 0.2 out along its direction
    // and moves along it.
    emitters[i] = ParticleEmitter{d * 0.2f, d};
  }
  return Animator::create(*owner->scene, nullptr, "stand",
                          particleEffect(ParticleShape::shine, 0.4f, 0.5f, 0.5f,
                                         std::move(emitters), 2.0f / 30.0f, SPARK_FROM, SPARK_TO),
                          terminator(SpawnerFactory()));
}

const ExplosionSource& dokanSource() {
  // Built once on the first call: a damage fraction of 1/2, 16 hits, and the small layout, whose
  // fire starts no smoke.
  static const ExplosionSource SOURCE = [] {
    ExplosionSource s;
    s.size = 5.0f;
    s.damage = Fraction{1, 2};
    s.hits = 16;
    s.attacksAll = false;
    s.large = false;
    return s;
  }();
  return SOURCE;
}

Animator* createDokan(Animator* owner) {
  Animator* flash = dokanSource().create(owner);
  auto cores = std::make_shared<DokanCores>();
  // Both spawners are bound to the owner now and shared with the flash's event through one record,
  // so the event uses the same two spawners each time it runs.
  cores->plain = startFromPool({AnimatorMaker(curry(&core, false))})(owner);
  cores->hitting = startFromPool({AnimatorMaker(curry(&core, true))})(owner);
  flash->addEvent(curry(&fireCores, std::move(cores)), nullptr);
  return flash;
}

Animator* createDokanCore(bool hits, Animator* owner) {
  Animator::UpdaterFactory attack;
  // Only a hitting core gets an attacker, with its centre moved 4 along y; a plain core draws its
  // beam with no attack updater.
  if (hits)
    attack = toComponent<AttackCenterChanger, 2>(
        Vector3(0.0f, 4.0f, 0.0f),
        toComponent<ExplosionAttacker, 4>(0.5f, Fraction{2, 1}, 0.0f, 1u));
  Animator* a = Animator::create(*owner->scene, nullptr, owner, "run",
                                 beamPolyline(8.0f, 0.25f, 0.25f, 1, BeamColor::onehandsword),
                                 std::move(attack), terminator(SpawnerFactory()));
  a->attack.freeze = 0.4f;
  a->attack.knockback = 8.0f;
  a->attack.angle = 0.0f;
  a->collision.handler = showCollisionEffect(a, hissatsuEffect());
  return a;
}

Animator* create4kGersk(uint32_t n, Animator* owner) {
  // d = 6n + 6 shifts the copy's timing. For n 0, d is 6: the forward move starts at 26/30 s with
  // speed -90/27, and the stand lasts 59/30 s. For n 2, d is 18, giving 14/30 s, -6 and 47/30 s.
  const double d = 6.0 * double(n) + 6.0;
  auto mesh = firstPart("$LIB/player/onehandsword/gersk/copy.wuxm", graphicContextOf(owner));
  std::vector<UpdaterDispatcher::Item> items(2);
  items[0].set((33.0 - d - 1.0) / 30.0, toComponent<MoveForward2, 1>(-90.0 / (33.0 - d)));
  items[1].set(0.0, toComponent<CopyGerskMotion, 1>(n));
  return Animator::create(*owner->scene, nullptr, owner, "stand",
                          loadMesh(mesh, {animation("stand", (65.0 - d) / 30.0)}),
                          toComponent<UpdaterDispatcher, 1>(std::move(items)),
                          terminator(SpawnerFactory()), animationSynchronizer(owner));
}

Animator* create4kPreDokan(Animator* owner) {
  std::vector<Vector3> circle;
  for (int i = 0; i < 16; ++i)
    circle.emplace_back(float(0.4 * std::cos(double(i) * GOLDEN_ANGLE)),
                        float(0.4 * std::sin(double(i) * GOLDEN_ANGLE)), 0.0f);
  return risingSparks(owner, std::move(circle), 1.0f);
}

Animator* create4kLaser(Animator* owner) {
  auto blade = std::make_shared<SwordPolylineComponent>();
  blade->type = SwordPolylineComponent::Type::laser;
  Animator* a = Animator::create(*owner->scene, nullptr, owner, "run", blade->rendererFactory(),
                                 blade->updaterFactory(), terminator(SpawnerFactory()));
  a->attack.freeze = 4.0f / 30.0f;
  a->attack.knockback = 4.0f;
  // Unlike the swing and the cores, the laser's attack angle is PI.
  a->attack.angle = float(PI);
  a->collision.handler = showCollisionEffect(a, hit1Effect());
  return a;
}

Animator* create4kLaserEffect(Animator* owner) {
  return createAlphaBillboard(owner, "$LIB/player/twinblade/tirmo/armature_effect.wuxa",
                              "$LIB/player/twinblade/tirmo/effect.wuxm");
}

}  // namespace qel
