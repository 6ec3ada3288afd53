// Drop entities and item-get labels in a real scene: the labels' lines per
// content kind (a flag key without a name shows itself), a coin that jumps,
// lies, is picked up and delivers its money with its label one second
// later, a chest never picked that stays, and the flag drop's two forms,
// also as a placed enemy's knock-out leaves them through the client's parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "qel/core/random.h"
#include "qel/enemies/enemybuilder.h"
#include "qel/renderers/droplist.h"
#include "qel/scenes/client.h"
#include "qel/scenes/itemdrops.h"
#include "qel/starters/messagequeue.h"
#include "tests/qel/scenes/scene_fixture.h"
#include "tests/wux/file/temp_layout.h"

namespace {

using scenetest::Animator;
using scenetest::Vector3;

TEST(ItemGetText, LinesPerContentKind) {
  const qel::Equipment sword("ironsword");
  struct Case {
    std::string line;
    std::string expected;
  };
  const Case cases[] = {
      {qel::itemGetText(150u), "(150円)を手に入れた!"},
      {qel::itemGetText(sword), "(" + sword.nameWithIcon() + ")を手に入れた!"},
      {qel::itemGetText(qel::UndefinedEquipment{sword}),
       "(" + qel::UndefinedEquipment{sword}.name() + ")を手に入れた!"},
      {qel::itemGetText(std::string_view("pelmu")), "(幻の大ウナギ)を手に入れた!"},
      {qel::itemGetText(std::string_view("iron_ore")), "(鉄鉱石)を手に入れた!"},
      {qel::itemGetText(std::string_view("mystery")), "(mystery)を手に入れた!"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.line, c.expected);
  EXPECT_EQ(qel::FLAG_NAMES.size(), 6u);
}

class DropTest : public scenetest::PartyTest {
 protected:
  void SetUp() override {
    // Pick-ups write the slots: into a home of the test's own.
    home.emplace();
    PartyTest::SetUp();
    party = save("kiris", "tirmo");
    party->timeReference = qel::wallClockSecond();  // no file is written by a pick-up
    fighters->add(party, qel::Vector2(20.0f, 0.0f), false);
    picker = fighters->players->items[0].animator;
    zone = Animator::create(*scene, nullptr, picker, "stand", scenetest::table({"stand"}));
  }
  // What the collision rule does when the picker's zone touches the item.
  void pick(Animator* item) {
    item->collision.result |= qel::CollisionResult::picked;
    item->collision.other = zone;
  }
  void TearDown() override {
    PartyTest::TearDown();
    home.reset();
  }
  std::optional<qeltest::TempLayout> home;
  std::shared_ptr<qel::SaveData> party;
  Animator* picker = nullptr;
  Animator* zone = nullptr;
};

TEST_F(DropTest, CoinDeliversItsMoneyAndLabelOneSecondAfterThePickUp) {
  Animator* coin = qel::createMoneyIcon(*scene, 150);
  EXPECT_EQ(coin->useCount, 0) << "not entered";
  coin->enter(Vector3(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(qel::dropItemList(*scene).dropped.size(), 1u);
  frame();
  EXPECT_EQ(coin->timer.position.index, coin->timer.indexOf("jump"));
  frames(31);
  EXPECT_EQ(coin->timer.position.index, coin->timer.indexOf("stand"));
  EXPECT_NEAR(coin->position.z, 0.7f, 1e-5);
  pick(coin);
  frame();
  EXPECT_EQ(coin->timer.position.index, coin->timer.indexOf("out"));
  frames(2);  // the pick effect starts, then sounds
  const auto picked = scenetest::playedSounds();
  EXPECT_NE(std::find(picked.begin(), picked.end(), "pick.wav"), picked.end());
  frames(23);
  EXPECT_EQ(party->money, 0u) << "not before the second is over";
  EXPECT_TRUE(qel::MessageAnimators::opCall(*scene)->queue.empty());
  frames(8);
  EXPECT_EQ(party->money, 150u) << "player and partner share one save";
  EXPECT_EQ(coin->useCount, 0);
  EXPECT_TRUE(qel::dropItemList(*scene).dropped.empty());
  auto& queue = qel::MessageAnimators::opCall(*scene)->queue;
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0].starter.position, Vector3(0.0f, -1.0f, 0.0f));
  const auto sounds = scenetest::playedSounds();
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), "get.wav"), sounds.end());
}

