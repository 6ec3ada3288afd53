// Dungeon enemy placement from hand-made and shipped floors under a seeded
// generator: singles on distinct random points, the fill enemies cycled
// over the rest, named enemies on their boss points with their events,
// "f3" bosses only in the second game, the side-quest carrier in place of
// the bosses, rank 16 in the second game, broken data skipped with a
// warning; online, net ids in placement order and the create mail sent
// only by the host when the enemy is built.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "qel/core/random.h"
#include "qel/scenes/placement.h"
#include "qel/starters/messagequeue.h"
#include "tests/qel/scenes/scene_fixture.h"

namespace {

using qel::EnemyPlacement;
using qel::Location;
using scenetest::Animator;

// Fixture for every test below: a party saved with two members ("kiris", "tirmo") is added as
// fighters at the origin, and the generator is seeded so that each test's random choices come out
// the same on every run.
class PlacementTest : public scenetest::PartyTest {
 protected:
  void SetUp() override {
    PartyTest::SetUp();
    party = save("kiris", "tirmo");
    fighters->add(party, qel::Vector2(0.0f, 0.0f), false);
    // Tests that want other random outcomes call qel::seed again themselves, as the first test
    // does.
    qel::seed(7);
  }
  // A floor of level 3 with five points, two singles, two fill kinds and
  // no bosses.
  static Location floor() {
    // Starting from the shipped "f2" row keeps a real value in every field not set below; the
    // dereference expects findLocation to find that row.
    Location f = *qel::findLocation("f2");
    f.name = "test_floor";
    f.level = 3;
    f.enemyPoints = {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}};
    f.fixedEnemies = {{"gorvi", 1}, {"lurbe", 2}};
    f.enemies = {{"water_fairy", 1}, {"hitodama_kon", 2}};
    // Boss points are set but the boss list is empty, so the plan holds only the five ordinary
    // enemies until a test fills it.
    f.bossPositions = {{100, 100}, {200, 200}};
    f.bosses = {};
    return f;
  }
  // Replanned on each call against the fighters' player list, so changes to the party's flags,
  // members or side quest show in the next plan.
  std::vector<EnemyPlacement> plan(const Location& f) {
    return qel::planDungeonEnemies(f, *fighters->players);
  }
  std::shared_ptr<qel::SaveData> party;
};

TEST_F(PlacementTest, SinglesTakeDistinctPointsAndTheFillCyclesItsKinds) {
  const Location f = floor();
  // The singles' points are random, so three seeds check that the order of the result and the
  // fill's cycle do not depend on the seed.
  for (uint32_t seed : {1u, 7u, 99u}) {
    SCOPED_TRACE(seed);
    qel::seed(seed);
    const auto p = plan(f);
    ASSERT_EQ(p.size(), 5u) << "every point gets exactly one enemy";
    EXPECT_EQ(p[0].source->name, "gorvi");
    EXPECT_EQ(p[0].source->rank, 1u);
    EXPECT_EQ(p[1].source->name, "lurbe");
    EXPECT_EQ(p[1].source->rank, 2u);
    std::set<float> xs;
    for (const auto& e : p) xs.insert(e.point.x);
    EXPECT_EQ(xs.size(), 5u) << "no point taken twice";
    // Worked: five points minus two singles leaves three, which the fill takes in point order as
    // water_fairy, hitodama_kon, water_fairy.
    std::vector<float> rest;
    for (size_t i = 2; i < 5; ++i) rest.push_back(p[i].point.x);
    EXPECT_TRUE(std::is_sorted(rest.begin(), rest.end())) << "the fill keeps the points' order";
    EXPECT_EQ(p[2].source->name, "water_fairy");
    EXPECT_EQ(p[3].source->name, "hitodama_kon");
    EXPECT_EQ(p[4].source->name, "water_fairy");
    for (const auto& e : p) {
      EXPECT_FALSE(e.boss);
      EXPECT_TRUE(e.source->flag.empty());
    }
  }
}

TEST_F(PlacementTest, NamedEnemiesShareOrSplitTheBossPoints) {
  const Location::NamedEnemy first{"kovrel", "kovrel", "$LIB/enemy/kovrel/k.png", {}};
  const Location::NamedEnemy second{"garvel", "", "", {}};
  Location f = floor();
  f.enemyPoints.clear();
  f.fixedEnemies.clear();
  f.bosses = {&first, &second};
  // With one boss point both named enemies stand on it; with two, each takes its own in order.
  for (size_t points : {1u, 2u}) {
    SCOPED_TRACE(points);
    f.bossPositions = {{100, 100}, {200, 200}};
    f.bossPositions.resize(points);
    const auto p = plan(f);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_TRUE(p[0].boss && p[1].boss);
    EXPECT_EQ(p[0].point.x, 100.0f);
    EXPECT_EQ(p[1].point.x, points == 1 ? 100.0f : 200.0f);
    EXPECT_EQ(p[0].source->rank, 3u) << "bosses take the floor's level";
    EXPECT_EQ(p[0].source->flag, "kovrel");
    EXPECT_EQ(p[0].source->texture, "$LIB/enemy/kovrel/k.png");
  }
  // Holding the boss's flag counts as owning its item, which clears both the flag drop and the
  // texture.
  party->flags.add("kovrel");
  const auto beaten = plan(f);
  EXPECT_TRUE(beaten[0].source->flag.empty()) << "an owned flag item is not dropped again";
  EXPECT_TRUE(beaten[0].source->texture.empty());
}

