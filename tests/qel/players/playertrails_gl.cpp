// The weapon trails of the player fighters on the generated armature: each
// swing starts one striker carrying its row's damage, hit-stop, knock-back
// and effect; the greatsword's charged strike scales with the charge level;
// a tirmo twinblade's hits feed its special; the twinblade right attack
// reuses its strike however often it runs. The strikers are test stand-ins
// over the real strike component; the effects record which one was bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "qel/core/input.h"
#include "qel/players/fighter.h"
#include "qel/players/playertrails.h"
#include "qel/updaters/attack.h"
#include "qel/updaters/component.h"
#include "qel/updaters/components.h"
#include "tests/qel/players/fighter_fixture.h"
#include "tests/support/heap_bytes.h"

namespace {

using qel::Animator;
using qel::Fraction;
using qel::Vector3;
constexpr float PI = std::numbers::pi_v<float>;

// Returns the animation the animator is playing by searching its timer's name-to-index table for
// the index its position holds. It gives the first name found in the table's order, or an empty
// string when no entry matches.
std::string nameOf(const Animator* a) {
  for (const auto& [name, index] : a->timer.indices)
    if (index == a->timer.position.index) return name;
  return "";
}

// Each time a striker enters, one record is kept, pairing what its source held then with the
// handler and the striker itself. Tests can therefore check both the parameters and whether
// strikers are reused.
struct Strike {
  std::string animation;  // the owner's, when the striker entered
  Fraction damage;
  Animator::Attack attack;
  uint32_t hitRate;
  Animator::CollisionHandler handler;
  qel::StrikerSource* source;
  Animator* striker;
};

class PlayerTrailsTest : public qeltest::FighterSceneTest {
 protected:
  // Keeps the player hooks but replaces each weapon callback the tests inspect with a recorder.
  // Hit effects log their names, charge bursts log their stage, and the charge-level hook keeps
  // the pointer the greatsword's level is written through.
  void SetUp() override {
    FighterSceneTest::SetUp();
    hooks = qel::playerHooks();
    hooks.events = {};
    qel::WeaponHooks& w = hooks.weapons;
    // A strike's pool makes its strikers when it is bound: each records its
    // strike as it enters.
    w.striker = [this](qel::StrikerSource* s, Animator::CollisionHandler h) {
      // Counts creations, not entries, so a reused striker leaves this unchanged while strikes
      // keeps growing.
      ++strikersMade;
      Animator* a = Animator::create(*scene, nullptr, "stand", qel::toComponent<qel::Striker, 1>(s),
                                     qel::multiAttack(s->hitRate));
      a->collision.handler = h;
      // The event reads the source's fields when the striker enters, not when it was made, so a
      // striker reused across swings records the values current at each swing.
      a->addEvent(
          [this, s, h](Animator* striker) {
            strikes.push_back(
                Strike{nameOf(s->owner), s->damage, s->attack, s->hitRate, h, s, striker});
          },
          {});
      return a;
    };
    w.hit1 = effect("hit1");
    w.hit2 = effect("hit2");
    w.hissatsu = effect("hissatsu");
    w.daggerHit = effect("dagger");
    w.killerHeal = effect("heal");
    // Triples the numerator only when the skills contain "hissatsu" and reports whether it did.
    // For example, a 2/1 damage becomes 6/1; without the skill the fraction is untouched and false
    // is returned.
    w.applyHissatsu = [](const std::vector<std::string>& skills, Fraction* f) {
      if (std::find(skills.begin(), skills.end(), "hissatsu") == skills.end()) return false;
      f->numerator *= 3;
      return true;
    };
    w.greatswordCharge3 = burst("stage3");
    w.greatswordCharge4 = burst("stage4");
    w.greatswordCharge5 = burst("stage5");
    // The updater it returns hands its state back unchanged, so the hook drives nothing itself;
    // tests set the charge through chargeLevel instead.
    w.greatswordChargeLevel = [this](Fraction* level) {
      chargeLevel = level;
      return Animator::UpdaterFactory([](Animator*) -> Animator::Updater {
        return [](int32_t s, Animator*, Animator::Context*) { return s; };
      });
    };
  }

  // A hit effect: its handler records the effect's name at each hit.
  Animator::HandlerFactory effect(std::string name) {
    // Binding makes one handler per striker, and every call of that handler appends the name
    // whatever the target or context, so hits grows by one per hit.
    return [this, name](Animator*) -> Animator::CollisionHandler {
      return [this, name](Animator*, Animator::CollisionContext) { hits.push_back(name); };
    };
  }
  // The spawner records the stage and spawns nothing (nullptr), so a test sees which charge stage
  // fired without a burst entering the scene.
  Animator::SpawnerFactory burst(std::string name) {
    return [this, name](Animator*) -> Animator::Spawner {
      return [this, name](Animator::Starter*) -> Animator* {
        bursts.push_back(name);
        return nullptr;
      };
    };
  }

