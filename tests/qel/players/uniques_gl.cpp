// The unique weapons' specials in play, on the generated data under Xvfb: a
// fighter built with the game's own hooks runs the moves that start its
// special among standing targets. A spy around the hooks of the special
// records what their spawns entered or built, so a hit counts only when
// the special's own entity (or one of its children) dealt it, with the
// hit-stop, knock-back and damage of that entity; a heal shows as the
// fighter's life rising again.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "qel/core/input.h"
#include "qel/players/fighter.h"
#include "qel/players/sotoba.h"
#include "qel/state/scenefighters.h"
#include "tests/qel/players/weapon_fixture.h"

namespace {

using qel::Animator;
using qel::Input;
using qel::Vector3;
using Factory = Animator::SpawnerFactory;

// What the spied hooks started: every animator their spawns entered or
// built (children included), and how often they fired.
struct Spy {
  std::set<Animator*> made;
  std::vector<Animator*> roots;  // what each spawn returned, in order
  int spawns = 0;

  bool owns(Animator* a) const {
    for (; a != nullptr; a = a->parent)
      if (made.contains(a)) return true;
    return false;
  }
};

// What a spawn entered is the special's: made for it or taken from the
// pools its binding made beforehand.
Factory spied(Factory inner, Spy* spy) {
  if (!inner) return inner;
  return [inner, spy](Animator* owner) -> Animator::Spawner {
    Animator::Spawner s = inner(owner);
    return [s, spy, owner](Animator::Starter* starter) -> Animator* {
      const auto& all = qel::animatorRegistry(*owner->scene).animators;
      std::set<Animator*> busy;
      for (const auto& a : all)
        if (a->useCount > 0) busy.insert(a.get());
      Animator* a = s(starter);
      for (const auto& e : all)
        if (e->useCount > 0 && !busy.contains(e.get())) spy->made.insert(e.get());
      if (a != nullptr) {
        spy->made.insert(a);
        spy->roots.push_back(a);
      }
      ++spy->spawns;
      return a;
    };
  };
}

// Wraps a hook that makes a spawner factory from its arguments.
template <class... A>
void spyOn(wux::base::Delegate<Factory(A...)>& slot, Spy* spy) {
  auto inner = slot;
  slot = [inner, spy](A... a) { return spied(inner(a...), spy); };
}
void spyOn(Factory& slot, Spy* spy) { slot = spied(slot, spy); }

// One step of a script: the buttons held for some frames, or an animation
// started at its first frame (as a transition would) and run.
struct Step {
  int frames = 0;
  bool left = false, right = false;
  const char* animation = nullptr;
};

constexpr float PI = std::numbers::pi_v<float>;

// How a special's entity strikes: its hit-stop, knock-back and knock-back
// angle, and the share of the fighter's attack value one hit deals
// (numerator 0 where the share varies: the charger's or the flight's).
struct Strike {
  float freeze = 0.0f, knockback = 0.0f, angle = 0.0f;
  int numerator = 0, denominator = 1;
};

// What a hit of the special gives back to the fighter ("drain" is the
// weapon's own skill: an eighth of the damage, rounded up).
enum class Heal { none, quarterOfTheDamage, eighthOfTheDamage, thirtySecondOfTheMaximum, drain };

// Where a special that strikes nothing shows: ahead of the fighter by some
// distance along its facing, live for a time in a range (seconds).
struct Shows {
  float ahead = 0.0f;
  double shortest = 0.0, longest = 100.0;
};

struct Case {
  const char* name;
  const char* weapon;
  std::vector<Step> script;
  std::function<void(qel::WeaponHooks&, Spy*)> spy;
  // Every hit of the special is one of these; the first one must be seen.
  // Empty: the special strikes nothing and `shows` tells where it stands.
  std::vector<Strike> strikes;
  // Above 0: the one strike speeds up at this rate, so after t seconds of
  // flight its knock-back is rate × t and its damage the attack value × t².
  float accelerates = 0.0f;
  Heal heal = Heal::none;
  Shows shows;
  // The script's moves draw no trail of the fighter, so every hit is the
  // special's (the grave tablets' beams belong to the fighter itself).
  bool everyHitIsTheSpecials = false;
};

class UniquesTest : public qeltest::WeaponTest {
 protected:
  void SetUp() override {
    WeaponTest::SetUp();
    fighters = qel::SceneFighters::of(*scene, 8);
  }

