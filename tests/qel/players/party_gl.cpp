// The party's knock-out consequences and the automatic potion, on fighter
// stand-ins in a scene.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "qel/core/bgm.h"
#include "qel/core/wiring.h"
#include "qel/players/party.h"
#include "qel/state/sceneresult.h"
#include "qel/state/timers.h"
#include "tests/qel/core/animator_fixture.h"

namespace {

using qel::Animator;
using qel::Bgm;
using qel::CollisionResult;

// A music player whose calls do nothing, wired in so that onKnockedOut can change the music
// without sound.
struct SilentPlayer : qel::BgmPlayer {
  void play(std::string_view) override {}
  void stop() override {}
};

class PartyTest : public qeltest::AnimatorTest {
 protected:
  // currentBGM is a global, so it is set to none before each test; the Bgm checks then see only
  // that test's change.
  void SetUp() override {
    AnimatorTest::SetUp();
    qel::currentBGM = Bgm::none;
    qel::Wiring w;
    w.bgmPlayer = &silent;
    qel::wire(w);
    fighters = qel::SceneFighters::of(*scene, 8);
  }
  // Unwiring drops the pointer to silent before the fixture that owns it goes away. The global
  // music is reset for the next test.
  void TearDown() override {
    qel::wire({});
    qel::currentBGM = Bgm::none;
  }
  // The fighter enters at (1, 2, 0), where the potion cases expect the effect to appear.
  Animator* fighter(uint32_t life, uint32_t max) {
    Animator* a = make(qeltest::standTable());
    a->enter(qel::Vector3(1, 2, 0));
    a->life = qel::Capacity{life, max};
    return a;
  }

  SilentPlayer silent;
  qel::SceneFighters* fighters = nullptr;
};

// With a maximum of 3000, half is 1500 and a potion gives 1000. From 100, one potion reaches 1100
// and a second reaches 2100, which is above half, so two are drunk. From 1600 one more still fits
// under 3000 (2600). From 2100 neither holds. The guarded case at exactly 1500 drinks, so half
// itself does not count as above half. However many are drunk, the effect is spawned once.
TEST_F(PartyTest, AutomaticPotion) {
  struct Case {
    uint32_t potions, life;
    int32_t result;
    uint32_t potionsLeft, lifeAfter;
    int effects;
  } cases[] = {
      {3, 100, CollisionResult::hit, 1, 2100, 1},   // two drunk, then above half
      {1, 100, CollisionResult::hit, 0, 1100, 1},   // runs out
      {3, 1600, CollisionResult::hit, 2, 2600, 1},  // above half, but a whole potion fits
      {3, 2100, CollisionResult::hit, 3, 2100, 0},  // neither
      {0, 100, CollisionResult::hit, 0, 100, 0},
      {3, 1500, CollisionResult::guarded, 2, 2500, 1},
      // The hit that knocks out drinks nothing, nor does a fighter at 0.
      {3, 0, CollisionResult::knockedOut, 3, 0, 0},
      {3, 0, CollisionResult::hit, 3, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.potions) + " potions at " + std::to_string(c.life));
    auto save = qel::SaveData::create(0, wux::text::Tree());
    // Slot 1 is the kind that is drunk. Slot 0 holds 5 to show it is left alone.
    save->potions = {5, c.potions};
    int effects = 0;
    qel::Vector3 at;
    // Counts spawned effects and keeps the starter's position. Returning null leaves nothing in
    // the scene.
    Animator::Spawner spawner = [&](Animator::Starter* s) -> Animator* {
      ++effects;
      at = s->position;
      return nullptr;
    };
    Animator* a = fighter(c.life, 3000);
    Animator::CollisionContext context;
    context.result = c.result;
    qel::autoPotion(save.get(), spawner, a, context);
    EXPECT_EQ(save->potions[1], c.potionsLeft);
    EXPECT_EQ(save->potions[0], 5u);  // the first kind is never drunk
    EXPECT_EQ(a->life.value, c.lifeAfter);
    EXPECT_EQ(effects, c.effects);
    if (effects) {
      EXPECT_EQ(at, qel::Vector3(1, 2, 0));
    }
  }
}

// Half-second frames make the quit delay countable: the fade starts on the tenth unpaused frame,
// at 5 s. The thirty paused second ticks before it add nothing.
TEST_F(PartyTest, FirstPlayerKnockedOutLosesToTheCamp) {
  loop->step = 0.5;
  qel::onKnockedOut(fighters, 0, nullptr);
  qel::ActionSceneResult* result = qel::ActionSceneResult::of(*scene);
  EXPECT_EQ(result->location, "base");
  EXPECT_EQ(result->position, qel::Vector2(0, 0));
  EXPECT_EQ(qel::currentBGM, Bgm::lose);
  scene->paused = 1;  // paused frames do not count
  for (int k = 0; k < 30; ++k) scene->secondTasks.execute();
  for (int k = 0; k < 9; ++k) frame();
  EXPECT_FALSE(scene->fadingOut);
  frame();
  EXPECT_TRUE(scene->fadingOut);
}

