// The game's player hooks in one table: each module that builds a part of
// the fighter (trails, events, motions, the unique weapons' records, the
// voice, the companion, the weapon entities the tables start) is named
// here once it exists.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qel/core/pool.h"
#include "qel/players/bow.h"
#include "qel/players/chargers.h"
#include "qel/players/dagger.h"
#include "qel/players/dolls.h"
#include "qel/players/effects.h"
#include "qel/players/fighter.h"
#include "qel/players/gembrol.h"
#include "qel/players/gersk.h"
#include "qel/players/greatsword.h"
#include "qel/players/groundattacks.h"
#include "qel/players/killerdagger.h"
#include "qel/players/pirrak.h"
#include "qel/players/playerevents.h"
#include "qel/players/playermotions.h"
#include "qel/players/playertrails.h"
#include "qel/players/scythe.h"
#include "qel/players/sotoba.h"
#include "qel/players/striker.h"
#include "qel/players/swordtrails.h"
#include "qel/players/tirmo.h"
#include "qel/players/udrel.h"
#include "qel/players/volmitar.h"
#include "qel/starters/spawners.h"
#include "qel/updaters/attached.h"
#include "qel/updaters/charge.h"
#include "qel/updaters/component.h"
#include "qel/updaters/components.h"
#include "qel/updaters/sceneobjects.h"
#include "qel/updaters/weaponmotions.h"
#include "wux/audio/sound.h"