TEST_F(DropTest, ChestNeverPickedStays) {
  Animator* chest = qel::createItemIcon(*scene, qel::Equipment("ironsword"));
  chest->enter(Vector3(0.0f, 0.0f, 0.0f));
  frames(300);
  EXPECT_GT(chest->useCount, 0);
  EXPECT_EQ(chest->timer.position.index, chest->timer.indexOf("stand"));
  EXPECT_TRUE(party->freeItems.empty());
}

TEST_F(DropTest, PickedInTheJumpGoesOutAtOnce) {
  Animator* chest = qel::createItemIcon(*scene, std::string_view("iron_ore"));
  chest->enter(Vector3(0.0f, 0.0f, 0.0f));
  frames(5);
  pick(chest);
  frame();
  EXPECT_EQ(chest->timer.position.index, chest->timer.indexOf("out"));
  frames(40);
  EXPECT_TRUE(party->flags.contains("iron_ore"));
}

TEST_F(DropTest, FlagDropsLieAsTheirChestOrSetTheFlagForEveryone) {
  Animator* owner = Animator::create(*scene, nullptr, "stand", scenetest::table({"stand"}));
  owner->enter(Vector3(0.0f, 0.0f, 0.0f));
  auto second = save("pirrak", "gollavin");
  second->timeReference = qel::wallClockSecond();
  fighters->add(second, qel::Vector2(0.0f, 0.0f), true);
  Animator::Starter at;

  Animator* chest = qel::drop("pelmu", 3, fighters->players.get())(owner)(&at);
  ASSERT_NE(chest, nullptr);
  EXPECT_FALSE(party->flags.contains("pelmu")) << "set only when picked up";

  qel::seed(3);
  EXPECT_EQ(qel::drop("bossdone", 3, fighters->players.get())(owner)(&at), nullptr);
  EXPECT_TRUE(party->flags.contains("bossdone"));
  EXPECT_TRUE(second->flags.contains("bossdone"));
}

// The flag of a placed enemy, knocked out, through the drop the client
// installs: a flag item lies as its chest and is set only when picked up;
// any other flag sets at once in every save, beside a boss's drop.
TEST_F(DropTest, AKnockedOutPlacedEnemyDropsItsFlagThroughTheClientsParts) {
  qel::installEnemyParts();
  auto second = save("pirrak", "gollavin");
  second->timeReference = qel::wallClockSecond();
  fighters->add(second, qel::Vector2(0.0f, 0.0f), true);
  struct Case {
    const char* flag;
    bool setAtOnce;
  } cases[] = {{"virlesh", true}, {"pelmu", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    const size_t before = qel::dropItemList(*scene).dropped.size();
    qel::EnemySource source;
    source.name = "usagi";  // an ordinary kind: the flag makes the drop
    source.rank = 2;
    source.flag = c.flag;
    Animator* e = source.create(fighters);
    Animator::Starter at;
    at.position = Vector3(8.0f, 0.0f, e->position.z);
    at.group = qel::CollisionGroup::enemies;
    e->enter(&at);
    frame();
    e->life.value = 0;
    e->collision.result = qel::CollisionResult::knockedOut;
    for (int f = 0; f < 300 && e->useCount > 0; ++f) frame();
    ASSERT_EQ(e->useCount, 0) << "the knock-out ended";
    EXPECT_GT(qel::dropItemList(*scene).dropped.size(), before) << "something lies to be picked up";
    EXPECT_EQ(party->flags.contains(c.flag), c.setAtOnce);
    EXPECT_EQ(second->flags.contains(c.flag), c.setAtOnce);
  }
  qel::useEnemyParts({});
}

}  // namespace
