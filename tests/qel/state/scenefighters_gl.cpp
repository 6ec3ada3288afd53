// The scene's fighter records and the knock-out timers, with a stand-in
// fighter builder: the party's items, the queries other modules ask, the
// centre of the human-driven fighters, and the quit and resurrection
// timers counting only unpaused frames.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "qel/core/input.h"
#include "qel/state/scenefighters.h"
#include "qel/state/timers.h"
#include "tests/qel/core/animator_fixture.h"

namespace {

using qel::Animator;
using qel::SaveData;
using qel::SceneFighters;
using qel::ScenePlayers;
using qel::Vector3;

// Each test gets the scene from AnimatorTest with a SceneFighters attached to it, and its builder
// is routed to build, so every fighter construction, whether from add, reload or the resurrection
// timer, is counted in builds.
class SceneFightersTest : public qeltest::AnimatorTest {
 protected:
  void SetUp() override {
    AnimatorTest::SetUp();
    fighters = SceneFighters::of(*scene, 8);
    fighters->builder = [this](SceneFighters& f, uint32_t i, Animator::Starter* s) {
      return build(f, i, s);
    };
  }

  // Stand-in builder: a new animator per build that enters at the starter or
  // the old fighter's pose and replaces the old one.
  Animator* build(SceneFighters& f, uint32_t i, Animator::Starter* starter) {
    // The item must already exist: reload is expected to throw logic_error for an index beyond
    // items before any build runs.
    ScenePlayers::Item& item = f.players->items[i];
    Animator* old = item.animator;
    // The outgoing fighter's life goes to the player record before the new animator replaces it;
    // the resurrection test relies on this to find the refilled life copied over.
    if (old) item.player->life = old->life;
    // The fixture owns each Input, and the animator keeps only the raw pointer, so inputs must
    // outlive every animator built here.
    inputs.push_back(std::make_unique<qel::Input>());
    Animator* a = Animator::create(*scene, inputs.back().get(), "stand", qeltest::standTable());
    a->life.max = 1000;
    a->life.value = 1000;
    Animator::Starter s;
    // Without a starter, the old fighter's pose is used, so old must exist;
    // ReloadRefusesItemsItDoesNotHold expects a first build without a starter to throw before
    // reaching here, with builds staying 2.
    if (starter)
      s = *starter;
    else {
      s.position = old->position;
      s.orientation = old->orientation;
      s.group = old->group;
    }
    a->enter(&s);
    // The old animator is terminated only after the new one has entered, so the item never points
    // at an animator that has already been dropped.
    if (old) old->terminate();
    item.animator = a;
    ++builds;
    return a;
  }

  static std::shared_ptr<SaveData> save(const char* main, const char* partner, bool human = true) {
    auto s = SaveData::create(0, wux::text::Tree());
    s->players[0]->name = main;
    s->players[1]->name = partner;
    // A non-empty inputBinder marks the main player as human-driven; the centre computed by
    // ScenePlayers::execute counts only such fighters.
    if (human) s->players[0]->inputBinder = [](qel::FighterGetter) {};
    return s;
  }
  // A frame of the scene: the first list only while not paused.
  void sceneFrame() {
    // The timers live in tasks, so paused frames run only secondTasks and add nothing to any
    // countdown.
    if (!scene->paused) scene->tasks.execute();
    scene->secondTasks.execute();
  }

