// What a knocked-out enemy leaves: the out effect and its drop at the end
// of "ko", the boss drops of its knock-backs, the win music, the flag of
// its placement, gembrol's ending flag, its messages; and the AI present
// only where this machine drives the enemies.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qel/core/input.h"
#include "qel/enemies/enemybuilder.h"
#include "qel/state/player.h"
#include "qel/state/sceneenemies.h"
#include "tests/qel/enemies/enemy_fixture.h"

namespace {

using qel::Animator;
using qel::Vector3;

class KnockOutTest : public qeltest::EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    qel::EnemyParts p = parts();
    p.billboard = [this](qel::SkinnedBillboardSource* source, wux::system::Scene* s) -> Animator* {
      effects.push_back(source->mesh);
      return Animator::create(*s, nullptr, "stand", qeltest::table({{"stand", 0.2}}),
                              qel::terminator(std::string("stand")));
    };
    qel::useEnemyParts(p);
    fighters->enemies->musicSink = [this](qel::Bgm b) { tracks.push_back(b); };
  }

  // A lethal hit, and the frame after it, in which the events of "ko" at
  // frame 0 fire.
  void knockOut(Animator* e) {
    e->life.value = 0;
    e->collision.result = qel::CollisionResult::knockedOut;
    step();
    EXPECT_EQ(animationOf(e), "ko");
    step();
  }
  void knockBack(Animator* e) {
    e->life.add(-1);
    e->collision.result = qel::CollisionResult::hit;
    step();
    EXPECT_EQ(animationOf(e), "knockback");
    steps(40);
  }
  int outEffects() const {
    int n = 0;
    for (const auto& m : effects) n += m.find("outeffect") != std::string::npos;
    return n;
  }

  std::vector<std::string> effects;
  std::vector<qel::Bgm> tracks;
};

TEST_F(KnockOutTest, OrdinaryEnemyEndsWithItsOutEffectAndOneDrop) {
  Animator* e = enterEnemy(enemy("hitodama_kon", 2), Vector3(30, 0, 0));
  step();
  knockOut(e);
  EXPECT_EQ(drops, 0);
  int frames = 0;
  while (e->useCount > 0 && frames < 300) {
    step();
    ++frames;
  }
  EXPECT_EQ(e->useCount, 0);
  EXPECT_NEAR(frames / 60.0, e->timer.length(e->timer.indexOf("ko")), 0.1);
  EXPECT_EQ(drops, 1);
  EXPECT_EQ(outEffects(), 1);
  EXPECT_TRUE(tracks.empty());
}

TEST_F(KnockOutTest, BossDropsAtEveryKnockBackAndPlaysTheWinMusic) {
  fighters->enemies->bossCount = 1;
  fighters->enemies->activeBossCount = 1;
  Animator* e = enterEnemy(enemy("kovrel", 0), Vector3(30, 0, 0));
  step();
  for (int i = 0; i < 3; ++i) knockBack(e);
  EXPECT_EQ(drops, 3);
  // Each lies where the boss was knocked back, to be picked up.
  for (Animator* icon : dropIcons) {
    EXPECT_NEAR(icon->position.x, e->position.x, 2.0f);
    EXPECT_NEAR(icon->position.y, e->position.y, 2.0f);
  }
  knockOut(e);
  ASSERT_EQ(tracks.size(), 1u);
  EXPECT_EQ(tracks[0], qel::Bgm::win);
  steps(120);
  EXPECT_EQ(e->useCount, 0);
  EXPECT_EQ(drops, 4);
}