TEST_F(PlacementTest, EventsFitByMemberAndRematch) {
  const Location::NamedEnemy boss{"kovrel",
                                  "kovrel",
                                  "",
                                  {{"pirrak", {}, {"pirrak only"}, {}, false},
                                   {"", {}, {"first visit"}, {"ko"}, false},
                                   {"", {}, {"rematch"}, {}, true}}};
  Location f = floor();
  f.enemyPoints.clear();
  f.fixedEnemies.clear();
  f.bosses = {&boss};
  // Replans on every call so that each flag or member change made below is seen.
  auto appear = [&] { return plan(f)[0].source->appearTexts; };
  EXPECT_EQ(appear(), std::vector<std::string>{"first visit"}) << "pirrak is not in the party";
  EXPECT_EQ(plan(f)[0].source->koTexts, std::vector<std::string>{"ko"});
  party->flags.add("kovrel");
  EXPECT_EQ(appear(), std::vector<std::string>{"rematch"}) << "only rematch events once owned";
  // Renaming the second member puts pirrak in the party, but while "kovrel" is held only the
  // rematch event is chosen.
  party->players[1]->name = "pirrak";
  EXPECT_EQ(appear(), std::vector<std::string>{"rematch"}) << "member events need the flag pending";
  party->flags.remove("kovrel");
  // With the flag gone again, the member event comes first and wins over the plain first-visit
  // event.
  EXPECT_EQ(appear(), std::vector<std::string>{"pirrak only"});
}

TEST_F(PlacementTest, SecondGameRaisesEveryRankAndOpensF3) {
  const Location& f3 = *qel::findLocation("f3");
  auto bosses = [&] {
    const auto p = plan(f3);
    return std::count_if(p.begin(), p.end(), [](const EnemyPlacement& e) { return e.boss; });
  };
  // Without "2ndgame", f3 places none of its named enemies.
  EXPECT_EQ(bosses(), 0) << "f3's named enemies wait for the second game";
  party->flags.add("2ndgame");
  EXPECT_EQ(bosses(), long(f3.bosses.size()));
  // In the second game every rank on f3 and on the test floor, ordinary or boss, becomes 16.
  for (const auto& e : plan(f3)) EXPECT_EQ(e.source->rank, 16u) << e.source->name;
  const auto p = plan(floor());
  for (const auto& e : p) EXPECT_EQ(e.source->rank, 16u) << e.source->name;
}

TEST_F(PlacementTest, PendingQuestItemPutsItsCarrierInPlaceOfTheBosses) {
  const Location::NamedEnemy boss{"kovrel", "kovrel", "", {}};
  Location f = floor();
  // Renamed "f1": the test expects iron_ore's carrier, darvune, to appear on this floor.
  f.name = "f1";
  f.bosses = {&boss};
  party->subquest = "iron_ore";
  auto p = plan(f);
  // Five ordinary enemies plus the carrier, which takes the place of the single boss: six in all.
  ASSERT_EQ(p.size(), 6u);
  EXPECT_TRUE(p.back().boss);
  EXPECT_EQ(p.back().source->name, "darvune");
  EXPECT_EQ(p.back().source->flag, "iron_ore");
  EXPECT_EQ(p.back().point.x, 100.0f) << "the first boss point";
  party->flags.add("iron_ore");
  p = plan(f);
  EXPECT_EQ(p.back().source->name, "kovrel") << "the item is held: the bosses are back";
}

TEST_F(PlacementTest, ChibiGembrolWearsTheSkinOnlyAfterGembrol) {
  Location f = floor();
  f.fixedEnemies.clear();
  f.enemies = {{"chibi_gembrol", 1}};
  // With no singles, chibi_gembrol is the only fill kind, so it stands on the first point.
  EXPECT_TRUE(plan(f)[0].source->texture.empty());
  party->flags.add("gembrol");
  EXPECT_EQ(plan(f)[0].source->texture, "$LIB/enemy/gembrol/gembrol_e1.png");
}

