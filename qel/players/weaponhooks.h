// qel.weaponhooks: what the player fighter's tables start and strike with,
// as the weapon, effect, enemy and behaviour modules make it: the spawner
// factories of the timed events, the striker and hit effects of the weapon
// trails, and the motion components of a few animations. The tables of
// this folder read the record; the module that makes a part fills its
// slot in playerHooks() (qel/players/playerhooks.cpp). A row whose slot is
// empty is left out, so a fighter only lacks what nobody has built yet.
// The record holds bound callables only; binding them makes the pools.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qel/core/animator.h"
#include "qel/core/capacity.h"
#include "qel/starters/strikes.h"
#include "qel/updaters/attack.h"

namespace qel {

struct KillerDaggerState;
struct SotobaManager;

using NearestEnemy = Delegate<Animator*(Vector3 point)>;

struct WeaponHooks {
  using Factory = Animator::SpawnerFactory;
  using HandlerFactory = Animator::HandlerFactory;
  using UpdaterFactory = Animator::UpdaterFactory;

  // ---- sounds and smoke (qel.starters)
  Delegate<Factory(std::string_view path)> sound;  // the sound at the spawn point
  Delegate<Factory(std::string_view path)> smoke;  // a smoke puff and the sound
  Factory runSmoke, avoidSmoke, stampSmoke;

  // ---- the strike of a weapon trail and its hit effects
  StrikerMaker striker;
  // The collision handler factories showing each hit effect at the
  // contact (and the guard and knock-out effects by the result).
  HandlerFactory hit1, hit2, hissatsu, daggerHit;
  // Triples the fraction's numerator when the skills hold a special-move
  // skill; whether it did.
  Delegate<bool(const std::vector<std::string>& skills, Fraction* damage)> applyHissatsu;
  // The owner heals by what its hits deal (the killer dagger and kaopan).
  HandlerFactory killerHeal;

  // ---- bow, volmitar, dagger
  Factory shotArrow, chargeShotEffect, chargeShot;
  Factory shotVolmitarL, shotVolmitarR, volmitarLCharge, volmitarRCharge, starBullet;
  Delegate<Factory(float speed)> backImpulse, strikeImpulse;
  Delegate<Factory(DaggerState*state)> throwDagger, daggerTurningPoint;

  // ---- greatsword charge: stage 1 while charging, 3 to 5 at the strike
  Factory greatswordCharge1, greatswordCharge3, greatswordCharge4, greatswordCharge5;
  // The charge level component of the greatsword right attack over the
  // attack fraction.
  Delegate<UpdaterFactory(Fraction* level)> greatswordChargeLevel;

  // ---- doll: the left and right dolls, the target cursor and the charge
  Delegate<Factory(std::string mesh, Fraction* charge, std::string unique)> dollL;
  Delegate<Factory(std::string mesh, Vector3** target, std::string unique)> dollR;
  Delegate<Factory(Vector3** target, NearestEnemy finder)> targetCursor;
  // The left charge component over the attack fraction, its charge time
  // and the charge effect of that time.
  Delegate<UpdaterFactory(Fraction* charge, float time)> dollLCharge;

  // ---- motions of the uniques (qel.updaters); each call makes the
  // component of one fighter
  Delegate<UpdaterFactory(float from, float to, float speed)> homingLaserMotion;
  Delegate<UpdaterFactory(float speed, float until)> jumpMotion;
  Delegate<UpdaterFactory()> udrelLMotion, killerDaggerRMotion;
  Delegate<UpdaterFactory(float time, NearestEnemy search)> warpMotion;
  // Knock-back and knock-out smoke with "$LIB/se/knockback.wav".
  Delegate<UpdaterFactory()> knockSmoke;
  // The knock-out's last effect, at the end of "ko".
  Factory outEffect;

  // ---- unique weapons
  Factory krandoShock;  // the shock wave and the rock upheaval
  Delegate<Factory(FractionOf damage)> gerskFire;
  Factory gerskFireParticle, preDokan, kyu, dokan, fourKPreDokan, fourKLaser, fourKLaserEffect;
  Delegate<Factory(int32_t copy)> fourKGersk;
  Factory pirrakShot;
  Delegate<Factory(float side)> udrelLWind;
  Factory udrelRWind, udrelRWind3;
  Delegate<Factory(int32_t i)> killerLTrajectory;
  Factory killerDaggerREffect;
  Delegate<Factory(KillerDaggerState*state)> killerThrow, killerRattack, killerRattackB;
  Factory scytheRAttack;
  Delegate<Factory(int32_t kind)> fostrabellinSpark;
  Factory fbLaser, fostrabellinLaserEffect;
  Factory gembrolEffect;  // the special effect of the "gembrol" right attack
  // The tablet launcher of "sotobaff", aiming at the target cell.
  Delegate<Factory(SotobaManager* tablets, Vector3** target)> tablets;
};

}  // namespace qel
