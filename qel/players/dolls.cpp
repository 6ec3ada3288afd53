/*
 * Builds the doll class's two floating dolls, the target cursor, the left doll's charge glows and
 * every projectile those dolls fire. createDollL builds its two shot spawners (uncharged and
 * charged) up front and hands them, with the charge fraction, to DollLMotion. createDollR picks
 * one fire spawner by the unique name and gives DollRMotion the shared target cell. The target
 * cursor fills that cell at each of its starts, with an enemy's position or a copy of the cursor
 * point. A start event on the right doll fills the cell with the cursor point only while it is
 * still null.
 */
#include "qel/players/dolls.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/core/input.h"
#include "qel/core/random.h"
#include "qel/core/transitions.h"
#include "qel/core/units.h"
#include "qel/players/effects.h"
#include "qel/players/lasers.h"
#include "qel/players/striker.h"
#include "qel/renderers/bulletlaser.h"
#include "qel/renderers/cursor.h"
#include "qel/renderers/effect.h"
#include "qel/renderers/meshcomponent.h"
#include "qel/renderers/meshes.h"
#include "qel/renderers/streaks.h"
#include "qel/starters/spawners.h"
#include "qel/updaters/attachments.h"
#include "qel/updaters/charge.h"
#include "qel/updaters/components.h"
#include "qel/updaters/dispatch.h"
#include "qel/updaters/sphereattackers.h"
#include "qel/updaters/templates.h"
#include "qel/updaters/weaponmotions.h"
#include "wux/file/path.h"
#include "wux/video/texture.h"

