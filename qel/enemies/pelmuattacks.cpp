#include "qel/enemies/pelmuattacks.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/core/pool.h"
#include "qel/core/random.h"
#include "qel/core/units.h"
#include "qel/enemies/enemybuilder.h"
#include "qel/players/effects.h"
#include "qel/players/explosion.h"
#include "qel/renderers/effect.h"
#include "qel/renderers/meshes.h"
#include "qel/renderers/simpleanimation.h"
#include "qel/starters/spawners.h"
#include "qel/updaters/attachments.h"
#include "qel/updaters/components.h"
#include "qel/updaters/movement.h"
#include "qel/updaters/templates.h"
#include "wux/system/scene.h"

namespace qel {

using wux::base::curry;

namespace {

constexpr float RANDOM = 0.5f;
constexpr Color YELLOW{255, 255, 0, 255};
constexpr Color PALE_YELLOW{255, 255, 192, 255};
constexpr Color ORANGE{255, 160, 64, 255};

// Where the resting ball sits, before the boss's centre.
constexpr Vector3 BALL_OFFSET{0.0f, 0.8f, 0.0f};
// Speed of the flying ball, units per second.
constexpr float BALL_SPEED = 3.0f;

ParticleEmitters share(std::vector<ParticleEmitter> list) {
  return std::make_shared<const std::vector<ParticleEmitter>>(std::move(list));
}

// n emitters on eight directions round a circle of radius r, moving out at
// k times their distance per second.
ParticleEmitters octagon(int32_t n, float r, float k) {
  std::vector<ParticleEmitter> list;
  for (int32_t i = 0; i < n; ++i) {
    const float a = float(i % 8) * PI_F / 4.0f;
    const Vector3 p(r * std::cos(a), r * std::sin(a), 0.0f);
    list.push_back({p, p * k});
  }
  return share(std::move(list));
}

// One emitter at rest in the centre and twelve on six directions (each
// twice) of radius r, all drifting backward at 3 units per second.
ParticleEmitters trail(float r) {
  std::vector<ParticleEmitter> list(1);
  for (int32_t j = 0; j < 12; ++j) {
    const float a = float(j / 2) * PI_F / 3.0f + (j % 2 == 1 ? PI_F : 0.0f);
    const Vector3 p(r * std::cos(a), r * std::sin(a), 0.0f);
    list.push_back({p, p - Vector3(0.0f, 3.0f, 0.0f)});
  }
  return share(std::move(list));
}

// Emitter 0 at rest in the centre, 1..6 on a hexagon of radius r moving
// outward as fast as they are far.
ParticleEmitters hexagon(float r) {
  std::vector<ParticleEmitter> list(7);
  for (int32_t i = 1; i <= 6; ++i) {
    const float a = float(i - 1) * 2.0f * PI_F / 6.0f;
    const Vector3 p(r * std::cos(a), r * std::sin(a), 0.0f);
    list[size_t(i)] = {p, p};
  }
  return share(std::move(list));
}

Animator* enterAnimator(Animator* a, Animator::Starter* s) { return a->enter(s); }

// A spawner factory that ignores its owner and enters the built entity a.
SpawnerFactory start(Animator* a) { return pass(Animator::Spawner(curry(&enterAnimator, a))); }

EventSource at(double frame, SpawnerFactory spawner) {
  return {"stand", frame, Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), std::move(spawner)};
}

// The red outer part of a ball, riding on it and ending with it.
Animator* create2ndParticle(bool moving, Animator* owner) {
  Animator* second = Animator::create(*owner->scene, nullptr, "stand", pelmuParticle(1, moving),
                                      syncParent(owner, Vector3(0.0f, 0.0f, 0.0f)));
  second->parent = owner;
  second->priority = owner->priority + 1;
  return second;
}

Animator::Spawner bindSecond(bool moving, Animator* ball) {
  return curry(&enterAnimator, create2ndParticle(moving, ball));
}

// Builds the red part once, when bound to the ball, and enters it at every
// firing.
SpawnerFactory add2ndParticle(bool moving) { return curry(&bindSecond, moving); }

void placeOnTarget(Vector3* target, Animator* tape) { tape->position = *target; }

// Everybody is hit: no fighter shares the blast's group.
void attackAll(Animator* a) { a->group = ExplosionSource::ATTACK_ALL_GROUP; }

}  // namespace

