// The player fighter as the builder makes it from the generated data:
// every slot of the game's hooks is filled, every weapon builds for two
// characters and enters a scene, the unique
// hooks run for their weapons only, attacks that meet a guard window deal
// nothing and count as guarded, and each hit leaves the fighter out of
// reach for its weapon's time.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qel/core/collisiondispatcher.h"
#include "qel/core/input.h"
#include "qel/players/fighter.h"
#include "qel/state/characterstatus.h"
#include "qel/state/equipment.h"
#include "tests/qel/players/fighter_fixture.h"

namespace {

using qel::Animator;
using qel::CollisionResult;
using qel::Equipment;
using qel::Input;
using qel::Vector3;

// Fixture whose helpers build a fighter into the scene, name the animation it is in, and hit it
// once. The counter records each knock-out the builder reports.
class FighterTest : public qeltest::FighterSceneTest {
 protected:
  // A fighter of the weapon (and a ring) in the scene, standing at the origin.
  Animator* enter(std::string_view character, std::string_view weapon,
                  const qel::PlayerHooks& hooks = qel::playerHooks()) {
    // The weapon must come first: createPlayer throws std::invalid_argument for a ring-only or
    // empty list, as ANonWeaponFirstIsRefused checks.
    const Equipment items[] = {Equipment(weapon), Equipment("woodring")};
    // The last argument is the knock-out callback; it only bumps knockOuts, which
    // AKnockOutCallsTheCallbackAndEndsWithTheKnockOutAnimation expects to reach exactly one.
    Animator* a = qel::createPlayer(hooks, fighters, character, items, qel::CookBonus{},
                                    [this](Animator*) { ++knockOuts; });
    Animator::Starter s;
    // Entered in the players group, which EveryWeaponBuildsForTwoCharactersAndEntersAScene checks
    // on the built fighter.
    s.group = qel::CollisionGroup::players;
    a->enter(&s);
    return a;
  }
  // Looks up the timer's name-to-index table in reverse to name the animation being played.
  std::string current(const Animator* a) const {
    // If two names share an index, the first in the table's iteration order wins.
    for (const auto& [name, index] : a->timer.indices)
      if (index == a->timer.position.index) return name;
    // No name matched the timer's index, so the caller gets an empty string.
    return "";
  }
  // One attack of damage 100 meeting the fighter, without hit-stop (which
  // would hold the fighter's updaters, its guard and its count-down).
  int32_t strike(Animator* fighter) {
    // Every field the collision reads is set again on each call, so the result of one strike does
    // not carry over into the next one in a loop.
    attacker.collision.type = qel::CollisionType::attack;
    attacker.collision.blackList.clear();
    attacker.collision.result = CollisionResult::none;
    // Damage 100 is what the tests read back: 1000 life falls to 900, 50 life is knocked out.
    attacker.attack.damage = 100;
    attacker.attack.freeze = 0.0f;
    // Cleared first so the value returned below is this collision's result alone.
    fighter->collision.result = CollisionResult::none;
    qel::AnimatorCollisionContainer ca(&attacker), cb(fighter);
    Vector3 contact = fighter->position;
    // The contact point is the fighter's own position, so where the hit lands depends on nothing
    // but the fighter.
    qel::collide(&ca, &cb, &contact);
    return fighter->collision.result;
  }