// A location already set counts as a result, so the knock-out leaves the location, the music and
// the quit timer alone.
TEST_F(PartyTest, KnockOutAfterAResultChangesNothing) {
  qel::ActionSceneResult::of(*scene)->location = "f2";
  qel::onKnockedOut(fighters, 0, nullptr);
  EXPECT_EQ(qel::ActionSceneResult::of(*scene)->location, "f2");
  EXPECT_EQ(qel::currentBGM, Bgm::none);
  EXPECT_FALSE(scene->hasUnique("quittimer"));
}

// Index 1 is a partner: its knock-out adds one task and sets no result and no music.
TEST_F(PartyTest, PartnerKnockedOutStartsItsResurrection) {
  const uint32_t before = scene->tasks.length();
  qel::onKnockedOut(fighters, 1, nullptr);
  EXPECT_EQ(scene->tasks.length(), before + 1);
  EXPECT_TRUE(qel::ActionSceneResult::of(*scene)->location.empty());
  EXPECT_EQ(qel::currentBGM, Bgm::none);
}

}  // namespace

namespace {

using qel::FighterParts;
using qel::SaveData;

// Life keeps the record's ratio on the new maximum. 250/500 on 600 is 300. Zero is raised to 1. A
// zero record maximum gives full life. 900/500 is held at 600. 4000000000 × 3000000000 needs more
// than 32 bits before the division.
TEST(CarriedLife, KeepsTheRatioAndNeverStartsKnockedOut) {
  struct Case {
    qel::Capacity record;
    uint32_t max, expected;
  } cases[] = {
      {{250, 500}, 600, 300},
      {{0, 500}, 600, 1},
      {{1, 1}, 600, 600},
      {{7, 0}, 600, 600},  // an empty record maximum is full life, not a division by zero
      {{900, 500}, 600, 600},
      {{4000000000u, 4000000000u}, 3000000000u, 3000000000u},  // no 32-bit overflow
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.record.value) + "/" + std::to_string(c.record.max));
    EXPECT_EQ(qel::carriedLife(c.record, c.max), c.expected);
  }
}

// The fighter builder and the companions are doubles that log their calls.
class PartyBuildTest : public PartyTest {
 protected:
  void SetUp() override {
    PartyTest::SetUp();
    // Each built fighter gets its own Input, owned by inputs so it lives as long as the fixture.
    // Its life comes from status, and its knock-out callback is kept so tests can call it later.
    parts.createPlayer = [this](qel::SceneFighters*, std::string_view character,
                                std::span<const qel::Equipment>, qel::CookBonus,
                                Animator::Event ko) {
      inputs.push_back(std::make_unique<qel::Input>());
      Animator* a = Animator::create(*scene, inputs.back().get(), "stand", qeltest::standTable());
      a->life.set(status);
      knockOuts.push_back(ko);
      log.push_back("player " + std::string(character));
      return a;
    };
    parts.createCursor = [this](Animator*) { log.push_back("cursor"); };
    parts.createTalker = [this](Animator*) { log.push_back("talker"); };
    parts.createLifeBar = [this](std::string_view name, int32_t i, Animator*) {
      log.push_back("lifebar " + std::string(name) + " " + std::to_string(i));
    };
    parts.potionEffect = [this](Animator*) -> Animator::Spawner {
      return [this](Animator::Starter*) -> Animator* {
        log.push_back("potion effect");
        return nullptr;
      };
    };
    // Logs the partner type and keeps the leader getter. The returned updater passes the state
    // through unchanged.
    parts.partnerAI = [this](Animator* fighter, int32_t type, qel::FighterGetter leader,
                             FighterParts::NearestEnemy) -> Animator::Updater {
      log.push_back("ai " + std::to_string(type));
      leaders.push_back(leader);
      (void)fighter;
      return [](int32_t s, Animator*, Animator::Context*) { return s; };
    };
    qel::useFighterParts(*fighters, parts);
  }
  // Only the main's input binder records anything, so getters grows by one per save.
  std::shared_ptr<SaveData> save(const char* main, const char* partner) {
    auto s = SaveData::create(0, wux::text::Tree());
    s->players[0]->name = main;
    s->players[1]->name = partner;
    s->players[0]->inputBinder = [this](qel::FighterGetter g) { getters.push_back(g); };
    s->players[1]->inputBinder = {};
    return s;
  }
  qel::ScenePlayers& players() { return *fighters->players; }

  FighterParts parts;
  // The life the builder double gives, changed between builds to check what carries over.
  uint32_t status = 600;
  std::vector<std::unique_ptr<qel::Input>> inputs;
  std::vector<Animator::Event> knockOuts;
  std::vector<qel::FighterGetter> getters;
  std::vector<qel::FighterGetter> leaders;
  std::vector<std::string> log;
};