  SceneFighters* fighters = nullptr;
  std::vector<std::unique_ptr<qel::Input>> inputs;
  int builds = 0;
};

TEST_F(SceneFightersTest, PartiesFromOneAndTwoSaves) {
  auto one = save("kiris", "tirmo");
  // One save with cooperative false builds both its main player and its partner, giving two items
  // and two builds.
  fighters->add(one, qel::Vector2(3.0f, 4.0f), false);
  ASSERT_EQ(fighters->players->items.size(), 2u);
  EXPECT_EQ(fighters->players->items[0].player->name, "kiris");
  EXPECT_EQ(fighters->players->items[1].player->name, "tirmo");
  EXPECT_EQ(fighters->players->items[1].saveData, one);
  Animator* a = fighters->players->items[0].animator;
  // The fighter is given a Vector2, yet it enters with z set to 1.
  EXPECT_EQ(a->position, Vector3(3.0f, 4.0f, 1.0f));
  EXPECT_EQ(a->group, qel::CollisionGroup::players);

  auto two = save("pirrak", "gollavin");
  // With cooperative true, only the save's main player is built, so the total comes to three items
  // and builds is 3.
  fighters->add(two, qel::Vector2(0.0f, 0.0f), true);
  ASSERT_EQ(fighters->players->items.size(), 3u);
  EXPECT_EQ(fighters->players->items[2].player->name, "pirrak");
  EXPECT_TRUE(fighters->players->contains("tirmo"));
  EXPECT_FALSE(fighters->players->contains("gollavin"));  // the cooperative partner is not built
  EXPECT_EQ(builds, 3);
}

TEST_F(SceneFightersTest, ReloadRefusesItemsItDoesNotHold) {
  EXPECT_THROW(fighters->reload(0, nullptr), std::logic_error);
  fighters->add(save("kiris", "tirmo"), qel::Vector2(0, 0), false);
  EXPECT_THROW(fighters->reload(2, nullptr), std::logic_error);
  // A third item with no animator and no save data, so reload has nothing to take a pose from.
  fighters->players->items.push_back({nullptr, nullptr, fighters->players->items[0].player});
  EXPECT_THROW(fighters->reload(2, nullptr), std::logic_error);  // first build needs a starter
  EXPECT_EQ(builds, 2);
}

TEST_F(SceneFightersTest, QueriesByInputAndAnimatorsInTheScene) {
  auto s = save("kiris", "tirmo");
  fighters->add(s, qel::Vector2(0, 0), false);
  ScenePlayers& p = *fighters->players;
  qel::Input stranger;
  EXPECT_EQ(p.indexOf(p.items[1].animator->input), 1);
  EXPECT_EQ(p.indexOf(&stranger), -1);
  EXPECT_EQ(p.savedata(p.items[0].animator->input), s);
  EXPECT_EQ(p.savedata(&stranger), nullptr);
  EXPECT_EQ(p.savedata(nullptr), nullptr);

  // Remote players have no Input; gone is never entered, so animators() leaves it out.
  Animator* remote = Animator::create(*scene, nullptr, "stand", qeltest::standTable());
  Animator* gone = Animator::create(*scene, nullptr, "stand", qeltest::standTable());
  remote->enter(Vector3(0, 0, 0));
  p.addRemotePlayer(remote);
  p.addRemotePlayer(gone);  // never entered
  auto all = p.animators();
  EXPECT_EQ(std::vector<Animator*>(all.begin(), all.end()),
            (std::vector<Animator*>{p.items[0].animator, p.items[1].animator, remote}));
  // Kept so that a later check can show animators() refills the same buffer instead of allocating
  // a new one.
  Animator* const* storage = all.data();

  p.items[1].animator->leave();  // knocked out and gone
  all = p.animators();
  EXPECT_EQ(std::vector<Animator*>(all.begin(), all.end()),
            (std::vector<Animator*>{p.items[0].animator, remote}));
  EXPECT_EQ(all.data(), storage);  // the kept storage, no new one
  p.removeRemotePlayer(remote);
  EXPECT_EQ(p.animators().size(), 1u);
}

TEST_F(SceneFightersTest, CenterOfHumanDrivenFighters) {
  fighters->add(save("kiris", "tirmo"), qel::Vector2(2, 4), false);
  fighters->add(save("pirrak", "tirmo"), qel::Vector2(6, 8), true);
  ScenePlayers& p = *fighters->players;
  p.items[1].animator->position = Vector3(100, 100, 100);  // the partner does not count
  p.items[2].animator->leave();                            // counts in the scene or not
  p.execute();
  // Worked example: the main players stand at (2,4) and (6,8), giving a centre of (4,6); the
  // partner at 100 is ignored, and item 2 still counts after leave.
  EXPECT_EQ(p.center, Vector3(4.0f, 6.0f, 1.0f));

  for (auto& item : p.items) item.player->inputBinder = {};
  p.execute();
  // With no human-driven fighter left, the centre falls back to the zero vector.
  EXPECT_EQ(p.center, Vector3(0.0f, 0.0f, 0.0f));
}

TEST_F(SceneFightersTest, EnterSetsTheStartTileAndExecuteActivatesAhead) {
  fighters->add(save("kiris", "tirmo"), qel::Vector2(0.0f, 0.0f), false);
  int made = 0;
  // One placement in the tile ahead and one in the start tile.
  auto factory = [&](SceneFighters* f) {
    EXPECT_EQ(f, fighters);
    ++made;
    return Animator::create(*scene, nullptr, "stand", qeltest::standTable());
  };
  fighters->add(32.0f, 0.0f, factory, false);
  fighters->add(0.0f, 0.0f, factory, false);
  fighters->enter();
  // Position 0 maps to tile (0+232)/16 = 14.5, truncated to 14.
  EXPECT_EQ(fighters->enemies->current, (qel::SceneEnemies::Position{14, 14}));
  // These frames give the preparation task time to build both placements before any activation.
  for (int k = 0; k < 3; ++k) sceneFrame();
  // Both are built ahead of their wake, neither enters.
  EXPECT_EQ(made, 2);
  EXPECT_TRUE(fighters->enemies->prepared);
  EXPECT_TRUE(fighters->enemies->activeEnemies.empty());
  // x 16 gives (16+232)/16 = 15.5, so tile 15; the placement at 32 lies in tile 16, the tile just
  // ahead in +x.
  fighters->players->items[0].animator->position.x = 16.0f;  // one tile along +x
  sceneFrame();
  EXPECT_EQ(made, 2) << "the wake builds nothing";
  EXPECT_EQ(fighters->enemies->activeEnemies.size(), 1u);

  // A guest never activates.
  fighters->enemies->drivesEnemies = false;
  fighters->players->items[0].animator->position.x = 32.0f;
  sceneFrame();
  // On a guest, current stays 15 although x 32 lies in tile 16, so no activation runs.
  EXPECT_EQ(fighters->enemies->current.x, 15);
  EXPECT_EQ(fighters->enemies->activeEnemies.size(), 1u);
}

TEST_F(SceneFightersTest, PlacementsAreBuiltNearestFirstAndNotOnAGuest) {
  fighters->add(save("kiris", "tirmo"), qel::Vector2(0.0f, 0.0f), false);
  std::vector<float> made;
  auto factory = [&](SceneFighters*) {
    return Animator::create(*scene, nullptr, "stand", qeltest::standTable());
  };
  for (float x : {200.0f, 40.0f, -100.0f, 0.0f})
    fighters->add(
        x, 0.0f,
        [&made, factory, x](SceneFighters* f) {
          made.push_back(x);
          return factory(f);
        },
        false);
  fighters->enemies->drivesEnemies = false;
  fighters->enter();
  sceneFrame();
  EXPECT_TRUE(made.empty()) << "a guest's enemies come from its host";
  fighters->enemies->drivesEnemies = true;
  // Each prepare call builds at most one placement and returns false once none are left; they come
  // in order of distance from the origin: 0, 40, -100, 200.
  while (fighters->enemies->prepare(0.0)) {}
  EXPECT_EQ(made, (std::vector<float>{0.0f, 40.0f, -100.0f, 200.0f}));
}

TEST_F(SceneFightersTest, SyncLifeCopiesValueAndMaximum) {
  fighters->add(save("kiris", "tirmo"), qel::Vector2(0, 0), false);
  fighters->players->items[0].animator->life = qel::Capacity{250, 600};
  fighters->players->syncLife();
  EXPECT_EQ(fighters->players->items[0].player->life, (qel::Capacity{250, 600}));
  EXPECT_EQ(fighters->players->items[1].player->life, (qel::Capacity{1000, 1000}));
}

TEST_F(SceneFightersTest, QuitTimerFadesAfterUnpausedSecondsAndKeepsItsFirstTime) {
  // With a step of 0.5, five seconds take ten unpaused frames: the ninth frame does not fade and
  // the tenth does; the 40 paused frames count nothing.
  loop->step = 0.5;
  qel::addQuitTimer(*scene, 5.0);
  // Only the first timer's time counts, so the fade still waits for five seconds.
  qel::addQuitTimer(*scene, 1.0);  // changes nothing
  scene->paused = 1;
  for (int k = 0; k < 40; ++k) sceneFrame();
  EXPECT_FALSE(scene->fadingOut);
  scene->paused = 0;
  for (int k = 0; k < 9; ++k) sceneFrame();
  EXPECT_FALSE(scene->fadingOut);
  sceneFrame();
  EXPECT_TRUE(scene->fadingOut);
  EXPECT_EQ(scene->tasks.length(), 0u);  // the countdown has ended
}

TEST_F(SceneFightersTest, QuitTimerOfZeroFadesOnTheFirstFrame) {
  qel::addQuitTimer(*scene, 0.0);
  sceneFrame();
  EXPECT_TRUE(scene->fadingOut);
}

TEST_F(SceneFightersTest, PartnerComesBackAfterTenSecondsBesideTheLeader) {
  // With a step of 0.25, ten seconds are 40 unpaused frames; the rebuild shows only on the frame
  // after those 40.
  loop->step = 0.25;
  fighters->add(save("kiris", "tirmo"), qel::Vector2(5, 5), false);
  ScenePlayers& p = *fighters->players;
  p.items[0].animator->position = Vector3(7.0f, 8.0f, 1.0f);
  Animator* partner = p.items[1].animator;
  partner->life.value = 0;
  partner->leave();  // its knock-out animation has ended
  qel::addRessurectionTimer(*scene, 1);
  scene->paused = 1;
  for (int k = 0; k < 100; ++k) sceneFrame();
  EXPECT_EQ(p.items[1].animator, partner);
  scene->paused = 0;
  for (int k = 0; k < 40; ++k) sceneFrame();  // 10 s counted
  EXPECT_EQ(p.items[1].animator, partner);
  sceneFrame();
  Animator* back = p.items[1].animator;
  ASSERT_NE(back, partner);
  EXPECT_EQ(back->position, Vector3(7.0f, 8.0f, 1.0f));
  EXPECT_EQ(back->useCount, 1);
  // The returning partner gets two seconds of invincibility, is placed at the leader's position,
  // and has a use count of 1.
  EXPECT_EQ(back->regist.invincibility, 2.0f);
  // The old fighter's life was filled before the rebuild copied it.
  EXPECT_EQ(p.items[1].player->life, partner->life);
  EXPECT_EQ(partner->life.value, partner->life.max);
  // Two builds come from add and one from the resurrection.
  EXPECT_EQ(builds, 3);
}

TEST_F(SceneFightersTest, PartnerBackByOtherMeansIsNotRebuiltAgain) {
  // Twenty one-second frames run well past the ten-second countdown, and builds stays at 3 (two
  // from add, one from reload), so the timer sees the partner back and does no rebuild.
  loop->step = 1.0;
  fighters->add(save("kiris", "tirmo"), qel::Vector2(0, 0), false);
  fighters->players->items[1].animator->leave();
  qel::addRessurectionTimer(*scene, 1);
  fighters->reload(1, nullptr);  // the camp menu rebuilt it
  for (int k = 0; k < 20; ++k) sceneFrame();
  EXPECT_EQ(builds, 3);
}

}  // namespace