// The party's centre moves three tiles away in the frame of the knock-out,
// before the fall has begun: the enemy still falls to its end, with what
// that brings.
TEST_F(KnockOutTest, AnEnemyLeftBehindAsItIsKnockedOutEndsItsFall) {
  struct Case {
    const char* kind;
    bool boss;
  } cases[] = {{"hitodama_kon", false}, {"kovrel", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    drops = 0;
    tracks.clear();
    qel::SceneEnemies& enemies = *fighters->enemies;
    enemies.bossCount = enemies.activeBossCount = c.boss ? 1 : 0;
    Animator* e = enterEnemy(enemy(c.kind, 2), Vector3(30, 0, 0));
    enemies.activeEnemies.push_back({e, c.boss});
    step();
    enemies.current = enemies.convert(e->position.x, e->position.y);
    e->life.value = 0;
    e->collision.result = qel::CollisionResult::knockedOut;
    enemies.execute(e->position + Vector3(3 * float(qel::SceneEnemies::TILE_SIZE), 0, 0));
    for (int frames = 0; e->useCount > 0 && frames < 300; ++frames) step();
    EXPECT_EQ(e->useCount, 0);
    EXPECT_EQ(drops, 1) << "no drop";
    EXPECT_EQ(tracks, c.boss ? std::vector<qel::Bgm>{qel::Bgm::win} : std::vector<qel::Bgm>{});
    enemies.execute(Vector3(30, 0, 0));  // back: nothing is handed back to come again
    EXPECT_TRUE(enemies.activeEnemies.empty());
  }
}

TEST_F(KnockOutTest, PlacementFlagGivesABossDropAndSetsTheFlagForEverySave) {
  auto first = qel::SaveData::create(0, wux::text::Tree());
  auto second = qel::SaveData::create(1, wux::text::Tree());
  fighters->players->items = {
      {nullptr, first, nullptr}, {nullptr, first, nullptr}, {nullptr, second, nullptr}};
  qel::EnemySource source;
  source.name = "usagi";  // an ordinary kind: the flag makes the drop a boss's
  source.rank = 2;
  source.flag = "virlesh";
  Animator* e = enterEnemy(source.create(fighters), Vector3(30, 0, 0));
  step();
  knockOut(e);
  steps(120);
  EXPECT_EQ(e->useCount, 0);
  EXPECT_EQ(drops, 1);
  EXPECT_TRUE(first->flags.contains("virlesh"));
  EXPECT_TRUE(second->flags.contains("virlesh"));
  EXPECT_TRUE(std::filesystem::exists(home + "/.qel/save1.txt"));

  // A flag drop the application supplies takes the place of both.
  std::string asked;
  qel::EnemyParts p = qel::enemyParts();
  p.flagDrop = [&](std::string flag, int32_t rank, qel::ScenePlayers*) {
    asked = flag + " " + std::to_string(rank);
    return qel::pass(Animator::Spawner([](Animator::Starter*) -> Animator* { return nullptr; }));
  };
  qel::useEnemyParts(p);
  source.flag = "iron_ore";
  e = enterEnemy(source.create(fighters), Vector3(30, 0, 0));
  step();
  knockOut(e);
  steps(120);
  EXPECT_EQ(asked, "iron_ore 2");
  EXPECT_EQ(drops, 1);
}

TEST_F(KnockOutTest, GembrolAddsItsEndingFlagOncePerSaveAfterTheWinMusic) {
  auto first = qel::SaveData::create(0, wux::text::Tree());
  auto second = qel::SaveData::create(1, wux::text::Tree());
  fighters->players->items = {
      {nullptr, first, nullptr}, {nullptr, first, nullptr}, {nullptr, second, nullptr}};
  fighters->enemies->bossCount = 1;
  fighters->enemies->activeBossCount = 1;
  Animator* e = enterEnemy(enemy("gembrol", 1), Vector3(30, 0, 0));
  step();
  knockOut(e);
  EXPECT_EQ(tracks.size(), 1u);
  EXPECT_FALSE(first->flags.contains("gembrol_ed"));  // frame 1 comes after
  steps(3);
  EXPECT_TRUE(first->flags.contains("gembrol_ed"));
  EXPECT_TRUE(second->flags.contains("gembrol_ed"));
}

TEST_F(KnockOutTest, MessagesAtEveryEntryAndAtTheKnockOut) {
  qel::EnemySource source;
  source.name = "darvune";
  source.appearTexts = {"a", "b"};
  source.koTexts = {"c"};
  using Texts = std::vector<std::string>;
  Animator* built = source.create(fighters);
  // The windows are made with the enemy (the fall's first), so that its
  // arrival and its fall build none in their frames.
  EXPECT_EQ(messages, (Texts{"c", "a", "b"}));
  EXPECT_TRUE(shown.empty());
  Animator* e = enterEnemy(built, Vector3(30, 0, 0));
  EXPECT_EQ(shown, Texts{"a"}) << "one window at a time";
  step();
  knockOut(e);
  steps(5);
  EXPECT_EQ(messages.size(), 3u);
  // Each window stays 3 s, then the next one enters.
  steps(3 * 3 * 60);
  EXPECT_EQ(shown, (Texts{"a", "b", "c"}));
  ASSERT_EQ(e->useCount, 0);
  // The windows are made once and shown again at the next entry.
  enterEnemy(e, Vector3(30, 0, 0));
  steps(3 * 60 + 5);
  EXPECT_EQ(messages.size(), 3u);
  EXPECT_EQ(shown, (Texts{"a", "b", "c", "a", "b"}));
}

TEST_F(KnockOutTest, AIOfflineAndOnTheHostButNotOnAGuest) {
  struct Case {
    bool online, drives, ai;
  } cases[] = {{false, true, true}, {true, true, true}, {true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.online) + std::to_string(c.drives));
    fighters->online = c.online;
    fighters->enemies->drivesEnemies = c.drives;
    Animator* player = dummyPlayer(Vector3(0, 3, 0.7f));
    Animator* e = enterEnemy(enemy("onryou_kei"), Vector3(0, 0, 0));
    steps(3);
    EXPECT_EQ(e->input->cursor.y == player->position.y, c.ai);
    e->terminate();
    player->terminate();
    fighters->players->removeRemotePlayer(player);
    step();
  }
}

}  // namespace
