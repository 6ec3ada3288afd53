/*
 * Builds the spawner factories for smoke puffs, circles of effects and one-shot skinned
 * billboards, and the collision handlers that choose among them. Each public factory checks its
 * makers when it is called and curries them into a bind function. Binding to an owner makes the
 * pools and sounds: a pool is keyed in the scene by the maker's number among those seen there and,
 * for billboards, by the source's paths. The resulting spawner only enters pooled animators and
 * plays sounds. A collision handler binds three spawners at once and picks one for each collision
 * result.
 */
#include "qel/starters/effects.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "qel/core/collisiondispatcher.h"
#include "qel/core/combinators.h"
#include "qel/core/pool.h"
#include "qel/core/scenekeys.h"
#include "wux/file/path.h"
#include "wux/system/scene.h"

namespace qel {

using wux::base::curry;
using wux::system::Scene;
using wux::system::UniqueName;

namespace {

// The makers of one type seen in a scene (copies of one binding are one
// maker), kept with the scene so that a number never names two there.
template <class Maker>
struct SceneMakers {
  // Only ever appended to, so an index once handed out keeps naming the same maker for as long as
  // the scene keeps this list.
  std::vector<Maker> seen;
};

// Which maker this is among those of its type seen in the scene: the key
// of the pool its owners share.
template <class Maker, UniqueName KEY>
size_t makerNumber(const Maker& maker, Scene& scene) {
  // The scene's own list for this maker type and key.
  auto& seen = wux::system::SceneUnique<SceneMakers<Maker>, KEY>::get(scene)->seen;
  // The search compares bindings, not values, so a copy of a bound delegate matches its original.
  // For example, makers A, B and then a copy of A get 0, 1 and 0.
  for (size_t i = 0; i < seen.size(); ++i)
    if (seen[i].sameBinding(maker)) return i;
  // A maker not seen before takes the next number, which is the list's old size.
  seen.push_back(maker);
  return seen.size() - 1;
}

// ---- smoke ----

Animator* makeSmoke(SmokeMaker maker, Scene* scene) { return maker(scene); }

// The pool holds the puffs of as many firings as can be in the air at once
// (each firing enters perFiring puffs), made now rather than in a fight;
// every owner of the scene puffing smoke by one maker shares it (a ring of
// puffs and a single one look alike).
Spawner bindSmoke(SmokeMaker maker, SpawnerFactory sound, uint32_t perFiring, Animator* owner) {
  // Keys look like "smoke 0". The number keeps different makers apart even though they share the
  // prefix.
  const std::string key =
      "smoke " + std::to_string(makerNumber<SmokeMaker, scenekey::SMOKE_MAKERS>(maker, *owner->scene));
  // perFiring sizes the pool. The maker is curried with the owner's scene, so every puff is built
  // there.
  Spawner puff =
      scenePool(*owner, key, curry(&makeSmoke, std::move(maker), owner->scene), perFiring);
  // With no sound factory (puffs was given no sound), the result is the puff spawner itself.
  if (!sound) return puff;
  // The sound factory is bound to this owner here, once; pack then runs the puff and the sound on
  // each spawn.
  return pack(puff, sound(owner));
}

// Shared by smoke (one puff per firing) and ringOfSmoke (eight per firing). The sound, when given,
// becomes a play factory that is bound next to the pool.
SpawnerFactory puffs(SmokeMaker maker, std::optional<wux::audio::Sound> sound, uint32_t perFiring) {
  if (!maker) throw std::invalid_argument("smoke: no smoke maker");
  // Left empty when there is no sound; bindSmoke tests this to skip packing.
  SpawnerFactory sounds;
  if (sound) sounds = play(std::move(*sound));
  return curry(&bindSmoke, std::move(maker), std::move(sounds), perFiring);
}

// The path is passed to wux::file::Path as given, with its $LIB prefix.
wux::audio::Sound soundOf(const char* path) { return wux::audio::Sound(wux::file::Path(path)); }

// ---- circle ----

struct Circle {
  // State of one bound circle, made once per owner in bindCircle. Its effect is already bound to
  // that owner.
  float radius = 0.0f;
  uint32_t count = 0;
  Spawner effect;
};

Animator* spawnCircle(Circle* c, Animator::Starter* s) {
  const float x0 = s->position.x;
  const float y0 = s->position.y;
  // Computed in long double so that count steps add up closely to a full turn. For example, a
  // count of 8 gives a step of π/4.
  const long double step = 2.0L * std::numbers::pi_v<long double> / (long double)c->count;
  for (uint32_t i = 0; i < c->count; ++i) {
    // Each angle is i times step rather than a running sum, so rounding error does not build up
    // over the copies.
    const double angle = double((long double)i * step);
    // For example, with radius 0.5, copy i = 0 lands at (x0 + 0.5, y0) and copy i = 2 of 8 (angle
    // π/2) lands at (x0, y0 + 0.5).
    s->position.x = float(double(x0) + double(c->radius) * std::cos(angle));
    s->position.y = float(double(y0) + double(c->radius) * std::sin(angle));
    // The effect sees the moved starter. Only x and y change; the rest of the starter stays as the
    // caller gave it.
    c->effect(s);
    // Restored before the next copy, so the caller's starter comes back unchanged after the last
    // one.
    s->position.x = x0;
    s->position.y = y0;
  }
  // The animators of the copies are not collected.
  return nullptr;
}

// The spawner used for a circle with a count of zero.
Animator* nothing(Animator::Starter*) { return nullptr; }

Spawner bindCircle(float radius, uint32_t count, SpawnerFactory effect, Animator* owner) {
  // Nothing to place: spawn nothing rather than divide the circle by zero.
  if (count == 0) return curry(&nothing);
  // One Circle per binding. The effect factory is bound to the owner here, so its pools exist
  // before any spawn.
  auto c = wux::base::createStruct<Circle>([&](Circle* r) {
    r->radius = radius;
    r->count = count;
    r->effect = effect(owner);
  });
  return curry(&spawnCircle, c);
}

// Used both as the ring's count and as the puff pool's size, so one firing's ring fits in the
// pool.
constexpr uint32_t RING_PUFFS = 8;

SpawnerFactory ringOfSmoke(SmokeMaker maker, const char* sound) {
  // The puffs carry no sound. The single sound is packed beside the circle, so it plays once at
  // the pose rather than once per puff.
  return pack(circle(0.5f, RING_PUFFS, puffs(std::move(maker), std::nullopt, RING_PUFFS)),
              play(soundOf(sound)));
}

// ---- billboards ----

Animator* makeBillboard(BillboardMaker maker, SkinnedBillboardSource* source, Scene* scene) {
  return maker(source, scene);
}

// Every owner of a scene showing one billboard by one maker shares its pool
// (scenePool): a hit looks the same whoever lands it. The pool shares the
// source, so it outlives the factory that made it.
Spawner bindBillboard(const std::shared_ptr<SkinnedBillboardSource>& source, BillboardMaker maker,
                      Animator* owner) {
  // The key combines the maker's number with the source's three paths. One maker used with two
  // sources gets two pools, and two handlers built from the same maker and paths get the same key.
  const std::string key = "billboard " +
                          std::to_string(makerNumber<BillboardMaker, scenekey::BILLBOARD_MAKERS>(
                              maker, *owner->scene)) +
                          " " +
                          source->armature + " " + source->mesh + " " + source->sound;
  // The pool is made with its default size. The curried shared_ptr keeps the source alive as long
  // as the pool's maker, and makeBillboard passes on its raw pointer.
  return scenePool(*owner, key, curry(&makeBillboard, std::move(maker), source, owner->scene));
}

SkinnedBillboardSource source(const char* armature, const char* mesh, const char* sound) {
  return SkinnedBillboardSource{armature, mesh, sound};
}

// ---- collision effects ----

struct CollisionEffects {
  // Three spawners bound to one owner; showEffect picks one for each collision result.
  Spawner hit;
  Spawner guarded;
  Spawner knockedOut;
};

void showEffect(CollisionEffects* e, Animator* a, Animator::CollisionContext c) {
  const Spawner* chosen = nullptr;
  switch (c.result) {
    case CollisionResult::hit: chosen = &e->hit; break;
    case CollisionResult::guarded: chosen = &e->guarded; break;
    case CollisionResult::knockedOut: chosen = &e->knockedOut; break;
    default: return;  // picks, talks and combined bits show nothing
  }
  // A new starter for each collision: it is placed at the contact, faces along the blow's
  // direction and joins the group of the animator that collided.
  Animator::Starter s;
  s.position = c.contact;
  s.orientation.lookat(c.direction);
  s.group = a->group;
  (*chosen)(&s);
}

// Lets a handler factory build one handler per owner through showCollisionEffect, which checks the
// arguments again.
Animator::CollisionHandler viewerFor(SpawnerFactory effect, BillboardMaker maker, Animator* owner) {
  return showCollisionEffect(owner, std::move(effect), std::move(maker));
}

// The message reads "<starter>: no billboard maker".
void requireMaker(const BillboardMaker& maker, const char* starter) {
  if (!maker) throw std::invalid_argument(std::string(starter) + ": no billboard maker");
}

}  // namespace

// A perFiring of 1 sizes the pool for one puff per firing.
SpawnerFactory smoke(SmokeMaker maker, std::optional<wux::audio::Sound> sound) {
  return puffs(std::move(maker), std::move(sound), 1);
}

SpawnerFactory runSmoke(SmokeMaker maker) {
  return smoke(std::move(maker), soundOf("$LIB/se/step.wav"));
}
SpawnerFactory avoidSmoke(SmokeMaker maker) {
  return ringOfSmoke(std::move(maker), "$LIB/se/avoid.wav");
}
SpawnerFactory stampSmoke(SmokeMaker maker) {
  return ringOfSmoke(std::move(maker), "$LIB/se/stamp.wav");
}

// The count is not checked here; a count of zero is handled at binding.
SpawnerFactory circle(float radius, uint32_t count, SpawnerFactory effect) {
  if (!effect) throw std::invalid_argument("circle: no effect");
  return curry(&bindCircle, radius, count, std::move(effect));
}

SpawnerFactory skinnedBillboardEffect(SkinnedBillboardSource source, BillboardMaker maker) {
  requireMaker(maker, "skinnedBillboardEffect");
  // One shared source per factory, so every binding of it and every pool it feeds points at the
  // same source.
  return curry(&bindBillboard, std::make_shared<SkinnedBillboardSource>(std::move(source)),
               std::move(maker));
}

// hit1 and the dagger hit use the same armature and mesh and differ only in sound, as do pick and
// get; the sound path in the key gives them separate pools.
SkinnedBillboardSource hit1EffectSource() {
  return source("$LIB/action/hiteffect/armature.wuxa", "$LIB/action/hiteffect/body.wuxm",
                "$LIB/se/hit1.wav");
}
SkinnedBillboardSource hit2EffectSource() {
  return source("$LIB/action/hiteffect/armature.wuxa", "$LIB/action/hiteffect/hit2.wuxm",
                "$LIB/se/hit2.wav");
}
SkinnedBillboardSource daggerHitEffectSource() {
  return source("$LIB/action/hiteffect/armature.wuxa", "$LIB/action/hiteffect/body.wuxm",
                "$LIB/se/daggerhit.wav");
}
SkinnedBillboardSource hissatsuEffectSource() {
  return source("$LIB/action/hissatsueffect/armature.wuxa",
                "$LIB/action/hissatsueffect/hissatsu.wuxm", "$LIB/se/hit2.wav");
}
SkinnedBillboardSource guardEffectSource() {
  return source("$LIB/action/guardeffect/armature.wuxa", "$LIB/action/guardeffect/body.wuxm",
                "$LIB/se/guard.wav");
}
SkinnedBillboardSource outEffectSource() {
  return source("$LIB/action/outeffect/armature.wuxa", "$LIB/action/outeffect/body.wuxm",
                "$LIB/se/out.wav");
}
SkinnedBillboardSource pickEffectSource() {
  return source("$LIB/action/pickeffect/armature.wuxa", "$LIB/action/pickeffect/body.wuxm",
                "$LIB/se/pick.wav");
}
SkinnedBillboardSource getEffectSource() {
  return source("$LIB/action/pickeffect/armature.wuxa", "$LIB/action/pickeffect/body.wuxm",
                "$LIB/se/get.wav");
}
SkinnedBillboardSource volmitarLExplosionBillboardSource() {
  return source("$LIB/player/volmitar/l/explosion/billboard_armature.wuxa",
                "$LIB/player/volmitar/l/explosion/billboard.wuxm",
                "$LIB/player/volmitar/l/explosion/explosion.wav");
}

SpawnerFactory hit1Effect(BillboardMaker m) {
  return skinnedBillboardEffect(hit1EffectSource(), m);
}
SpawnerFactory hit2Effect(BillboardMaker m) {
  return skinnedBillboardEffect(hit2EffectSource(), m);
}
SpawnerFactory daggerHitEffect(BillboardMaker m) {
  return skinnedBillboardEffect(daggerHitEffectSource(), m);
}
SpawnerFactory hissatsuEffect(BillboardMaker m) {
  return skinnedBillboardEffect(hissatsuEffectSource(), m);
}
SpawnerFactory guardEffect(BillboardMaker m) {
  return skinnedBillboardEffect(guardEffectSource(), m);
}
SpawnerFactory outEffect(BillboardMaker m) { return skinnedBillboardEffect(outEffectSource(), m); }
SpawnerFactory pickEffect(BillboardMaker m) {
  return skinnedBillboardEffect(pickEffectSource(), m);
}
SpawnerFactory getEffect(BillboardMaker m) { return skinnedBillboardEffect(getEffectSource(), m); }
SpawnerFactory volmitarLExplosionBillboard(BillboardMaker m) {
  return skinnedBillboardEffect(volmitarLExplosionBillboardSource(), m);
}

Animator::CollisionHandler showCollisionEffect(Animator* owner, SpawnerFactory effect,
                                               BillboardMaker maker) {
  if (!effect) throw std::invalid_argument("showCollisionEffect: no effect");
  requireMaker(maker, "showCollisionEffect");
  // The effects show what each blow lands, however often the owner fires.
  ManyAtOnce blows(1);
  blows.perBlow();
  // The given effect covers hits. Guarded blows and knock-outs always use the guard and hit2
  // billboards made by the same maker. All three are bound to owner now.
  auto e = wux::base::createStruct<CollisionEffects>([&](CollisionEffects* r) {
    r->hit = effect(owner);
    r->guarded = guardEffect(maker)(owner);
    r->knockedOut = hit2Effect(maker)(owner);
  });
  // The handler carries the struct, and each collision goes to showEffect.
  return curry(&showEffect, e);
}

// Both arguments are checked when the factory is made, so a bad one fails before any owner is
// bound.
Animator::HandlerFactory createCollisionEffectViewer(SpawnerFactory effect, BillboardMaker maker) {
  if (!effect) throw std::invalid_argument("createCollisionEffectViewer: no effect");
  requireMaker(maker, "createCollisionEffectViewer");
  return curry(&viewerFor, std::move(effect), std::move(maker));
}

}  // namespace qel