  // One attacker for the whole test, never entered into the scene; strike resets it each time.
  Animator attacker;
  int knockOuts = 0;
};

// An empty slot would silently drop its event, trail or motion rows.
TEST(PlayerHooks, EverySlotOfTheGamesHooksIsFilled) {
  // Each pair below holds a slot's name and whether it is set, so a failure names the empty slot.
  const qel::PlayerHooks& h = qel::playerHooks();
  const qel::WeaponHooks& w = h.weapons;
  const std::pair<const char*, bool> own[] = {
      {"charger", bool(h.charger)},
      {"tablets", bool(h.tablets)},
      {"killerDagger", bool(h.killerDagger)},
      {"trails", bool(h.trails)},
      {"events", bool(h.events)},
      {"motions", bool(h.motions)},
      {"voice", bool(h.voice)},
      {"companion", bool(h.companion)},
  };
  const std::pair<const char*, bool> weapons[] = {
      {"sound", bool(w.sound)},
      {"smoke", bool(w.smoke)},
      {"runSmoke", bool(w.runSmoke)},
      {"avoidSmoke", bool(w.avoidSmoke)},
      {"stampSmoke", bool(w.stampSmoke)},
      {"striker", bool(w.striker)},
      {"hit1", bool(w.hit1)},
      {"hit2", bool(w.hit2)},
      {"hissatsu", bool(w.hissatsu)},
      {"daggerHit", bool(w.daggerHit)},
      {"applyHissatsu", bool(w.applyHissatsu)},
      {"killerHeal", bool(w.killerHeal)},
      {"shotArrow", bool(w.shotArrow)},
      {"chargeShotEffect", bool(w.chargeShotEffect)},
      {"chargeShot", bool(w.chargeShot)},
      {"shotVolmitarL", bool(w.shotVolmitarL)},
      {"shotVolmitarR", bool(w.shotVolmitarR)},
      {"volmitarLCharge", bool(w.volmitarLCharge)},
      {"volmitarRCharge", bool(w.volmitarRCharge)},
      {"starBullet", bool(w.starBullet)},
      {"backImpulse", bool(w.backImpulse)},
      {"strikeImpulse", bool(w.strikeImpulse)},
      {"throwDagger", bool(w.throwDagger)},
      {"daggerTurningPoint", bool(w.daggerTurningPoint)},
      {"greatswordCharge1", bool(w.greatswordCharge1)},
      {"greatswordCharge3", bool(w.greatswordCharge3)},
      {"greatswordCharge4", bool(w.greatswordCharge4)},
      {"greatswordCharge5", bool(w.greatswordCharge5)},
      {"greatswordChargeLevel", bool(w.greatswordChargeLevel)},
      {"dollL", bool(w.dollL)},
      {"dollR", bool(w.dollR)},
      {"targetCursor", bool(w.targetCursor)},
      {"dollLCharge", bool(w.dollLCharge)},
      {"homingLaserMotion", bool(w.homingLaserMotion)},
      {"jumpMotion", bool(w.jumpMotion)},
      {"udrelLMotion", bool(w.udrelLMotion)},
      {"killerDaggerRMotion", bool(w.killerDaggerRMotion)},
      {"warpMotion", bool(w.warpMotion)},
      {"knockSmoke", bool(w.knockSmoke)},
      {"outEffect", bool(w.outEffect)},
      {"krandoShock", bool(w.krandoShock)},
      {"gerskFire", bool(w.gerskFire)},
      {"gerskFireParticle", bool(w.gerskFireParticle)},
      {"preDokan", bool(w.preDokan)},
      {"kyu", bool(w.kyu)},
      {"dokan", bool(w.dokan)},
      {"fourKPreDokan", bool(w.fourKPreDokan)},
      {"fourKLaser", bool(w.fourKLaser)},
      {"fourKLaserEffect", bool(w.fourKLaserEffect)},
      {"fourKGersk", bool(w.fourKGersk)},
      {"pirrakShot", bool(w.pirrakShot)},
      {"udrelLWind", bool(w.udrelLWind)},
      {"udrelRWind", bool(w.udrelRWind)},
      {"udrelRWind3", bool(w.udrelRWind3)},
      {"killerLTrajectory", bool(w.killerLTrajectory)},
      {"killerDaggerREffect", bool(w.killerDaggerREffect)},
      {"killerThrow", bool(w.killerThrow)},
      {"killerRattack", bool(w.killerRattack)},
      {"killerRattackB", bool(w.killerRattackB)},
      {"scytheRAttack", bool(w.scytheRAttack)},
      {"fostrabellinSpark", bool(w.fostrabellinSpark)},
      {"fbLaser", bool(w.fbLaser)},
      {"fostrabellinLaserEffect", bool(w.fostrabellinLaserEffect)},
      {"gembrolEffect", bool(w.gembrolEffect)},
      {"tablets", bool(w.tablets)},
  };
  // The streamed name tells which slot is empty when an expectation fails.
  for (const auto& [name, filled] : own) EXPECT_TRUE(filled) << name;
  for (const auto& [name, filled] : weapons) EXPECT_TRUE(filled) << name;
  // Every slot is one delegate: a slot added to the record joins this list.
  EXPECT_EQ(std::size(weapons) * sizeof(qel::WeaponHooks::Factory), sizeof(qel::WeaponHooks));
}

TEST_F(FighterTest, EveryWeaponBuildsForTwoCharactersAndEntersAScene) {
  // Keyed by hook name plus the weapon key the build passed. Each build adds one to the entry for
  // every replaced hook it called.
  std::map<std::string, int> hookCalls;
  int companions = 0;
  qel::PlayerHooks hooks = qel::playerHooks();
  hooks.charger = [&](qel::PlayerBuild& b) { ++hookCalls["charger " + b.key]; };
  hooks.tablets = [&](qel::PlayerBuild& b) { ++hookCalls["tablets " + b.key]; };
  hooks.killerDagger = [&](qel::PlayerBuild& b) {
    ++hookCalls["killerdagger " + b.key];
    // The killerdagger hook is expected to see a dagger already set on the build.
    EXPECT_NE(b.dagger, nullptr);
  };
  hooks.companion = [&](Animator* a) {
    ++companions;
    EXPECT_NE(a, nullptr);
  };
  int built = 0;
  for (const Equipment::Base& item : qel::EQUIPMENTS) {
    // Rings are never the first item, so they are skipped; they are the ten items left out of the
    // 71.
    if (item.type == Equipment::Type::ring) continue;
    for (const char* character : {"dalvek", "tirmo"}) {
      SCOPED_TRACE(std::string(character) + " with " + std::string(item.key));
      // Counting before and after each build shows that tirmo brings one companion and dalvek
      // none.
      const int companionsBefore = companions;
      Animator* a = enter(character, item.key, hooks);
      ++built;
      const auto type = static_cast<int32_t>(item.type);
      // The expected stand and left entries, looked up from the weapon's type and key.
      const qel::PlayerEntries e = qel::playerEntries(type, item.key);
      EXPECT_EQ(current(a), e.stand);
      EXPECT_NE(a->input, nullptr);
      EXPECT_EQ(a->group, qel::CollisionGroup::players);
      const Equipment items[] = {Equipment(item.key), Equipment("woodring")};
      const qel::CharacterStatus status = qel::CharacterStatus::of(items, qel::CookBonus{});
      // Life never starts below 1: a status life of 0 or less still gives a maximum of 1.
      EXPECT_EQ(a->life.max, uint32_t(std::max(status.life, 1)));
      EXPECT_EQ(a->life.value, a->life.max);
      EXPECT_EQ(a->attack.damage, status.attack);
      std::vector<std::string> skills = status.skills;
      // krando adds its own skill after the status skills, so the list must end with it.
      if (item.key == "krando") skills.push_back("krando");
      EXPECT_EQ(a->skills, skills);
      EXPECT_EQ(companions - companionsBefore, std::string(character) == "tirmo" ? 1 : 0);

      // Left from a stand enters the weapon's left entry.
      frames(2);
      // Attack is held for two frames and then released; the animation reached is the weapon's
      // left entry.
      a->input->buttons[Input::attack] = true;
      frames(2);
      a->input->buttons[Input::attack] = false;
      const std::string left = current(a);
      if (item.key == "killerdagger") {
        EXPECT_EQ(left, "dagger_l");  // without the record's rows, the plain entry
      } else {
        EXPECT_EQ(left, e.left);
      }
      // Each fighter is ended, and one frame is run, before the next item is built.
      a->terminate();
      frame();
    }
  }
  EXPECT_EQ(built, 2 * 71);  // every base item but the ten rings
  // Only these four weapon keys call the replaced hooks, each once per character. Comparing the
  // whole map also fails on any extra call.
  EXPECT_EQ(hookCalls, (std::map<std::string, int>{{"charger gersk", 2},
                                                   {"charger krando", 2},
                                                   {"killerdagger killerdagger", 2},
                                                   {"tablets sotobaff", 2}}));
}

TEST_F(FighterTest, ANonWeaponFirstIsRefused) {
  const Equipment items[] = {Equipment("woodring")};
  // A ring alone in first place is refused.
  EXPECT_THROW(qel::createPlayer(qel::playerHooks(), fighters, "dalvek", items, qel::CookBonus{},
                                 Animator::Event()),
               std::invalid_argument);
  // An empty list is refused too.
  EXPECT_THROW(qel::createPlayer(qel::playerHooks(), fighters, "dalvek", {}, qel::CookBonus{},
                                 Animator::Event()),
               std::invalid_argument);
}

TEST_F(FighterTest, GuardWindowsGuardAndDealNothing) {
  struct Case {
    const char* weapon;
    const char* animation;
    // A from of -1 means the window opens at the animation's start.
    double from, to;  // the window as a share of the animation's length
  } cases[] = {
      {"ironsword", "counter0", -1.0, 1.0 / 3.0},
      {"krando", "onehandsword_l1", -1.0, 0.2},
      {"krando", "onehandsword_l2", -1.0, 0.2},
      {"gersk", "onehandsword_l3", -1.0, 0.2},
      {"killerdagger", "killerdagger_l1", -1.0, 6.0 / 23.0},
      {"killerdagger", "killerdagger_l2", -1.0, 0.24},
      {"sotobaff", "kaopan", 0.375, 0.575},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.animation);
    Animator* a = enter("dalvek", c.weapon);
    const int32_t index = a->animationIndex(c.animation);
    const double length = a->timer.lengths[size_t(index)];
    struct Probe {
      double time;
      int32_t result;
    };
    // Probes sit 0.02 s either side of the window's end. For counter0 with a length of 1.5 s, the
    // window ends at 0.5, so a strike at 0.48 is guarded and one at 0.52 hits.
    std::vector<Probe> probes = {{c.to * length - 0.02, CollisionResult::guarded},
                                 {c.to * length + 0.02, CollisionResult::hit}};
    // A window open from the start is probed at time 0. Otherwise its opening is probed 0.02 s
    // inside and 0.02 s outside, e.g. kaopan from 0.375 of its length.
    if (c.from < 0.0) {
      probes.push_back({0.0, CollisionResult::guarded});
    } else {
      probes.push_back({c.from * length + 0.02, CollisionResult::guarded});
      probes.push_back({c.from * length - 0.02, CollisionResult::hit});
    }
    for (const Probe& p : probes) {
      SCOPED_TRACE(p.time);
      // Life and safe time are reset before each probe. Otherwise the last probe's hit would leave
      // the fighter out of reach, and this strike would return none.
      a->life.set(1000);
      a->regist.invincibility = 0.0f;
      a->timer.position = {index, p.time};
      // One frame runs at the placed time so the guard state matches that point before the strike.
      frame();
      // The velocity is saved before the strike to show a guard pushes nothing.
      const Vector3 moving = a->velocity;
      const int32_t result = strike(a);
      EXPECT_EQ(result, p.result);
      if (p.result == CollisionResult::guarded) {
        EXPECT_EQ(a->life.value, 1000u);
        EXPECT_EQ(a->velocity, moving);  // no push either
      } else {
        // A hit deals the full 100: 1000 falls to 900.
        EXPECT_EQ(a->life.value, 900u);
      }
    }
    a->terminate();
    frame();
  }
}