  struct Hit {
    Strike strike;
    int32_t damage = 0;
  };
  struct Tally {
    const Spy* spy = nullptr;
    bool any = false;
    std::vector<Hit> hits;
  };
  static void counted(Tally* t, Animator*, Animator::CollisionContext c) {
    if (c.result == qel::CollisionResult::none || c.other == nullptr) return;
    if (!t->any && !t->spy->owns(c.other)) return;
    const Animator::Attack& a = c.other->attack;
    t->hits.push_back({{float(c.freeze), a.knockback, a.angle}, c.damage});
  }

  // Targets in rings around the fighter and a line ahead, where the
  // specials reach: blades close by, shots and the dokan farther ahead.
  std::vector<Animator*> targets(Tally* tally) {
    std::vector<Animator*> all;
    for (float r : {0.9f, 1.8f, 3.0f})
      for (int k = 0; k < 8; ++k) {
        const float a = float(k) * 0.785398f + r;
        all.push_back(target(Vector3(r * std::cos(a), r * std::sin(a), 0.05f)));
      }
    for (float y : {4.5f, 5.5f, 7.0f}) all.push_back(target(Vector3(0.0f, y, 0.05f)));
    for (Animator* t : all) {
      t->life.max = t->life.value = 1000000;
      t->collision.handler = wux::base::curry(&UniquesTest::counted, tally);
    }
    return all;
  }