namespace qel {

using wux::base::curry;
using wux::video::Color;
using wux::video::WHITE;

namespace {

// Unique names compared with the unique argument; any other name gets the plain doll lasers.
constexpr const char* TEMBRA = "tembra";
constexpr const char* INUPINDREL = "inupindrel";
constexpr Color GLOW{192, 224, 255, 255};

// A new play starter for the charge-shot file on each call, so each spawner that packs it has its
// own.
SpawnerFactory chargeShotSound() {
  return play(wux::audio::Sound(wux::file::Path("$LIB/se/chargeshot.wav")));
}

// The bound arguments come first so that curry(&leftShot, level, name) leaves only the owner for
// AnimatorMaker to supply.
Animator* leftShot(uint32_t level, std::string& unique, Animator* owner) {
  return createDollLLaser(level, unique, owner);
}

// The doll mesh is the first part of its file, with one "run" animation of length 1.0.
RendererFactory dollRenderer(std::string_view dollMesh, Animator* player) {
  return loadMesh(firstPart(dollMesh, graphicContextOf(player)), {animation("run", 1.0)});
}

// Where the right doll aims while nothing set the cell: the owner's cursor.
struct FallbackAim {
  // The right doll's shared target cell. It is filled only when null.
  Vector3** target = nullptr;
  // Holds the fallback point so the cell can keep pointing at it after the event returns. It lives
  // as long as the event's shared pointer.
  Vector3 point{0.0f, 0.0f, 0.0f};
};

// Runs at each start of the doll. A cell that is already set, for example by the target cursor, is
// left alone.
void aimAtCursorWhenUnset(const std::shared_ptr<FallbackAim>& f, Animator* doll) {
  if (*f->target != nullptr) return;
  const Animator* player = doll->parent;
  // Uses the parent's cursor when the parent has input, otherwise the doll's own position.
  f->point = player != nullptr && player->input != nullptr ? player->input->cursor : doll->position;
  *f->target = &f->point;
}

struct CursorAim {
  // The cell shared with the right doll. The cursor rewrites it at every start.
  Vector3** target = nullptr;
  EnemyFinder finder;
  // Holds the cursor point when no enemy is found, so the cell has storage to point at.
  Vector3 cell{0.0f, 0.0f, 0.0f};
};

// Prefers an enemy near the cursor point. The cell then points at the enemy's own position and
// follows it as the enemy moves.
void aimCursor(const std::shared_ptr<CursorAim>& aim, Animator* cursor) {
  const Animator* owner = cursor->parent;
  const Vector3 point =
      owner != nullptr && owner->input != nullptr ? owner->input->cursor : cursor->position;
  // An empty finder skips the search and always aims at the point.
  if (aim->finder) {
    if (Animator* enemy = aim->finder(point)) {
      *aim->target = &enemy->position;
      return;
    }
  }
  // No finder or no enemy: the point is copied into the aim's own storage and the cell points
  // there.
  aim->cell = point;
  *aim->target = &aim->cell;
}

// The steel dagger of "inupindrel" with its trail, "run" lasting length.
Animator* inupindrelDagger(Animator* owner, double length,
                           std::vector<Animator::UpdaterFactory> motion) {
  // A single trail record is shared by the trajectory updater that feeds it and the renderer that
  // draws it.
  auto trail = daggerTrail("$LIB/player/trajectory.png");
  auto mesh = firstPart("$LIB/player/dagger/steel/bullet.wuxm", graphicContextOf(owner));
  // motion is taken by value, so the trail updater is appended after the caller's updaters in
  // their copy.
  motion.push_back(toComponent<BallTrajectoryUpdater, 1>(trail.get()));
  // No input of its own and the owner as parent. "run" lasts length, so the dagger's life ends
  // with that animation.
  Animator* a = Animator::create(
      *owner->scene, nullptr, owner, "run",
      pack(loadMesh(mesh, {animation("run", length)}), ballTrajectoryRenderer(trail)),
      std::span<const Animator::UpdaterFactory>(motion));
  // The dagger hit values are set before the collision handler is attached. The handler shows the
  // dagger hit effect.
  setDaggerHit(a);
  a->collision.handler = showCollisionEffect(a, daggerHitEffect());
  return a;
}

}  // namespace

Animator* createDollL(std::string_view dollMesh, Fraction* charge, std::string_view unique,
                      Animator* player) {
  // Copies the view so the curried makers own their name rather than pointing into the caller's
  // string.
  std::string name(unique);
  // Index 0 is the uncharged shot and 1 the charged one. They are passed to DollLMotion in that
  // order.
  Spawner shots[2];
  for (uint32_t level = 0; level < 2; ++level)
    shots[level] = pack(startFromPool({AnimatorMaker(curry(&leftShot, level, name))}),
                        chargeShotSound())(player);
  Animator* a = Animator::create(
      *player->scene, nullptr, "run", dollRenderer(dollMesh, player), animationSynchronizer(player),
      toComponent<DollLMotion, 4>(shots[0], shots[1], charge, name), terminator(SpawnerFactory()));
  // The parent is set after create.
  a->parent = player;
  return a;
}

Animator* createDollLLaser(uint32_t level, std::string_view unique, Animator* owner) {
  // Uncharged shots deal 1, charged ones 2.
  Fraction damage = level == 0 ? Fraction{1, 1} : Fraction{2, 1};
  // Short-circuits, so the hissatsu skill is consulted only for charged shots.
  const bool special = level == 1 && applyHissatsuSkill(owner->skills, damage);
  const bool daggers = unique == INUPINDREL;
  // Plain lasers use 5.0 and 0.1 at level 0, and 10.0 and 0.25 at level 1. The other two arguments
  // do not change with level.
  Animator* shot = daggers ? createInupindrelDaggerL(level, owner)
                           : createLaser(damage, 1, level == 0 ? 5.0f : 10.0f,
                                         level == 0 ? 0.1f : 0.25f, 0.25f, owner);
  // A special move's effect wins over the dagger effect, which wins over hit2.
  SpawnerFactory effect = special ? hissatsuEffect() : daggers ? daggerHitEffect() : hit2Effect();
  shot->collision.handler = showCollisionEffect(shot, effect);
  // Only "tembra" shots have their knock-back halved, for example from 4.0 to 2.0.
  if (unique == TEMBRA) shot->attack.knockback /= 2.0f;
  return shot;
}

Animator* createDollR(std::string_view dollMesh, Vector3** target, std::string_view unique,
                      Animator* player) {
  // The unique name picks one pooled starter. The flash and the sounds are packed into it, so
  // every shot brings them along.
  SpawnerFactory fire;
  if (unique == TEMBRA)
    fire = pack(startFromPool({AnimatorMaker(&createUniqueLaser)}),
                startFromPool({AnimatorMaker(&createUniqueLaserEffect)}), chargeShotSound());
  else if (unique == INUPINDREL)
    fire = pack(startFromPool({AnimatorMaker(&createInupindrelDaggerR)}),
                play(wux::audio::Sound(wux::file::Path("$LIB/player/twinblade/r1.wav"))));
  else
    fire = pack(startFromPool({AnimatorMaker(&createDollRLaser)}), chargeShotSound());
  // fire(player) is evaluated once here. DollRMotion keeps that single spawner along with the
  // target cell.
  Animator* a = Animator::create(
      *player->scene, nullptr, "run", dollRenderer(dollMesh, player),
      updaters({updaterSource({"run"}, toComponent<DollRMotion, 2>(fire(player), target))}));
  a->parent = player;
  // Shared with the event so the fallback point outlives this call.
  auto fallback = std::make_shared<FallbackAim>();
  fallback->target = target;
  a->addEvent(curry(&aimAtCursorWhenUnset, std::move(fallback)), nullptr);
  return a;
}

Animator* createDollRLaser(Animator* owner) {
  // A level-one laser with 6.0 and 0.1 and the hit1 effect, with no hit-stop.
  Animator* laser = createLaser(Fraction{1, 1}, 1, 6.0f, 0.1f, 0.25f, owner);
  laser->collision.handler = showCollisionEffect(laser, hit1Effect());
  laser->attack.freeze = 0.0f;
  return laser;
}

Animator* createTargetCursor(Vector3** target, EnemyFinder finder, Animator* owner) {
  // Plays "stand" once, then moves to "run". It stays in sync with the owner through the doll_r
  // and shotsotoba animations.
  Animator* a = Animator::create(
      *owner->scene, owner->input, owner, "stand", loadTargetCursor(target),
      transitions({TransitionSource{{"stand"}, TransitionPosition{0, "run"}, animationEnds()}}),
      toComponent<AnimationSynchronizer, 2>(
          owner, std::vector<std::string>{"doll_r", "doll_r1", "shotsotoba0", "shotsotoba1",
                                          "shotsotoba2"}));
  // The cell pointer and finder are moved into the event, which runs at every start of the cursor.
  auto aim = std::make_shared<CursorAim>();
  aim->target = target;
  aim->finder = std::move(finder);
  a->addEvent(curry(&aimCursor, std::move(aim)), nullptr);
  return a;
}

Animator* createDollLChargeEffect(double chargeTime, Animator* player) {
  // 32 emitters evenly spaced on a circle of radius 0.5, each moving outward at 8 times its
  // position. For example, i = 8 gives angle π/2, position (0, 0.5, 0) and velocity (0, 4, 0).
  constexpr int N = 32;
  std::vector<ParticleEmitter> emitters(N);
  for (int i = 0; i < N; ++i) {
    const double a = double(i) * 2.0 * PI / double(N);
    const Vector3 p(float(0.5 * std::cos(a)), float(0.5 * std::sin(a)), 0.0f);
    emitters[size_t(i)] = ParticleEmitter{p, p * 8.0f};
  }
  EventSource full;
  full.animation = "stand";
  // Converts the charge time to frames at 30 per unit and adds one. For example, 0.5 gives 15 + 1
  // = 16, so the steady glow starts one frame after charging completes.
  full.frame = std::trunc(chargeTime * 30.0) + 1.0;
  // The steady glow is pooled and bound to the player. It is not bound to this effect.
  full.spawnerFactory = startFromPool({AnimatorMaker(curry(&createDollLChargeEffect2, player))});
  Animator* a = Animator::create(
      *player->scene, nullptr, "stand",
      particleEffect(ParticleShape::shine, 0.3f, 0.5f, 0.5f, std::move(emitters), float(chargeTime),
                     WHITE, GLOW),
      syncParent(player, Vector3(0.0f, 0.0f, 0.0f)), syncAnimation(player, "doll_l"),
      events({std::move(full)}), terminator(SpawnerFactory()));
  // Drawn one priority above the player, so the glow is not hidden behind it.
  a->priority = player->priority + 1;
  return linkSE(a, "$LIB/se/yab1low.wav");
}

Animator* createDollLChargeEffect2(Animator* player, Animator*) {
  // 16 emitters at random angles on the same 0.5 circle. Each moves outward at 6 times its
  // position, which is speed 3.
  std::vector<ParticleEmitter> emitters(16);
  for (ParticleEmitter& e : emitters) {
    const double a = 2.0 * PI * fraction();
    const Vector3 p(float(0.5 * std::cos(a)), float(0.5 * std::sin(a)), 0.0f);
    e = ParticleEmitter{p, p * 6.0f};
  }
  Animator* a = Animator::create(*player->scene, nullptr, "stand",
                                 particleEffect(ParticleShape::shine, 0.5f, 0.5f, 0.5f,
                                                std::move(emitters), -1.0f, WHITE, GLOW),
                                 syncParent(player, Vector3(0.0f, 0.0f, 0.0f)),
                                 syncAnimation(player, "doll_l"));
  a->priority = player->priority + 1;
  return linkSE(a, "$LIB/player/volmitar/l/charge.wav");
}

// A thin textured beam 0.125 wide and 5 long. It moves forward at 40 and attacks with a moving
// sphere as wide as the beam. It switches to "end", where it terminates, on terrain or when "run"
// ends.
Animator* createUniqueLaser(Animator* owner) {
  auto beam = std::make_shared<BulletLaserComponent>();
  beam->texture = wux::video::Texture::Cached(wux::file::Path("$LIB/player/doll/tembra/beam.png"));
  beam->width = 0.125f;
  beam->length = 5.0f;
  Animator* a = Animator::create(
      *owner->scene, nullptr, owner, "run", beam->renderer(), beam->updater(),
      transitions({TransitionSource{{"run"}, TransitionPosition{0, "end"}, collidesWithTerrain()},
                   TransitionSource{{"run"}, TransitionPosition{0, "end"}, animationEnds()}}),
      updaters({updaterSource({"run"}, moveForward(40.0f)),
                updaterSource({"run"}, movingSphereAttacker(owner, beam->width)),
                updaterSource({"end"}, terminator(SpawnerFactory()))}));
  // The beam flies a quarter of a second, not the component's full second.
  a->timer.lengths[size_t(a->timer.indexOf("run"))] = 0.25;
  // No hit-stop, knock-back 4.0 and attack angle 0.
  a->attack.freeze = 0.0f;
  a->attack.knockback = 4.0f;
  a->attack.angle = 0.0f;
  a->collision.handler = showCollisionEffect(a, hit1Effect());
  return a;
}

Animator* createUniqueLaserEffect(Animator* owner) {
  return createAlphaBillboard(owner, "$LIB/player/doll/tembra/armature_effect.wuxa",
                              "$LIB/player/doll/tembra/effect.wuxm");
}

// "run" lasts 4. Hitting terrain moves the dagger to position 1000 of "run". The dagger can hit up
// to four times.
Animator* createInupindrelDaggerL(uint32_t level, Animator* owner) {
  return inupindrelDagger(
      owner, 4.0,
      {transitions({TransitionSource{{}, TransitionPosition{1000, "run"}, collidesWithTerrain()}}),
       terminator(SpawnerFactory()), multiAttack(4u),
       toComponent<InupindrelDaggerMotion, 1>(10.0f * float(level + 1)),
       toComponent<MovingSphereAttacker, 2>(0.2f, Fraction{1, int32_t(2 - level)})});
}

Animator* createInupindrelDaggerR(Animator* owner) {
  // The right dagger lasts 2 and flies straight at 20. Terrain moves it to position 100 of "run".
  return inupindrelDagger(
      owner, 2.0,
      {transitions({TransitionSource{{}, TransitionPosition{100, "run"}, collidesWithTerrain()}}),
       terminator(SpawnerFactory()), moveForward(20.0f), movingSphereAttacker(owner, 0.2f)});
}

}  // namespace qel
