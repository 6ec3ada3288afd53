/*
 * KillerDaggerState holds three pools (killer daggers, straight slashes and crescent slashes),
 * each made on the first call of its spawner method. The makeX thunks send each pool's
 * construction back to the state's createX. Every dagger's collision reaches onHit through a
 * DaggerHitEvent, and onHit sets `cross` by testing the contact against the four live turning
 * points. throwAll clears it again, and the chain reads it through crossPredicate. The factories
 * and predicates capture shared_from_this, while the spawners capture a plain `this`. Two free
 * makers follow: the right attack's flash and the strokes of the third left attack.
 */
#include "qel/players/killerdagger.h"

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/core/transitions.h"
#include "qel/core/units.h"
#include "qel/players/effects.h"
#include "qel/players/fighter.h"
#include "qel/players/swordtrails.h"
#include "qel/renderers/effect.h"
#include "qel/renderers/meshcomponent.h"
#include "qel/renderers/meshes.h"
#include "qel/renderers/streaks.h"
#include "qel/starters/spawners.h"
#include "qel/updaters/attachments.h"
#include "qel/updaters/components.h"
#include "qel/updaters/sphereattackers.h"
#include "qel/updaters/templates.h"
#include "wux/physics/shape.h"

namespace qel {

using wux::base::curry;
using wux::video::Color;

namespace {

// Passed to DaggerMotion as the dagger's speed.
constexpr float SPEED = 20.0f;

// Pool makers: curry binds the state, and the pool supplies the owner.
Animator* makeDagger(KillerDaggerState* s, Animator* owner) { return s->createDagger(owner); }
Animator* makeSlash(KillerDaggerState* s, Animator* owner) { return s->createRAttack(owner); }
Animator* makeCrescent(KillerDaggerState* s, Animator* owner) { return s->createRAttack2(owner); }

// Each throw clears `cross`, so it only reports hits from the latest volley.
Animator* throwAll(KillerDaggerState* state, Animator::Starter* s) {
  state->cross = false;
  DaggerState* d = state->dagger;
  d->current = 0;
  // Spawns one dagger for each non-null point, with `current` telling that dagger which point it
  // belongs to. The animators spawned in the loop are dropped.
  for (uint32_t i = 0; i < DaggerState::POINTS; ++i) {
    // Each dagger reads the current point as it enters.
    if (d->currentPoint() != nullptr) state->daggerSpawner(s);
    d->current += 1;
  }
  // One more dagger is thrown with `current` equal to POINTS, and only it is returned. With points
  // 0 and 2 live, three daggers go out in all, and with none live just this one.
  return state->daggerSpawner(s);
}

// A slash at the golden angle k times around, beside the owner.
Animator* fan(Spawner* spawner, uint32_t* count, Animator* owner, Animator::Starter* s) {
  // The counter is post-incremented, so the k-th slash turns k golden angles. The first (count 0)
  // looks along (0,1,0).
  const double a = double((*count)++) * GOLDEN_ANGLE;
  // The pose is a copy, so the caller's starter is left unchanged.
  Animator::Starter pose = *s;
  pose.orientation.lookat(Vector3(float(std::sin(a)), float(std::cos(a)), 0.0f));
  // The slash sits 2 units in front of the owner and 0.5 along the new pose's right, so it leans
  // with the fan angle.
  pose.position = owner->position + owner->orientation.front * 2.0f + pose.orientation.right * 0.5f;
  return (*spawner)(&pose);
}

Animator* slashOf(KillerDaggerState* state, Animator* owner, Animator::Starter* s) {
  // Slashes and crescents keep separate counters, so each fan starts and turns on its own.
  return fan(&state->slashSpawner, &state->slashCount, owner, s);
}
Animator* crescentOf(KillerDaggerState* state, Animator* owner, Animator::Starter* s) {
  return fan(&state->crescentSpawner, &state->crescentCount, owner, s);
}

// The event arrives as the copy held in the curried handler. It carries the state and the dagger
// it was made for.
void hitEvent(KillerDaggerState::DaggerHitEvent e, Animator* a, Animator::CollisionContext c) {
  e.onHit(a, c);
}

}  // namespace

void KillerDaggerState::DaggerHitEvent::onHit(Animator*, Animator::CollisionContext c) {
  state->onHit(dagger, c);
}

// True when there is no dagger state. False as soon as any point is non-null with a useCount above
// zero.
bool KillerDaggerState::areNotTurningPoints(int32_t*, Animator*, Animator::Context*) {
  if (dagger == nullptr) return true;
  for (Animator* p : dagger->points)
    if (p != nullptr && p->useCount > 0) return false;
  return true;
}

bool KillerDaggerState::makesCross(int32_t*, Animator*, Animator::Context*) { return cross; }

void KillerDaggerState::onHit(Animator*, Animator::CollisionContext c) {
  // Hits with no other animator, or with a neutral one, never count.
  if (c.other == nullptr || c.other->group == CollisionGroup::neutral) return;
  if (dagger == nullptr) return;
  std::array<Vector3, 4> p;
  for (uint32_t i = 0; i < DaggerState::POINTS; ++i) {
    Animator* point = dagger->points[i];
    // Any missing or unused point ends the test without touching `cross`, so a figure needs all
    // four points live.
    if (point == nullptr || point->useCount == 0) return;
    p[i] = point->position;
  }
  // The cross products of the edge vectors from p[0] are compared on z only. If their signs
  // differ, points 1 and 2 are swapped to reorder the figure.
  const Vector3 d1 = p[1] - p[0], d2 = p[2] - p[0], d3 = p[3] - p[0];
  Vector3 c12, c23;
  c12.cross(d1, d2);
  c23.cross(d2, d3);
  if (c12.z * c23.z < 0.0f) std::swap(p[1], p[2]);
  // For each edge, the contact's offset from the edge's start is projected onto that edge. Edge
  // 3→0 gives the reference sign.
  const float s = (p[0] - p[3]).dot(c.contact - p[3]);
  for (size_t i = 0; i < 3; ++i)
    if ((p[i + 1] - p[i]).dot(c.contact - p[i]) * s < 0.0f) return;
  // Only set here, and cleared only by throwAll.
  cross = true;
}

Spawner KillerDaggerState::throwDagger(Animator* owner) {
  // Without initialize being given a dagger state, the throw is refused.
  if (dagger == nullptr) throw std::invalid_argument("KillerDaggerState: no dagger state");
  if (!daggerSpawner)
    daggerSpawner = startFromPool({AnimatorMaker(curry(&makeDagger, this))})(owner);
  dagger->owner = owner;
  return curry(&throwAll, this);
}

Spawner KillerDaggerState::rattack(Animator* owner) {
  if (!slashSpawner) slashSpawner = startFromPool({AnimatorMaker(curry(&makeSlash, this))})(owner);
  // Unlike the pool, the returned spawner binds this call's owner.
  return curry(&slashOf, this, owner);
}

Spawner KillerDaggerState::rattackB(Animator* owner) {
  if (!crescentSpawner)
    crescentSpawner = startFromPool({AnimatorMaker(curry(&makeCrescent, this))})(owner);
  return curry(&crescentOf, this, owner);
}

Animator* KillerDaggerState::createDagger(Animator* owner) {
  // The same trail feeds both the renderer and the BallTrajectoryUpdater (via trail.get()).
  auto trail = daggerTrail("$LIB/player/dagger/killerdagger/trajectory.png");
  auto mesh = firstPart("$LIB/player/dagger/killerdagger/bullet.wuxm", graphicContextOf(owner));
  Animator* a = Animator::create(
      *owner->scene, nullptr, owner, "run",
      pack(loadMesh(mesh, {animation("run", 2.0)}), ballTrajectoryRenderer(trail)),
      transitions({TransitionSource{{}, TransitionPosition{100, "run"}, collidesWithTerrain()}}),
      terminator(SpawnerFactory()), toComponent<DaggerMotion, 2>(SPEED, dagger),
      movingSphereAttacker(owner, 0.2f), toComponent<BallTrajectoryUpdater, 1>(trail.get()));
  setDaggerHit(a);
  a->collision.handler =
      cons(showCollisionEffect(a, daggerHitEffect()), curry(&hitEvent, DaggerHitEvent{this, a}));
  return a;
}

// createRAttack and createRAttack2 differ only in the blade component type and the hit effect.
Animator* KillerDaggerState::createRAttack(Animator* owner) {
  auto blade = std::make_shared<SwordPolylineComponent>();
  Animator* a = Animator::create(*owner->scene, nullptr, owner, "run", blade->rendererFactory(),
                                 blade->updaterFactory(), terminator(SpawnerFactory()));
  a->attack.freeze = 1.0f / 30.0f;
  a->attack.knockback = 4.0f;
  a->attack.angle = float(PI);
  a->collision.handler = showCollisionEffect(a, daggerHitEffect());
  return a;
}

Animator* KillerDaggerState::createRAttack2(Animator* owner) {
  auto blade = std::make_shared<SwordPolylineComponent2>();
  Animator* a = Animator::create(*owner->scene, nullptr, owner, "run", blade->rendererFactory(),
                                 blade->updaterFactory(), terminator(SpawnerFactory()));
  a->attack.freeze = 1.0f / 30.0f;
  a->attack.knockback = 4.0f;
  a->attack.angle = float(PI);
  a->collision.handler = showCollisionEffect(a, hissatsuEffect());
  return a;
}

SpawnerFactory KillerDaggerState::throwDaggerFactory() {
  // shared_from_this only works on a state already owned by a shared_ptr, as addKillerDaggerState
  // makes it. Each factory then keeps the state alive.
  return curry(&KillerDaggerState::throwDagger, shared_from_this());
}
SpawnerFactory KillerDaggerState::rattackFactory() {
  return curry(&KillerDaggerState::rattack, shared_from_this());
}
SpawnerFactory KillerDaggerState::rattackBFactory() {
  return curry(&KillerDaggerState::rattackB, shared_from_this());
}
Animator::Predicate KillerDaggerState::notTurningPointsPredicate() {
  return curry(&KillerDaggerState::areNotTurningPoints, shared_from_this());
}
Animator::Predicate KillerDaggerState::crossPredicate() {
  return curry(&KillerDaggerState::makesCross, shared_from_this());
}

void addKillerDaggerState(PlayerBuild& build) {
  build.killerDagger = std::make_shared<KillerDaggerState>();
  // build.dagger must exist before this step. If it is null, areNotTurningPoints always answers
  // true and onHit never sets `cross`.
  build.killerDagger->initialize(build.dagger.get());
  build.chains.daggerFree = build.killerDagger->notTurningPointsPredicate();
  build.chains.daggerCross = build.killerDagger->crossPredicate();
}

Animator* createKillerDaggerREffect(Animator* owner) {
  constexpr int N = 32;
  std::vector<ParticleEmitter> emitters(N);
  // Golden-angle steps around a fixed radius of 0.5. The emitters sit spread round one ring at z =
  // -0.7, and their second vectors share the xy with z = 2.0.
  for (int i = 0; i < N; ++i) {
    const double a = double(i) * GOLDEN_ANGLE;
    const float c = float(0.5 * std::cos(a)), s = float(0.5 * std::sin(a));
    emitters[size_t(i)] = ParticleEmitter{Vector3(c, s, -0.7f), Vector3(c, s, 2.0f)};
  }
  Animator* a = Animator::create(
      *owner->scene, nullptr, "stand",
      particleEffect(ParticleShape::tintedSmoke, 0.2f, 0.5f, 1.0f, std::move(emitters), 1.0f,
                     Color{64, 0, 0, 255}, Color{192, 64, 128, 255}),
      terminator(SpawnerFactory()));
  return linkSE(a, "$LIB/se/killer.wav");
}

namespace {

// Stroke item i: a vertical circle of radius 1 in the forward-up plane.
Vector3 strokeCircle(double a, double b, double t) {
  // t from 0 to 1 sweeps one full turn. t = 0 gives (a, -1-b, 0) and t = 0.5 gives (a, 1-b, 0).
  const double angle = 2.0 * PI * t - PI;
  return Vector3(float(a), float(std::cos(angle) - b), float(std::sin(angle)));
}

// The curried copy holds the shared_ptr, so one attacker serves the stroke's updater for as long
// as the updater lives.
Animator::Updater bindContact(std::shared_ptr<ContactOffsetAttacker>& attacker, Animator* a) {
  return attacker->create(a);
}

}  // namespace

Animator* createKillerLTrajectory(uint32_t step, Animator* owner) {
  // Only steps 0, 1 and 2 exist. heights is indexed by step, so a larger step is refused.
  if (step > 2)
    throw std::invalid_argument("createKillerLTrajectory: no step " + std::to_string(step));
  // With s = 0.5 for steps 0 and 1, each item's curve is shifted by b = 0.2. For step 2, s = 0 and
  // b = -0.3.
  const double s = step < 2 ? 0.5 : 0.0;
  const float heights[3] = {0.4f, 0.35f, 0.3f};
  const double widths[3] = {0.0625, 0.1, 0.16};
  auto record = std::make_shared<PolylineParticle>();
  record->loop = false;
  record->spread = 6.0 / 30.0;  // f2t(7)
  for (int i = 0; i < 3; ++i) {
    PolylineParticle::Item item;
    item.duration = 0.25;
    item.width = widths[i];
    item.mode = 1;
    // The three items sit at x = -0.2, 0 and 0.2, with widths taken by item index, not by step.
    item.curve = curry(&strokeCircle, double(i - 1) * 0.2, s - 0.3);
    record->items.push_back(std::move(item));
  }
  auto contact = std::make_shared<ContactOffsetAttacker>();
  // The sphere rides at y = 0 on steps 0 and 1, and at y = 0.5 on the finishing step.
  contact->offset = Vector3(0.0f, float(0.5 - s), 0.0f);
  contact->shape = std::make_shared<wux::physics::SphereShape>(0.4f);
  contact->time = 2.0 / 30.0;
  // Steps 0 and 1 hit for 6, the finishing step for 9.
  contact->damage = step < 2 ? Fraction{6, 1} : Fraction{9, 1};
  Animator* a =
      Animator::create(*owner->scene, nullptr, owner, "run",
                       polylineParticle(record, "$LIB/player/dagger/killerdagger/trajectory.png",
                                        wux::video::BLEND_INVERSE_ADDITIVE),
                       animationSynchronizer(owner),
                       syncParentOrientation(owner, Vector3(0.0f, float(s), heights[step])),
                       curry(&bindContact, contact), terminator(SpawnerFactory()));
  // One above the owner, so the strokes draw over it.
  a->priority = owner->priority + 1;
  const bool finishing = step == 2;
  a->attack.freeze = finishing ? 0.4f : 1.0f / 30.0f;
  a->attack.knockback = finishing ? 8.0f : 4.0f;
  a->attack.angle = finishing ? 0.0f : float(PI);
  auto heal = std::make_shared<KillerHeal>();
  // The heal handler, made for the owner, runs before the hit effect on each collision.
  a->collision.handler =
      cons(heal->create(owner),
           showCollisionEffect(a, finishing ? hissatsuEffect() : daggerHitEffect()));
  return linkSE(a, "$LIB/se/swing.wav");
}

}  // namespace qel