  qel::SceneFighters* fighters = nullptr;
};

bool same(const Strike& a, const Strike& b) {
  return std::fabs(a.freeze - b.freeze) < 1e-4f && std::fabs(a.knockback - b.knockback) < 1e-4f &&
         std::fabs(a.angle - b.angle) < 1e-4f;
}

std::string describe(const Strike& s, int32_t damage) {
  return "freeze " + std::to_string(s.freeze) + ", knock-back " + std::to_string(s.knockback) +
         ", angle " + std::to_string(s.angle) + ", damage " + std::to_string(damage);
}

// Each unique weapon's special is told from the others by how its entities
// strike (hit-stop, knock-back, angle, share of the attack), by what it
// heals, or, for the effects that strike nothing, by where and how long
// they show. A special bound to the wrong slot, or one that lost its
// record or its heal, fails here.
TEST_F(UniquesTest, EachUniqueWeaponsSpecialStrikesHealsOrShowsInItsOwnWay) {
  const Strike shockWave{0.4f, 8.0f, 0.0f, 1, 1};
  const Strike dokanBeam{0.4f, 8.0f, 0.0f, 2, 1};
  const Strike dokanRing{1.0f / 30.0f, 4.0f, 0.0f, 1, 2};
  const Case cases[] = {
      {.name = "krando_shockwave",
       .weapon = "krando",
       .script = {{.frames = 70, .left = true}, {.frames = 30}},
       .spy = [](qel::WeaponHooks& w, Spy* s) { spyOn(w.krandoShock, s); },
       .strikes = {shockWave}},
      {.name = "krando_pirrak",
       .weapon = "krando",
       .script = {{.frames = 40, .right = true}, {.frames = 60}},
       .spy = [](qel::WeaponHooks& w, Spy* s) { spyOn(w.pirrakShot, s); },
       .strikes = {{0.4f, 4.0f, 0.0f}},
       .accelerates = 5.0f},
      {.name = "gersk_fire",
       .weapon = "gersk",
       .script = {{.frames = 70, .left = true}, {.frames = 30}},
       .spy = [](qel::WeaponHooks& w, Spy* s) { spyOn(w.gerskFire, s); },
       .strikes = {{4.0f / 30.0f, 4.0f, 0.0f}}},
      {.name = "gersk_dokan",
       .weapon = "gersk",
       .script = {{.frames = 45, .right = true}, {.frames = 40}},
       .spy =
           [](qel::WeaponHooks& w, Spy* s) {
             spyOn(w.preDokan, s);
             spyOn(w.kyu, s);
             spyOn(w.dokan, s);
           },
       .strikes = {dokanBeam, dokanRing}},
      {.name = "gersk_four_of_a_kind",
       .weapon = "gersk",
       .script = {{.frames = 110, .animation = "four_of_a_kind"}, {.frames = 30}},
       .spy =
           [](qel::WeaponHooks& w, Spy* s) {
             spyOn(w.fourKGersk, s);
             spyOn(w.fourKLaser, s);
             spyOn(w.fourKLaserEffect, s);
             spyOn(w.gerskFireParticle, s);
             spyOn(w.fourKPreDokan, s);
             spyOn(w.dokan, s);
           },
       .strikes = {{4.0f / 30.0f, 4.0f, PI, 1, 3}, dokanBeam, dokanRing}},
      {.name = "udrel_winds",
       .weapon = "udrel",
       .script = {{.frames = 100, .left = true}, {.frames = 20}},
       .spy = [](qel::WeaponHooks& w, Spy* s) { spyOn(w.udrelLWind, s); },
       .strikes = {{1.0f / 30.0f, 6.0f, PI / 2.0f, 1, 1}, {1.0f / 30.0f, 6.0f, -PI / 2.0f, 1, 1}}},
      {.name = "udrel_whirlwind",
       .weapon = "udrel",
       .script = {{.frames = 70, .right = true}, {.frames = 20}},
       .spy = [](qel::WeaponHooks& w, Spy* s) { spyOn(w.udrelRWind, s); },
       .shows = {.ahead = 1.0f, .shortest = 40.0 / 30.0}},
      {.name = "udrel_stream_heals",
       .weapon = "udrel",
       .script = {{.frames = 70, .right = true}, {.frames = 20}},
       .spy = [](qel::WeaponHooks& w, Spy* s) { spyOn(w.udrelRWind3, s); },
       .strikes = {{1.0f / 30.0f, 4.0f, 0.0f}},
       .heal = Heal::eighthOfTheDamage},
      {.name = "killerdagger_strokes_heal",
       .weapon = "killerdagger",
       // Its own strokes only: the third left attack draws no trail.
       .script = {{.frames = 30, .animation = "killerdagger_l2"}},
       .spy = [](qel::WeaponHooks& w, Spy* s) { spyOn(w.killerLTrajectory, s); },
       .strikes = {{1.0f / 30.0f, 4.0f, PI, 6, 1}, {0.4f, 8.0f, 0.0f, 9, 1}},
       .heal = Heal::quarterOfTheDamage},
      {.name = "killerdagger_slashes",
       .weapon = "killerdagger",
       .script = {{.frames = 60, .animation = "killerdagger_r0"}},
       .spy =
           [](qel::WeaponHooks& w, Spy* s) {
             spyOn(w.killerRattack, s);
             spyOn(w.killerRattackB, s);
           },
       .strikes = {{1.0f / 30.0f, 4.0f, PI}}},
      {.name = "killerdagger_throw",
       .weapon = "killerdagger",
       // A turning point first, so the left button throws instead of
       // striking.
       .script = {{.frames = 10, .right = true}, {.frames = 15}, {.frames = 40, .left = true}},
       .spy = [](qel::WeaponHooks& w, Spy* s) { spyOn(w.killerThrow, s); },
       .strikes = {{0.0f, 2.0f, 0.0f}}},
      {.name = "killerdagger_flash",
       .weapon = "killerdagger",
       // Its particles are born over 1 s and live 1 s each.
       .script = {{.frames = 3, .animation = "killerdagger_r0"}, {.frames = 70}},
       .spy = [](qel::WeaponHooks& w, Spy* s) { spyOn(w.killerDaggerREffect, s); },
       .shows = {.ahead = 0.0f, .shortest = 2.0 - 0.04, .longest = 2.0 + 0.04}},
      {.name = "deathscythe_blade",
       .weapon = "deathscythe",
       // The left swing's hits on the targets around hold the fighter in
       // hit-stop, so the right button waits longer for frame 20.
       .script = {{.frames = 22, .left = true}, {.frames = 70, .right = true}, {.frames = 20}},
       .spy = [](qel::WeaponHooks& w, Spy* s) { spyOn(w.scytheRAttack, s); },
       .strikes = {{0.4f, 6.0f, 0.0f, 1, 1}},
       .heal = Heal::drain},
      {.name = "tirmo_fostrabellin",
       .weapon = "tirmo",
       .script = {{.frames = 70, .animation = "fostrabellin"}},
       .spy =
           [](qel::WeaponHooks& w, Spy* s) {
             spyOn(w.fostrabellinSpark, s);
             spyOn(w.fbLaser, s);
             spyOn(w.fostrabellinLaserEffect, s);
           },
       .strikes = {{0.2f, 2.0f, 0.0f, 1, 1}},
       .heal = Heal::thirtySecondOfTheMaximum},
      {.name = "gembrol_vortex",
       .weapon = "gembrol",
       // It ends with the fighter's special or after 0.3 s.
       .script = {{.frames = 30, .right = true}},
       .spy = [](qel::WeaponHooks& w, Spy* s) { spyOn(w.gembrolEffect, s); },
       .shows = {.ahead = 0.0f, .shortest = 0.25, .longest = 0.3 + 0.04}},
      {.name = "sotobaff_tablets",
       .weapon = "sotobaff",
       .script = {{.frames = 40, .right = true}, {.frames = 150}},
       .spy = [](qel::WeaponHooks& w, Spy* s) { spyOn(w.tablets, s); },
       .strikes = {{1.0f / 30.0f, 4.0f, 0.0f, 1, 2}},
       .everyHitIsTheSpecials = true},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qel::PlayerHooks hooks = qel::playerHooks();
    Spy spy;
    c.spy(hooks.weapons, &spy);
    const qel::Equipment items[] = {qel::Equipment(c.weapon), qel::Equipment("woodring")};
    Animator* fighter =
        qel::createPlayer(hooks, fighters, "dalvek", items, qel::CookBonus{}, Animator::Event());
    Tally tally{&spy, c.everyHitIsTheSpecials, {}};
    std::vector<Animator*> all = targets(&tally);
    Animator::Starter s = pose(Vector3(0.0f, 0.0f, 0.05f));
    fighter->enter(&s);
    // The cursor ahead: the fighter keeps facing +y and aims there.
    fighter->input->cursor = Vector3(0.0f, 5.5f, 0.05f);
    frames(2);
    // Room for every heal: half of a large gauge.
    fighter->life.max = 1u << 20;
    const uint32_t wounded = fighter->life.max / 2;
    fighter->life.value = wounded;
    const int32_t attack = fighter->attack.damage;

    Animator* first = nullptr;
    int liveFrames = 0;
    float ahead = 0.0f;
    for (const Step& step : c.script) {
      if (step.animation != nullptr)
        fighter->timer.update({fighter->animationIndex(step.animation), 0.0});
      for (int f = 0; f < step.frames; ++f) {
        fighter->input->buttons[Input::attack] = step.left;
        fighter->input->buttons[Input::special] = step.right;
        for (Animator* t : all) t->life.fill();
        frame();
        if (first == nullptr && !spy.roots.empty()) first = spy.roots.front();
        if (first != nullptr && first->useCount > 0 && ++liveFrames == 2) {
          // Placed by then: its own updaters have run once.
          const Vector3 d = first->position - fighter->position;
          ahead = d.x * fighter->orientation.front.x + d.y * fighter->orientation.front.y;
        }
      }
    }
    ASSERT_GT(spy.spawns, 0) << "the special started";

    if (c.strikes.empty()) {
      EXPECT_TRUE(tally.hits.empty()) << "it strikes nothing";
      EXPECT_NEAR(ahead, c.shows.ahead, 0.05f) << "where it shows";
      const double shown = liveFrames * loop->deltaTime();
      EXPECT_GE(shown, c.shows.shortest) << "how long it shows";
      EXPECT_LE(shown, c.shows.longest) << "how long it shows";
    } else {
      ASSERT_FALSE(tally.hits.empty()) << "the special's entities hit";
      bool firstSeen = false;
      int64_t healed = 0;
      for (const Hit& h : tally.hits) {
        const Strike* match = nullptr;
        for (const Strike& k : c.strikes)
          if (same(k, h.strike)) match = &k;
        if (c.accelerates > 0.0f) {
          const Strike& k = c.strikes.front();
          const double t = h.strike.knockback / c.accelerates;
          EXPECT_NEAR(h.strike.freeze, k.freeze, 1e-4f) << describe(h.strike, h.damage);
          EXPECT_NEAR(h.strike.angle, k.angle, 1e-4f) << describe(h.strike, h.damage);
          EXPECT_EQ(h.damage, int32_t(double(attack) * t * t)) << describe(h.strike, h.damage);
          continue;
        }
        EXPECT_NE(match, nullptr) << "a hit of " << describe(h.strike, h.damage);
        if (match == nullptr) continue;
        firstSeen = firstSeen || match == &c.strikes.front();
        if (match->numerator != 0) {
          EXPECT_EQ(h.damage, attack * match->numerator / match->denominator)
              << describe(h.strike, h.damage);
        }
        switch (c.heal) {
          case Heal::none: break;
          case Heal::quarterOfTheDamage: healed += h.damage >> 2; break;
          case Heal::eighthOfTheDamage: healed += h.damage >> 3; break;
          case Heal::thirtySecondOfTheMaximum: healed += fighter->life.max >> 5; break;
          case Heal::drain: healed += (h.damage + 7) >> 3; break;
        }
      }
      EXPECT_TRUE(firstSeen || c.accelerates > 0.0f) << "a hit of " << describe(c.strikes.front(), 0);
      // The weapon's drain heals the fighter's own swings of the script too.
      const int64_t gained = int64_t(fighter->life.value) - int64_t(wounded);
      if (c.heal == Heal::drain)
        EXPECT_GE(gained, healed) << "what it healed";
      else
        EXPECT_EQ(gained, healed) << "what it healed";
    }
    RecordProperty(std::string("hits_") + c.name, int(tally.hits.size()));
    fighter->terminate();
    for (Animator* t : all) t->terminate();
    frames(3);
  }
}

}  // namespace