  // Only strikes is cleared; hits, bursts and strikersMade keep counting across builds. The single
  // frame after entering, in the players' collision group, lets the fighter settle before a test
  // drives its animations.
  Animator* build(std::string_view weapon) {
    strikes.clear();
    const qel::Equipment items[] = {qel::Equipment(weapon), qel::Equipment("woodring")};
    fighter =
        qel::createPlayer(hooks, fighters, "dalvek", items, qel::CookBonus{}, Animator::Event());
    Animator::Starter s;
    s.group = qel::CollisionGroup::players;
    fighter->enter(&s);
    frame();
    return fighter;
  }
  // The effect a strike's hit shows.
  std::string effectOf(const Strike& s) {
    // A default target and context suffice because handlers made by effect ignore both. The result
    // is the last name recorded, or empty if none has been.
    Animator target;
    s.handler(&target, Animator::CollisionContext());
    return hits.empty() ? "" : hits.back();
  }
  // One frame as the scene runs it, without drawing: the render queues
  // start empty.
  void tick() {
    scene->opaqueScreenMeshes.clear();
    scene->alphaScreenMeshes.clear();
    scene->opaqueFrontMeshes.clear();
    scene->opaqueMiddleLitMeshes.clear();
    scene->opaqueMiddleUnlitMeshes.clear();
    scene->alphaMeshes.clear();
    frame();
  }
  // Sets the fighter's timer to time 0 of the named animation, then ticks n frames; strikes
  // entering in that span record this animation as their owner's.
  void run(const std::string& animation, int n) {
    fighter->timer.update({fighter->animationIndex(animation), 0.0});
    for (int k = 0; k < n; ++k) tick();
  }

