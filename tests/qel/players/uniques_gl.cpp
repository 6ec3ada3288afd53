// The unique weapons' specials in play, on the generated data under Xvfb: a
// fighter built with the game's own hooks runs the moves that start its
// special among standing targets. A spy around the hooks of the special
// records what their spawns entered or built, so a hit counts only when
// the special's own entity (or one of its children) dealt it; a heal shows
// as the fighter's life rising again.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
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
  int spawns = 0;

  bool owns(Animator* a) const {
    for (; a != nullptr; a = a->parent)
      if (made.contains(a)) return true;
    return false;
  }
  bool anyLive() const {
    for (Animator* a : made)
      if (a->useCount > 0) return true;
    return false;
  }
};

Factory spied(Factory inner, Spy* spy) {
  if (!inner) return inner;
  return [inner, spy](Animator* owner) -> Animator::Spawner {
    Animator::Spawner s = inner(owner);
    return [s, spy, owner](Animator::Starter* starter) -> Animator* {
      auto& all = qel::animatorRegistry(*owner->scene).animators;
      const size_t before = all.size();
      Animator* a = s(starter);
      for (size_t k = before; k < all.size(); ++k) spy->made.insert(all[k].get());
      if (a != nullptr) spy->made.insert(a);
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

enum class Shows { hits, appears, heals };

struct Case {
  const char* name;
  const char* weapon;
  std::vector<Step> script;
  std::function<void(qel::WeaponHooks&, Spy*)> spy;
  Shows shows = Shows::hits;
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

  struct Tally {
    const Spy* spy = nullptr;
    bool any = false;
    int hits = 0;
  };
  static void counted(Tally* t, Animator*, Animator::CollisionContext c) {
    if (c.result == qel::CollisionResult::none) return;
    if (t->any || t->spy->owns(c.other)) ++t->hits;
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

TEST_F(UniquesTest, EachUniqueWeaponsSpecialAppearsAndActs) {
  const Case cases[] = {
      {.name = "krando_shockwave",
       .weapon = "krando",
       .script = {{.frames = 70, .left = true}, {.frames = 30}},
       .spy = [](qel::WeaponHooks& w, Spy* s) { spyOn(w.krandoShock, s); }},
      {.name = "krando_pirrak",
       .weapon = "krando",
       .script = {{.frames = 40, .right = true}, {.frames = 60}},
       .spy = [](qel::WeaponHooks& w, Spy* s) { spyOn(w.pirrakShot, s); }},
      {.name = "gersk_fire",
       .weapon = "gersk",
       .script = {{.frames = 70, .left = true}, {.frames = 30}},
       .spy = [](qel::WeaponHooks& w, Spy* s) { spyOn(w.gerskFire, s); }},
      {.name = "gersk_dokan",
       .weapon = "gersk",
       .script = {{.frames = 45, .right = true}, {.frames = 40}},
       .spy =
           [](qel::WeaponHooks& w, Spy* s) {
             spyOn(w.preDokan, s);
             spyOn(w.kyu, s);
             spyOn(w.dokan, s);
           }},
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
           }},
      {.name = "udrel_winds",
       .weapon = "udrel",
       .script = {{.frames = 100, .left = true}, {.frames = 20}},
       .spy = [](qel::WeaponHooks& w, Spy* s) { spyOn(w.udrelLWind, s); }},
      {.name = "udrel_whirlwind",
       .weapon = "udrel",
       .script = {{.frames = 70, .right = true}, {.frames = 20}},
       .spy = [](qel::WeaponHooks& w, Spy* s) { spyOn(w.udrelRWind, s); },
       .shows = Shows::appears},
      {.name = "udrel_stream_heals",
       .weapon = "udrel",
       .script = {{.frames = 70, .right = true}, {.frames = 20}},
       .spy = [](qel::WeaponHooks& w, Spy* s) { spyOn(w.udrelRWind3, s); },
       .shows = Shows::heals},
      {.name = "killerdagger_strokes_heal",
       .weapon = "killerdagger",
       // Its own strokes only: the third left attack draws no trail.
       .script = {{.frames = 30, .animation = "killerdagger_l2"}},
       .spy = [](qel::WeaponHooks& w, Spy* s) { spyOn(w.killerLTrajectory, s); },
       .shows = Shows::heals},
      {.name = "killerdagger_slashes",
       .weapon = "killerdagger",
       .script = {{.frames = 60, .animation = "killerdagger_r0"}},
       .spy =
           [](qel::WeaponHooks& w, Spy* s) {
             spyOn(w.killerRattack, s);
             spyOn(w.killerRattackB, s);
           }},
      {.name = "killerdagger_throw",
       .weapon = "killerdagger",
       // A turning point first, so the left button throws instead of
       // striking.
       .script = {{.frames = 10, .right = true}, {.frames = 15}, {.frames = 40, .left = true}},
       .spy = [](qel::WeaponHooks& w, Spy* s) { spyOn(w.killerThrow, s); }},
      {.name = "killerdagger_flash",
       .weapon = "killerdagger",
       .script = {{.frames = 3, .animation = "killerdagger_r0"}},
       .spy = [](qel::WeaponHooks& w, Spy* s) { spyOn(w.killerDaggerREffect, s); },
       .shows = Shows::appears},
      {.name = "deathscythe_blade",
       .weapon = "deathscythe",
       .script = {{.frames = 22, .left = true}, {.frames = 40, .right = true}, {.frames = 20}},
       .spy = [](qel::WeaponHooks& w, Spy* s) { spyOn(w.scytheRAttack, s); }},
      {.name = "tirmo_fostrabellin",
       .weapon = "tirmo",
       .script = {{.frames = 70, .animation = "fostrabellin"}},
       .spy =
           [](qel::WeaponHooks& w, Spy* s) {
             spyOn(w.fostrabellinSpark, s);
             spyOn(w.fbLaser, s);
             spyOn(w.fostrabellinLaserEffect, s);
           }},
      {.name = "gembrol_vortex",
       .weapon = "gembrol",
       .script = {{.frames = 30, .right = true}},
       .spy = [](qel::WeaponHooks& w, Spy* s) { spyOn(w.gembrolEffect, s); },
       .shows = Shows::appears},
      {.name = "sotobaff_tablets",
       .weapon = "sotobaff",
       .script = {{.frames = 40, .right = true}, {.frames = 150}},
       .spy = [](qel::WeaponHooks& w, Spy* s) { spyOn(w.tablets, s); },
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
    Tally tally{&spy, c.everyHitIsTheSpecials, 0};
    std::vector<Animator*> all = targets(&tally);
    Animator::Starter s = pose(Vector3(0.0f, 0.0f, 0.05f));
    fighter->enter(&s);
    // The cursor ahead: the fighter keeps facing +y and aims there.
    fighter->input->cursor = Vector3(0.0f, 5.5f, 0.05f);
    frames(2);
    const uint32_t wounded = fighter->life.max / 2;
    fighter->life.value = wounded;

    bool appeared = false;
    for (const Step& step : c.script) {
      if (step.animation != nullptr)
        fighter->timer.update({fighter->animationIndex(step.animation), 0.0});
      for (int f = 0; f < step.frames; ++f) {
        fighter->input->buttons[Input::attack] = step.left;
        fighter->input->buttons[Input::special] = step.right;
        for (Animator* t : all) t->life.fill();
        frame();
        appeared = appeared || spy.anyLive();
      }
    }
    EXPECT_GT(spy.spawns, 0) << "the special started";
    switch (c.shows) {
      case Shows::hits: EXPECT_GT(tally.hits, 0) << "the special's entities hit"; break;
      case Shows::appears: EXPECT_TRUE(appeared) << "the special's entity entered"; break;
      case Shows::heals:
        EXPECT_GT(tally.hits, 0) << "the special's entities hit";
        EXPECT_GT(fighter->life.value, wounded) << "and healed the fighter";
        break;
    }
    RecordProperty(std::string("hits_") + c.name, tally.hits);
    fighter->terminate();
    for (Animator* t : all) t->terminate();
    frames(3);
  }
}

}  // namespace