TEST_F(FighterTest, KrandoHealsWhenItGuards) {
  Animator* a = enter("dalvek", "krando");
  a->life = qel::Capacity{500, 1000};
  a->timer.position = {a->animationIndex("onehandsword_l1"), 0.0};
  frame();
  EXPECT_EQ(strike(a), CollisionResult::guarded);
  // A guard heals a third of the 100 damage, rounded up: (100 + 2) / 3 = 34, so 500 becomes 534.
  EXPECT_EQ(a->life.value, 500u + (100 + 2) / 3);

  // The first fighter stays in the scene; only the weapon differs between the two checks.
  Animator* b = enter("dalvek", "gersk");  // the same guard, no heal
  b->life = qel::Capacity{500, 1000};
  b->timer.position = {b->animationIndex("onehandsword_l1"), 0.0};
  frame();
  EXPECT_EQ(strike(b), CollisionResult::guarded);
  EXPECT_EQ(b->life.value, 500u);
}

TEST_F(FighterTest, AnAttackThatReachesTheFighterSetsItsWeaponsSafeTime) {
  struct Case {
    const char* weapon;
    float seconds;
  } cases[] = {
      {"ironsword", 1.0f},   {"woodbow", 1.0f},     {"ironvolmitar", 1.0f}, {"irontwinblade", 1.0f},
      {"deathscythe", 1.0f}, {"steeldagger", 1.0f}, {"mithrildoll", 1.0f},  {"krando", 0.875f},
      {"udrel", 0.875f},     {"gersk", 0.875f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weapon);
    Animator* a = enter("pembrik", c.weapon);
    // Life well above 100 makes sure each strike is a plain hit, not a knock-out.
    a->life.set(100000);
    frame();
    EXPECT_EQ(strike(a), CollisionResult::hit);
    // The safe time must match the weapon exactly, as the float compare shows: 1 s for most, 0.875
    // s for krando, udrel and gersk.
    EXPECT_EQ(a->regist.invincibility, c.seconds);
    a->terminate();
    frame();
  }
}

