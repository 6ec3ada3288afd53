/*
 * Builds the shot starters of the players' weapons. Each starter puts its animator makers and an
 * optional sound into a Volley. Binding to an owner gives every maker its own pool bound to that
 * owner and packs the pools, with the sound first or last, into one spawner. Adapters curry a
 * flag, an index, a speed or ring parameters into makers that take only the owner. Makers are
 * checked when the factory is made.
 */
#include "qel/starters/shots.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/core/pool.h"
#include "qel/core/soundspawner.h"
#include "wux/audio/sound.h"
#include "wux/file/path.h"

namespace qel {

using wux::base::curry;

namespace {

// What one shot starter launches, in order, and where its sound goes.
struct Volley {
  // Spawned in this order, with one pool per maker for each owner.
  std::vector<AnimatorMaker> makers;
  // Null means the volley plays no sound.
  const char* sound = nullptr;  // none
  // True puts the sound before the shots in the pack; false puts it after them.
  bool soundFirst = false;
};

Spawner bindVolley(Volley* v, Animator* owner) {
  std::vector<Spawner> parts;
  Spawner sound;
  // Made at binding: each owner's spawner has its own sound object.
  if (v->sound)
    sound = soundSpawner(std::make_shared<wux::audio::Sound>(wux::file::Path(v->sound)));
  // soundFirst decides where the sound goes in the pack; with no sound, only the pools are packed.
  if (sound && v->soundFirst) parts.push_back(sound);
  // Each maker is curried with the owner, so each pool builds its animators for that owner.
  for (const auto& m : v->makers) parts.push_back(boundPool(*owner, curry(m, owner)));
  if (sound && !v->soundFirst) parts.push_back(sound);
  return pack(std::span<const Spawner>(parts));
}

SpawnerFactory volley(const char* starter, std::vector<AnimatorMaker> makers, const char* sound,
                      bool soundFirst = false) {
  // Every maker is checked, so a null one anywhere in the list fails when the starter is set up,
  // and the message names the starter.
  for (const auto& m : makers)
    if (!m) throw std::invalid_argument(std::string(starter) + ": a maker is null");
  auto v = wux::base::createStruct<Volley>([&](Volley* r) {
    r->makers = std::move(makers);
    r->sound = sound;
    r->soundFirst = soundFirst;
  });
  return curry(&bindVolley, v);
}

// Adapters from specialized makers to AnimatorMaker; the extra argument is fixed when they are
// curried.
Animator* withFlag(ChargeShotMaker m, bool flag, Animator* owner) { return m(owner, flag); }
Animator* numbered(ChargeEffectMaker m, int32_t i, Animator* owner) { return m(owner, i); }
Animator* atSpeed(SpiritShotMaker m, float speed, Animator* owner) { return m(speed, owner); }
Animator* chargeRing(RingMaker m, Animator* owner) {
  // The ring is built in the owner's scene, with CHARGE_RING_INNER and CHARGE_RING_OUTER passed
  // through.
  return m(3.0f, 0.5f, CHARGE_RING_INNER, CHARGE_RING_OUTER, owner->scene);
}

template <class M>
void require(const M& maker, const char* starter) {
  if (!maker) throw std::invalid_argument(std::string(starter) + ": a maker is null");
}

}  // namespace

SpawnerFactory shotArrow(AnimatorMaker createArrow) {
  return volley("shotArrow", {std::move(createArrow)}, "$LIB/se/shotarrow.wav");
}

SpawnerFactory chargeShot(AnimatorMaker createArrowBeam) {
  return volley("chargeShot", {std::move(createArrowBeam)}, "$LIB/se/chargeshot.wav");
}

SpawnerFactory chargeShotEffect(ChargeShotMaker createChargeShot) {
  require(createChargeShot, "chargeShotEffect");
  // Two variants, with the flag true and then false, are started through startFromPool, followed
  // by the charge sound.
  return pack(startFromPool({curry(&withFlag, createChargeShot, true),
                             curry(&withFlag, createChargeShot, false)}),
              play(wux::audio::Sound(wux::file::Path("$LIB/se/charge.wav"))));
}

SpawnerFactory shotVolmitarL(AnimatorMaker createVolmitarL, AnimatorMaker createVolmitarLEffect) {
  // No sound: the shot and its effect only.
  return volley("shotVolmitarL", {std::move(createVolmitarL), std::move(createVolmitarLEffect)},
                nullptr);
}

SpawnerFactory shotVolmitarR(AnimatorMaker createVolmitarR, AnimatorMaker createVolmitarREffect) {
  return volley("shotVolmitarR", {std::move(createVolmitarR), std::move(createVolmitarREffect)},
                "$LIB/player/volmitar/r/shot.wav");
}

SpawnerFactory addVolmitarLChargeEffect(RingMaker createRing,
                                        ChargeEffectMaker createVolmitarLChargeEffect) {
  require(createRing, "addVolmitarLChargeEffect");
  require(createVolmitarLChargeEffect, "addVolmitarLChargeEffect");
  // The ring comes first, then effects 0, 1 and 2, all after the charge sound because soundFirst
  // is true.
  std::vector<AnimatorMaker> makers{curry(&chargeRing, createRing)};
  for (int32_t i = 0; i < 3; ++i)
    makers.push_back(curry(&numbered, createVolmitarLChargeEffect, i));
  return volley("addVolmitarLChargeEffect", std::move(makers), "$LIB/player/volmitar/l/charge.wav",
                true);
}

SpawnerFactory addVolmitarRChargeEffect(ChargeEffectMaker createVolmitarRChargeEffect) {
  require(createVolmitarRChargeEffect, "addVolmitarRChargeEffect");
  std::vector<AnimatorMaker> makers;
  // Two effects, with indices 0 and 1.
  for (int32_t i = 0; i < 2; ++i)
    makers.push_back(curry(&numbered, createVolmitarRChargeEffect, i));
  return volley("addVolmitarRChargeEffect", std::move(makers), "$LIB/player/volmitar/r/charge.wav",
                true);
}

SpawnerFactory shotOnryou(float speed, SpiritShotMaker createOnryouShot) {
  require(createOnryouShot, "shotOnryou");
  // The speed is fixed when the factory is made, so every shot of this starter flies at it.
  return volley("shotOnryou", {curry(&atSpeed, std::move(createOnryouShot), speed)},
                "$LIB/se/shotarrow.wav");
}

SpawnerFactory shotTaikoOnryou(AnimatorMaker createTaikoShot) {
  require(createTaikoShot, "shotTaikoOnryou");
  // Not a volley: there is no sound, and the maker goes straight to startFromPool.
  return startFromPool({std::move(createTaikoShot)});
}

}  // namespace qel