// The log shows the build order: the main with cursor, talker and life bar 0, then the partner
// with its AI and life bar 1. The main's record of 250/500 becomes 300/600, and the partner starts
// full at 600.
TEST_F(PartyBuildTest, OneSaveBuildsMainAndPartner) {
  auto s = save("dalvek", "pembrik");
  s->players[0]->life = qel::Capacity{250, 500};
  fighters->add(s, qel::Vector2(3, 4), false);
  EXPECT_EQ(log, (std::vector<std::string>{"player dalvek", "cursor", "talker", "lifebar dalvek 0",
                                           "player pembrik", "ai 0", "lifebar pembrik 1"}));
  Animator* main = players().items[0].animator;
  Animator* partner = players().items[1].animator;
  EXPECT_EQ(main->life, (qel::Capacity{300, 600}));
  EXPECT_EQ(partner->life, (qel::Capacity{600, 600}));
  // The spawn point (3, 4) is given height 1.
  EXPECT_EQ(main->position, qel::Vector3(3, 4, 1));
  EXPECT_EQ(partner->group, qel::CollisionGroup::players);
  ASSERT_EQ(getters.size(), 1u);
  EXPECT_EQ(getters[0](), main);
  ASSERT_EQ(leaders.size(), 1u);
  EXPECT_EQ(leaders[0](), main);

  // A rebuild keeps the input device, the getter follows, the old one leaves.
  main->life.value = 150;
  // Before the rebuild, the main's 150/600 goes back into its record. That record then carries
  // onto the new 1200 maximum as 300. The new fighter keeps the old Input and position.
  status = 1200;
  Animator* again = fighters->reload(0, nullptr);
  EXPECT_EQ(again->input, main->input);
  EXPECT_EQ(getters[0](), again);
  EXPECT_TRUE(main->terminated);
  EXPECT_EQ(again->life, (qel::Capacity{300, 1200}));
  EXPECT_EQ(again->position, main->position);
  EXPECT_EQ(players().items[0].player->life, (qel::Capacity{150, 600}));
}

// The builder's life of 0 is raised to 1/1.
TEST_F(PartyBuildTest, StatusLifeOfZeroBuildsWithOne) {
  status = 0;
  fighters->add(save("dalvek", "pembrik"), qel::Vector2(0, 0), true);
  EXPECT_EQ(players().items[0].animator->life, (qel::Capacity{1, 1}));
}

// At life 100 of 600, the fighter's own collision handler drinks one potion, which fills it and
// leaves one. The effect comes from parts.potionEffect.
TEST_F(PartyBuildTest, PotionFollowsTheFightersOwnHandler) {
  auto s = save("dalvek", "pembrik");
  s->potions = {0, 2};
  fighters->add(s, qel::Vector2(0, 0), true);
  Animator* main = players().items[0].animator;
  main->life.value = 100;
  Animator::CollisionContext hit;
  hit.result = CollisionResult::hit;
  main->collision.handler(main, hit);
  EXPECT_EQ(s->potions[1], 1u);  // full after one
  EXPECT_EQ(main->life.value, 600u);
  EXPECT_EQ(log.back(), "potion effect");
}

// Online, the partner is built and placed at the main but never entered, so only the main is among
// the scene's animators. reloadHook runs twice, and the main's remote state goes to stateSink.
TEST_F(PartyBuildTest, OnlinePartnerIsBuiltButNeverEnters) {
  fighters->online = true;
  int hooks = 0;
  fighters->reloadHook = [&hooks]() { ++hooks; };
  int sent = 0;
  fighters->stateSink = [&sent](Animator::RemoteState*) { ++sent; };
  fighters->add(save("dalvek", "pembrik"), qel::Vector2(5, 6), false);
  Animator* main = players().items[0].animator;
  Animator* partner = players().items[1].animator;
  EXPECT_EQ(main->useCount, 1);
  EXPECT_EQ(partner->useCount, 0);
  EXPECT_EQ(partner->position, main->position);
  EXPECT_EQ(players().animators().size(), 1u);
  EXPECT_EQ(hooks, 2);
  ASSERT_TRUE(main->remote);
  main->remote->send(nullptr);
  EXPECT_EQ(sent, 1);
}

// Two saves make two mains and no partners, so no AI is made and pembrik is absent. knockOuts[1]
// is the second main's callback; calling it takes the index-1 path, which adds one task and sets
// no result.
TEST_F(PartyBuildTest, TwoSavesBuildTwoMainCharacters) {
  fighters->add(save("dalvek", "pembrik"), qel::Vector2(0, 0), true);
  fighters->add(save("forvi", "brakkel"), qel::Vector2(1, 0), true);
  EXPECT_EQ(players().items.size(), 2u);
  EXPECT_EQ(getters.size(), 2u);
  EXPECT_TRUE(leaders.empty());
  EXPECT_FALSE(players().contains("pembrik"));
  // The knock-out callbacks are bound to their items: item 1 is resurrected.
  const uint32_t before = scene->tasks.length();
  knockOuts[1](players().items[1].animator);
  EXPECT_EQ(scene->tasks.length(), before + 1);
  EXPECT_TRUE(qel::ActionSceneResult::of(*scene)->location.empty());
}

}  // namespace