Animator::UpdaterFactory pelmuParticle(int k, bool moving) {
  constexpr auto SHAPE = ParticleShape::smoke;
  if (k == 0 && !moving)
    return particle(SHAPE, 0.3f, RANDOM, 2.0f, octagon(32, 0.2f, 2.0f), float(f2t(100)), YELLOW,
                    PALE_YELLOW);
  if (!moving)
    return particle(SHAPE, 0.3f, RANDOM, 2.0f, octagon(24, 0.6f, 1.0f), 2.633333f, wux::video::RED,
                    ORANGE);
  if (k == 0) return particle(SHAPE, 0.3f, RANDOM, 1.0f, trail(0.2f), -1.0f, YELLOW, PALE_YELLOW);
  return particle(SHAPE, 0.4f, RANDOM, 1.0f, trail(0.5f), -1.0f, wux::video::RED, ORANGE);
}

Animator* createPelmuExplosionBullet(Vector3* target, Animator* boss) {
  Animator::UpdaterFactory motion;
  if (target == nullptr) {
    motion = pack(animationSynchronizer(boss),
                  events({at(30, add2ndParticle(false)), at(99, terminateMe())}),
                  syncParent(boss, BALL_OFFSET), syncParentOrientation());
  } else {
    // A flying ball explodes once, where it lands: its explosion is made
    // with the ball, not in the frame it lands.
    Animator::Create explosion = curry(&createPelmuExplosion, boss);
    motion = moveTo(target, pool({explosion()}, explosion), BALL_SPEED);
  }
  Animator* ball = Animator::create(*boss->scene, boss->input, "stand",
                                    pelmuParticle(0, target != nullptr), std::move(motion));
  ball->priority = boss->priority + 1;
  ball->parent = boss;
  if (target != nullptr) create2ndParticle(true, ball)->sync(ball);
  return ball;
}

Animator* createPelmuDangerTape(Vector3* target, Animator* owner) {
  auto mesh = loadFirstMesh("$LIB/enemy/pelmu/danger.wuxm", graphicContextOf(owner));
  Animator* tape = Animator::create(
      *owner->scene, nullptr, "stand",
      loadMesh(mesh, {animation("stand", 4.0,
                                {linearScale(0.0625f, 1.125f),
                                 linearRotation(0.5f, Vector3(0.0f, 0.0f, 1.0f))})}),
      terminator(SpawnerFactory()));
  tape->addEvent(curry(&placeOnTarget, target), nullptr);
  return tape;
}

Animator* createPelmuExplosion(Animator* owner) {
  wux::system::Scene& scene = *owner->scene;

  Animator* ring = Animator::create(
      scene, nullptr, owner, "stand", qel::ring(15.0f, 1.0f / 3.0f, wux::video::WHITE, YELLOW),
      toComponent<ExplosionAttacker, 4>(10.0f, Fraction{1, 1}, 0.2222222f, 1u),
      terminator(SpawnerFactory()));
  ring->attack.freeze = 16.0f / 30.0f;
  ring->attack.knockback = 8.0f;
  ring->attack.angle = 0.0f;
  ring->collision.handler = heavyHit()(ring);

  // The smoke's layout is drawn here, once per pooled explosion: u then v
  // for each puff.
  std::vector<ParticleEmitter> puffs(128);
  for (ParticleEmitter& e : puffs) {
    const float r = 10.0f * float(fraction());
    const float a = 2.0f * PI_F * float(fraction());
    e.position = Vector3(r * std::cos(a), r * std::sin(a), 0.0f);
  }
  Animator* smoke = Animator::create(
      scene, nullptr, "stand",
      particle(ParticleShape::swellingSmoke, 1.5f, RANDOM, 1.0f, share(std::move(puffs)), 0.5f,
               {128, 128, 128, 255}, wux::video::WHITE),
      terminator(SpawnerFactory()));

  constexpr float SIZE = 20.0f / 3.0f;
  Animator* fire = Animator::create(scene, nullptr, "stand",
                                    particle(ParticleShape::swellingSmoke, 6.666667f, RANDOM, 1.0f,
                                             hexagon(SIZE), 0.5f, wux::video::RED, ORANGE),
                                    events({at(12, start(smoke))}), terminator(SpawnerFactory()));

  Animator* shine = Animator::create(scene, nullptr, owner, "stand",
                                     particle(ParticleShape::swellingSmoke, 6.666667f, RANDOM, 0.5f,
                                              hexagon(5.0f), 0.25f, YELLOW, PALE_YELLOW),
                                     events({at(4, start(fire)), at(6, start(ring))}),
                                     terminator(SpawnerFactory()));
  shine->addEvent(curry(&attackAll), nullptr);
  return linkSE(shine, "$LIB/se/explosion.wav");
}

}  // namespace qel