TEST_F(PlacementTest, BrokenPlacementDataIsSkipped) {
  const Location::NamedEnemy boss{"kovrel", "kovrel", "", {}};
  // One row of broken data: how many ordinary points to keep, whether the fill stays, whether boss
  // points stay, and how many enemies must be placed.
  struct Case {
    const char* what;
    size_t points;
    bool fill;
    bool bossPoints;
    size_t placed;
  };
  // Worked: one point holds the first single, the second single has no point left and is skipped,
  // then the boss is placed: 2. Five points without fill give two singles and the boss: 3. Without
  // boss points, all five ordinary enemies but no boss: 5.
  const Case cases[] = {
      {"more singles than points", 1, true, true, 2},  // one single, then the boss
      {"points without fill", 5, false, true, 3},      // two singles, the boss
      {"bosses without points", 5, true, false, 5},    // all but the boss
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Location f = floor();
    f.enemyPoints.resize(c.points);
    if (!c.fill) f.enemies.clear();
    if (!c.bossPoints) f.bossPositions.clear();
    f.bosses = {&boss};
    EXPECT_EQ(plan(f).size(), c.placed);
  }
}

TEST_F(PlacementTest, EntryTextsShowOneSecondAfterTheStart) {
  const Location::NamedEnemy boss{"kovrel", "", "", {{"", {"一行目", "二行目"}, {}, {}, false}}};
  Location f = floor();
  f.bosses = {&boss};
  plan(f);
  // After 29 frames the queue must still be empty; two more frames pass the one-second mark, and
  // both texts must be queued by then.
  frames(29);
  EXPECT_TRUE(qel::MessageAnimators::opCall(*scene)->queue.empty());
  frames(2);
  auto& queue = qel::MessageAnimators::opCall(*scene)->queue;
  ASSERT_EQ(queue.size(), 2u) << "both texts, one after another";
  // Each text is expected to last three seconds and to start one unit below the origin.
  EXPECT_EQ(queue[0].animator->timer.lengths.front(), 3.0);
  EXPECT_EQ(queue[0].starter.position, scenetest::Vector3(0.0f, -1.0f, 0.0f));
}

TEST_F(PlacementTest, OnlineIdsFollowThePlacementOrderAndOnlyTheHostAnnounces) {
  // A filter with no remote mail stands for offline play and leaves nextId at zero.
  qel::EnemyFactoryFilter offline;
  auto plain = std::make_shared<qel::EnemySource>();
  offline.get(plain);
  EXPECT_EQ(offline.nextId, 0) << "offline enemies are not numbered";

  // Host and guest number their enemies the same way; only the host's remote gets a send function
  // and announces.
  for (bool host : {true, false}) {
    SCOPED_TRACE(host);
    auto mail = std::make_shared<qel::EnemyMail>();
    std::vector<uint16_t> created;
    int starts = 0;
    // The callbacks record ids and starts; sleep and sendState do nothing, so every hook of the
    // mail is set.
    mail->create = [&created](const qel::EnemySource& s) { created.push_back(s.id); };
    mail->start = [&starts](Animator*) { ++starts; };
    mail->sleep = [](Animator*) {};
    mail->sendState = [](Animator::RemoteState*) {};
    // drivesEnemies makes this client the host for this pass.
    fighters->enemies->drivesEnemies = host;
    qel::EnemyFactoryFilter filter;
    filter.remote = mail;
    std::vector<std::shared_ptr<qel::EnemySource>> sources;
    std::vector<qel::SceneFighters::EnemyFactory> made;
    for (int i = 0; i < 3; ++i) {
      sources.push_back(std::make_shared<qel::EnemySource>());
      sources.back()->name = "water_fairy";
      made.push_back(filter.get(sources.back()));
      EXPECT_EQ(sources.back()->id, i) << "numbered in placement order";
    }
    EXPECT_TRUE(created.empty()) << "nothing is announced before it is built";
    // Building the second factory gives the enemy numbered 1, and it is not announced until it
    // enters.
    Animator* enemy = made[1](fighters);
    ASSERT_NE(enemy->remote, nullptr);
    EXPECT_EQ(enemy->remote->id, 1);
    EXPECT_TRUE(created.empty()) << "built ahead of its wake, it is announced when it enters";
    EXPECT_EQ(bool(enemy->remote->send), host);
    enemy->enter(scenetest::Vector3(0, 0, 0));
    EXPECT_EQ(created, host ? std::vector<uint16_t>{1} : std::vector<uint16_t>{});
    EXPECT_EQ(starts, host ? 1 : 0);
    // Terminating and letting one frame pass takes the enemy out, so that it can enter again: the
    // host must start it again but not announce it a second time.
    enemy->terminate();
    frames(1);
    enemy->enter(scenetest::Vector3(0, 0, 0));
    EXPECT_EQ(created.size(), host ? 1u : 0u) << "announced once";
    EXPECT_EQ(starts, host ? 2 : 0);
  }
}

}  // namespace