namespace qel {

namespace {

using wux::base::curry;

wux::audio::Sound soundOf(std::string_view path) {
  return wux::audio::Sound(wux::file::Path(path));
}

Animator::SpawnerFactory sound(std::string_view path) { return play(soundOf(path)); }
Animator::SpawnerFactory smokeWith(std::string_view path) { return smoke(soundOf(path)); }

bool hissatsu(const std::vector<std::string>& skills, Fraction* damage) {
  return applyHissatsuSkill(skills, *damage);
}

// A new heal record for each strike it is bound to.
Animator::CollisionHandler killerHeal(Animator* a) {
  return std::make_shared<KillerHeal>()->create(a);
}

void addCharger(PlayerBuild& b) {
  addKrandoCharger(b);
  if (b.charger && !b.chargerDamage) b.chargerDamage = b.charger->damageFraction();
}

Animator::SpawnerFactory pooled(AnimatorMaker maker) { return startFromPool({std::move(maker)}); }

// The doll makers bound as the doll rows call them: the texts are kept by
// the binding, the unique key is empty for an ordinary doll.
Animator* dollL(const std::string& mesh, Fraction* charge, const std::string& unique,
                Animator* player) {
  return createDollL(mesh, charge, unique, player);
}
Animator* dollR(const std::string& mesh, Vector3** target, const std::string& unique,
                Animator* player) {
  return createDollR(mesh, target, unique, player);
}
// A right doll flies on to the cursor and fires there after its row has
// fired again (a held special runs "doll_r" and "doll_r1" over and over):
// each row's pool holds twice the firings its binding counts.
Animator::Spawner bindDollsR(Animator::SpawnerFactory& dolls, Animator* player) {
  ManyAtOnce twice(2);
  return dolls(player);
}

// The unique weapons' spawners: one pool per bound maker.
void addUniqueWeapons(WeaponHooks& w) {
  // One spawn enters a shock wave and its rock upheaval together.
  w.krandoShock = startFromPool({&createVirleshShockwave, &createIwamoriagari});
  w.gerskFire = [](FractionOf damage) {
    return pooled(curry(&createGerskSwingFire, std::move(damage)));
  };
  // The four-of-a-kind particles read the owner's plain attack.
  w.gerskFireParticle = pooled(curry(&createGerskSwingFireParticle, FractionOf()));
  w.preDokan = pooled(&createPreDokan);
  w.kyu = pooled(&createKyu);
  w.dokan = pooled(&createDokan);
  w.fourKPreDokan = pooled(&create4kPreDokan);
  w.fourKLaser = pooled(&create4kLaser);
  w.fourKLaserEffect = pooled(&create4kLaserEffect);
  w.fourKGersk = [](int32_t copy) { return pooled(curry(&create4kGersk, uint32_t(copy))); };
  w.pirrakShot = pooled(&createPirrakShot);
  // The side turns the blade: 1 or -1.
  w.udrelLWind = [](float side) { return pooled(curry(&createUdrelLWind, side < 0.0f ? -1 : 1)); };
  w.udrelRWind = pooled(&createUdrelRWind);
  w.udrelRWind3 = pooled(&createUdrelRWind3);
  w.killerLTrajectory = [](int32_t i) {
    return pooled(curry(&createKillerLTrajectory, uint32_t(i)));
  };
  w.killerDaggerREffect = pooled(&createKillerDaggerREffect);
  w.killerThrow = [](KillerDaggerState* s) { return s->throwDaggerFactory(); };
  w.killerRattack = [](KillerDaggerState* s) { return s->rattackFactory(); };
  w.killerRattackB = [](KillerDaggerState* s) { return s->rattackBFactory(); };
  w.scytheRAttack = pooled(&createScytheRAttack);
  w.fostrabellinSpark = [](int32_t kind) { return pooled(curry(&createFostrabellinSpark, kind)); };
  w.fostrabellinLaserEffect = pooled(&createFostrabellinLaserEffect);
  w.gembrolEffect = pooled(&createSSREffect);
  // The manager aims through the fighter's shared cell, which the target
  // cursors fill; its own cell stays alive behind the alias.
  w.tablets = [](SotobaManager* tablets, Vector3** target) {
    if (target != nullptr) tablets->target = std::shared_ptr<Vector3*>(tablets->target, target);
    return tablets->factory();
  };
}

}  // namespace

const PlayerHooks& playerHooks() {
  static const PlayerHooks HOOKS = [] {
    PlayerHooks h;
    h.charger = &addCharger;
    h.tablets = &addSotobaManager;
    h.killerDagger = &addKillerDaggerState;
    h.companion = [](Animator* fighter) { createGollavin(fighter); };
    h.trails = &addPlayerTrails;
    h.events = &addPlayerEvents;
    h.motions = &addPlayerMotions;
    h.voice = &playVoice;
    WeaponHooks& w = h.weapons;
    w.sound = &sound;
    w.smoke = &smokeWith;
    w.runSmoke = runSmoke();
    w.avoidSmoke = avoidSmoke();
    w.stampSmoke = stampSmoke();
    w.striker = &createStriker;
    w.hit1 = createCollisionEffectViewer(hit1Effect());
    w.hit2 = createCollisionEffectViewer(hit2Effect());
    w.hissatsu = createCollisionEffectViewer(hissatsuEffect());
    w.daggerHit = createCollisionEffectViewer(daggerHitEffect());
    w.applyHissatsu = &hissatsu;
    w.killerHeal = &killerHeal;
    w.shotArrow = shotArrow();
    w.chargeShotEffect = chargeShotEffect();
    w.chargeShot = chargeShot();
    w.shotVolmitarL = shotVolmitarL();
    w.shotVolmitarR = shotVolmitarR();
    w.volmitarLCharge = addVolmitarLChargeEffect();
    w.volmitarRCharge = addVolmitarRChargeEffect();
    w.starBullet = pooled(&createStarBullet);
    w.backImpulse = &addBackImpulse;
    w.strikeImpulse = &addStrikeImpulse;
    w.throwDagger = [](DaggerState* s) { return throwDagger(s); };
    w.daggerTurningPoint = [](DaggerState* s) { return addDaggerTurningPoint(s); };
    w.greatswordCharge1 = pooled(&createGreatswordChargeEffect);
    w.greatswordCharge3 = pooled(&createGreatswordChargeEffect3);
    w.greatswordCharge4 = pooled(&createGreatswordChargeEffect4);
    w.greatswordCharge5 = pooled(&createGreatswordChargeEffect5);
    w.greatswordChargeLevel = [](Fraction* level) {
      return toComponent<GreatswordCharge, 1>(level);
    };
    w.homingLaserMotion = [](float from, float to, float speed) {
      return homingLaserMotion(from, to - from, speed);
    };
    w.jumpMotion = [](float speed, float until) {
      return toComponent<JumpMotion, 2>(speed, until);
    };
    w.udrelLMotion = [] { return toComponent<UdrelLMotion, 0>(); };
    w.killerDaggerRMotion = [] { return toComponent<KillerDaggerRMotion, 0>(); };
    w.warpMotion = [](float time, NearestEnemy search) {
      return toComponent<WarpMotion, 2>(time, WarpMotion::Finder(std::move(search)));
    };
    w.knockSmoke = [] {
      return smokeGenerator(soundOf("$LIB/se/knockback.wav"), smoke(std::nullopt));
    };
    w.outEffect = outEffect();
    w.fbLaser = pooled(&createFBLaser);
    w.dollL = [](std::string mesh, Fraction* charge, std::string unique) {
      return pooled(curry(&dollL, std::move(mesh), charge, std::move(unique)));
    };
    w.dollR = [](std::string mesh, Vector3** target, std::string unique) {
      return Animator::SpawnerFactory(
          curry(&bindDollsR, pooled(curry(&dollR, std::move(mesh), target, std::move(unique)))));
    };
    w.targetCursor = [](Vector3** target, NearestEnemy finder) {
      return pooled(curry(&createTargetCursor, target, EnemyFinder(std::move(finder))));
    };
    w.dollLCharge = [](Fraction* charge, float time) {
      return toComponent<DollLCharge, 3>(charge, time,
                                         pooled(curry(&createDollLChargeEffect, double(time))));
    };
    addUniqueWeapons(w);
    return h;
  }();
  return HOOKS;
}

}  // namespace qel