  qel::PlayerHooks hooks;
  Animator* fighter = nullptr;
  std::vector<Strike> strikes;
  std::vector<std::string> hits;
  std::vector<std::string> bursts;
  // Stays null until a greatsword build calls the charge-level hook; afterwards it points at a
  // level held by the player's code.
  Fraction* chargeLevel = nullptr;
  int strikersMade = 0;
};

TEST_F(PlayerTrailsTest, SwordSwingsStrikeWithTheirRowsParameters) {
  build("ironsword");
  struct Case {
    const char* animation;
    Fraction damage;
    float freeze, knock, angle;
    const char* effect;
  } cases[] = {
      {"strike0", {1, 1}, 4.0f / 30.0f, 2.0f, PI / 2.0f, "hit1"},
      {"strike1", {1, 1}, 4.0f / 30.0f, 2.0f, -PI / 2.0f, "hit1"},
      {"strike2", {1, 1}, 8.0f / 30.0f, 5.0f, 0.0f, "hit1"},
      {"counter1", {2, 1}, 16.0f / 30.0f, 1.0f, 0.0f, "hit2"},
      {"counter1", {2, 1}, 16.0f / 30.0f, 8.0f, 0.0f, "hit2"},  // the left forearm's blow
  };
  // counter1 yields two strikes, so four swings give the five records, in entry order.
  for (const char* a : {"strike0", "strike1", "strike2", "counter1"}) run(a, 20);
  ASSERT_EQ(strikes.size(), std::size(cases));
  for (size_t k = 0; k < strikes.size(); ++k) {
    SCOPED_TRACE(cases[k].animation);
    EXPECT_EQ(strikes[k].animation, cases[k].animation);
    EXPECT_EQ(strikes[k].damage.numerator, cases[k].damage.numerator);
    EXPECT_EQ(strikes[k].damage.denominator, cases[k].damage.denominator);
    EXPECT_FLOAT_EQ(strikes[k].attack.freeze, cases[k].freeze);
    EXPECT_FLOAT_EQ(strikes[k].attack.knockback, cases[k].knock);
    EXPECT_FLOAT_EQ(strikes[k].attack.angle, cases[k].angle);
    EXPECT_EQ(strikes[k].hitRate, 0u);  // one hit per strike
    EXPECT_GT(strikes[k].source->radius, 0.0f);
    EXPECT_TRUE(strikes[k].source->sampler);
    // effectOf runs this strike's handler, which appends to hits, so the name compared is the one
    // this strike just added.
    EXPECT_EQ(effectOf(strikes[k]), cases[k].effect);
  }
  // A second run of a swing reuses its striker.
  const int made = strikersMade;
  // strike2 already ran once above, so an unchanged count shows its existing striker entered
  // again.
  run("strike2", 20);
  EXPECT_EQ(strikersMade, made);
}

TEST_F(PlayerTrailsTest, TheSpecialMoveSkillTriplesTheCounterAndShowsItsEffect) {
  // As if the fighter's skills held a special move.
  hooks.weapons.applyHissatsu = [](const std::vector<std::string>&, Fraction* f) {
    f->numerator *= 3;
    return true;
  };
  build("ironsword");
  run("counter1", 20);
  run("strike2", 20);
  // Indices 0 and 1 are counter1's two strikes; index 2 is strike2's.
  ASSERT_EQ(strikes.size(), 3u);
  for (int k : {0, 1}) {
    EXPECT_EQ(strikes[size_t(k)].damage.numerator, 6);
    EXPECT_EQ(effectOf(strikes[size_t(k)]), "hissatsu");
  }
  EXPECT_EQ(strikes[2].damage.numerator, 1);  // strike2 is no special move
  EXPECT_EQ(effectOf(strikes[2]), "hit1");
}

TEST_F(PlayerTrailsTest, TheGreatswordChargeSetsTheBurstAndTheStrike) {
  build("irongreatsword");
  ASSERT_NE(chargeLevel, nullptr);
  struct Case {
    Fraction level;
    const char* burst;
  } cases[] = {{{1, 1}, "stage3"}, {{2, 1}, "stage4"}, {{4, 1}, "stage5"}};
  // bursts is cleared per case, so the single burst counted belongs to this swing: level 1 gives
  // stage3, 2 gives stage4, 4 gives stage5.
  for (const Case& c : cases) {
    bursts.clear();
    *chargeLevel = c.level;
    run("greatsword_r1", 3);
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_EQ(bursts[0], c.burst);
  }
}

TEST_F(PlayerTrailsTest, TheChargedStrikeScalesWithTheLevel) {
  // The setter as the striker's start runs it, on a stand-in striker.
  Animator* owner = make(qeltest::standTable());
  owner->attack.damage = 100;
  qel::StrikerSource source;
  source.owner = owner;
  source.damage = Fraction{1, 1};
  source.attack.freeze = 0.4f;
  source.attack.knockback = 6.0f;
  std::vector<std::string> bound;
  // bound logs each factory call. Four cases give only two calls, so handlers are bound once
  // through the shared cache and reused by later strikers.
  auto cache = std::make_shared<qel::TamegiriCache>();
  cache->applyHissatsu = hooks.weapons.applyHissatsu;
  cache->hissatsu = [&bound](Animator*) -> Animator::CollisionHandler {
    bound.push_back("hissatsu");
    return [](Animator*, Animator::CollisionContext) {};
  };
  cache->hit2 = [&bound](Animator*) -> Animator::CollisionHandler {
    bound.push_back("hit2");
    return [](Animator*, Animator::CollisionContext) {};
  };
  struct Case {
    Fraction level;
    bool special;
    int32_t damage;
    const char* handler;
  } cases[] = {
      {{1, 1}, false, 100, "hit2"},
      {{4, 1}, false, 400, "hit2"},
      {{4, 1}, true, 1200, "hissatsu"},
      {{2, 1}, true, 200, "hit2"},  // the skill only acts on a full charge
  };
  for (const Case& c : cases) {
    cache->skills = c.special ? std::vector<std::string>{"hissatsu"} : std::vector<std::string>{};
    Fraction level = c.level;
    // A fresh striker per case keeps damage set in one case from showing in the next.
    Animator* striker = make(qeltest::standTable());
    striker->parent = owner;
    qel::setTamegiriParameter(&level, cache, &source, striker);
    EXPECT_EQ(striker->attack.damage, c.damage);
    // Knockback comes from the source unscaled, at 6 at every level.
    EXPECT_FLOAT_EQ(striker->attack.knockback, 6.0f);
    EXPECT_TRUE(striker->collision.handler);
  }
  EXPECT_EQ(bound, (std::vector<std::string>{"hit2", "hissatsu"}));  // each made once
}

TEST_F(PlayerTrailsTest, KillerDaggerSwingsUseTheHeavyBlowFromSix) {
  hooks.killerDagger = [](qel::PlayerBuild& b) {
    auto storage = std::make_shared<int>(0);
    b.killerDagger = std::shared_ptr<qel::KillerDaggerState>(
        storage, reinterpret_cast<qel::KillerDaggerState*>(storage.get()));
    // Fixing one chain predicate true and the other false makes the swings' path the same on every
    // run.
    b.chains.daggerFree = [](int32_t*, Animator*, Animator::Context*) { return true; };
    b.chains.daggerCross = [](int32_t*, Animator*, Animator::Context*) { return false; };
  };
  build("killerdagger");
  run("killerdagger_l0", 10);
  run("killerdagger_l1", 12);
  ASSERT_EQ(strikes.size(), 4u);
  // Expected numerators in entry order for the two swings' four strikes. Only the fourth reaches
  // 6, so only it takes the heavy freeze 8/30 and knockback 5.
  const int32_t damage[] = {3, 3, 4, 6};
  for (size_t k = 0; k < 4; ++k) {
    const bool heavy = damage[k] >= 6;
    EXPECT_EQ(strikes[k].damage.numerator, damage[k]);
    EXPECT_FLOAT_EQ(strikes[k].attack.freeze, heavy ? 8.0f / 30.0f : 4.0f / 30.0f);
    EXPECT_FLOAT_EQ(strikes[k].attack.knockback, heavy ? 5.0f : 3.0f);
  }
}

TEST_F(PlayerTrailsTest, WeaponsThatStrikeFromAfarHaveNoTrails) {
  for (const char* weapon : {"udrel", "woodbow", "ironvolmitar", "mithrildoll", "steeldagger"}) {
    SCOPED_TRACE(weapon);
    build(weapon);
    // Every animation runs on every weapon, including ones belonging to other weapons, and none
    // may start a strike.
    for (const char* a : {"udrel_l0", "shot", "volmitar_l", "doll_l1", "dagger_l", "strike0"})
      run(a, 10);
    EXPECT_TRUE(strikes.empty());
    // Terminating the fighter and running a frame removes it before the next build creates
    // another.
    fighter->terminate();
    frame();
  }
}

TEST_F(PlayerTrailsTest, ATirmoTwinbladesHitsCountTowardTheSpecial) {
  build("tirmo");
  Animator target;
  // Swings of the left chain, each landing one hit, until the special.
  const char* chain[] = {"twinblade_l0", "twinblade_l1", "twinblade_l2",
                         "twinblade_l3", "twinblade_l4", "twinblade_l5"};
  int swings = 0;
  // The loop stops once the fighter plays fostrabellin, capped at 12 swings. The index wraps
  // modulo 6, so eight swings run l0 to l5, then l0 and l1.
  for (int k = 0; k < 12 && nameOf(fighter) != "fostrabellin"; ++k) {
    const std::string a = chain[k % 6];
    run(a, 8);
    auto s = std::find_if(strikes.begin(), strikes.end(),
                          [&a](const Strike& s) { return s.animation == a; });
    ASSERT_NE(s, strikes.end()) << a;
    Animator::CollisionContext c;
    // The handler is given a context whose result is hit, so each swing lands exactly one hit.
    c.result = qel::CollisionResult::hit;
    s->handler(&target, c);
    ++swings;
    // One more frame runs before the loop condition reads the fighter's animation again.
    frame();
  }
  EXPECT_EQ(nameOf(fighter), "fostrabellin");
  EXPECT_EQ(swings, 8);
  EXPECT_EQ(hits.size(), 8u);  // one hit per swing, hit1 or (twinblade_l5) hit2
  // The special's own ten blades strike too.
  strikes.clear();
  frames(70);
  EXPECT_EQ(strikes.size(), 10u);
}

TEST_F(PlayerTrailsTest, TwoHundredRightAttacksReuseOneStrike) {
  build("irontwinblade");
  // Twelve frames outlast the strike, and two of stand follow, so each attack starts the striker
  // anew.
  auto attack = [this] {
    run("twinblade_r1", 12);  // the strike lives for frames 1..10
    run("stand", 2);
  };
  // Five warm-up attacks let pools reach their working size before the heap is measured.
  for (int k = 0; k < 5; ++k) attack();
  const int made = strikersMade;
  ASSERT_FALSE(strikes.empty());
  Animator* const striker = strikes[0].striker;
  const size_t warmStrikes = strikes.size();
  // Reserving ahead keeps the recorder's own push_back from allocating during the 200 measured
  // attacks.
  strikes.reserve(warmStrikes + 256);  // the record must not grow the heap
  const size_t warm = qeltest::heapBytesInUse();
  for (int k = 0; k < 200; ++k) attack();
  EXPECT_EQ(strikersMade, made);
  EXPECT_EQ(qeltest::heapBytesInUse(), warm);
  EXPECT_EQ(strikes.size(), warmStrikes + 200);
  for (const Strike& s : strikes) EXPECT_EQ(s.striker, striker) << "one strike, reused";
  // The right attack's strike allows 8 hits and deals 3/2.
  EXPECT_EQ(strikes[0].hitRate, 8u);
  EXPECT_EQ(strikes[0].damage.numerator, 3);
  EXPECT_EQ(strikes[0].damage.denominator, 2);
}

}  // namespace