// Met inside a guard window the fighter is not knocked back (whose
// animation keeps it safe by itself), so the safe time alone counts.
TEST_F(FighterTest, AfterAGuardedAttackTheFighterIsOutOfReachForItsSafeTime) {
  struct Case {
    const char* weapon;
    const char* animation;
    double share;  // where in the animation the attack meets it
    float seconds;
  } cases[] = {
      {"krando", "onehandsword_l1", 0.0, 0.875f},
      {"gersk", "onehandsword_l2", 0.0, 0.875f},
      {"killerdagger", "killerdagger_l1", 0.0, 1.0f},
      {"sotobaff", "kaopan", 0.4, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weapon);
    Animator* a = enter("pembrik", c.weapon);
    a->life.set(100000);
    const int32_t index = a->animationIndex(c.animation);
    // The timer is placed at that share of the animation's length, so kaopan is met 0.4 of the way
    // in, inside its 0.375–0.575 guard window.
    a->timer.position = {index, c.share * a->timer.lengths[size_t(index)]};
    frame();
    // ASSERT ends the whole test here, since a case that did not guard would make the checks below
    // meaningless.
    ASSERT_EQ(strike(a), CollisionResult::guarded);
    EXPECT_EQ(a->regist.invincibility, c.seconds);
    // Out of reach while the time runs down at 30 frames per second...
    const int safeFrames = int(std::floor(c.seconds * 30.0f)) - 1;
    for (int k = 0; k < safeFrames; ++k) {
      frame();
      // While the safe time lasts, the attack does not register at all.
      EXPECT_EQ(strike(a), CollisionResult::none) << "frame " << k;
    }
    // No strike in the safe frames took any life.
    EXPECT_EQ(a->life.value, 100000u);
    // ...and reached again once it has run out.
    frames(2);
    EXPECT_EQ(a->regist.invincibility, 0.0f);
    // Once reachable again, the result may be a hit or a guard, depending on where the animation
    // has got to, but it is no longer none.
    EXPECT_NE(strike(a), CollisionResult::none);
    a->terminate();
    frame();
  }
}

TEST_F(FighterTest, AKnockOutCallsTheCallbackAndEndsWithTheKnockOutAnimation) {
  Animator* a = enter("dalvek", "ironsword");
  // With 50 life, the 100-damage strike knocks the fighter out.
  a->life.set(50);
  frame();
  EXPECT_EQ(strike(a), CollisionResult::knockedOut);
  frames(20);  // the half second of hit-stop of a knock-out, then the reaction
  EXPECT_EQ(current(a), "ko");
  EXPECT_EQ(knockOuts, 1);
  frames(120);
  // A use count of zero after "ko" has played shows the fighter has left the scene.
  EXPECT_EQ(a->useCount, 0);  // gone at the end of "ko"
  // The callback was not called again while "ko" played out.
  EXPECT_EQ(knockOuts, 1);
}

}  // namespace
