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

struct SilentPlayer : qel::BgmPlayer {
  void play(std::string_view) override {}
  void stop() override {}
};

class PartyTest : public qeltest::AnimatorTest {
 protected:
  void SetUp() override {
    AnimatorTest::SetUp();
    qel::currentBGM = Bgm::none;
    qel::Wiring w;
    w.bgmPlayer = &silent;
    qel::wire(w);
    fighters = qel::SceneFighters::of(*scene, 8);
  }
  void TearDown() override {
    qel::wire({});
    qel::currentBGM = Bgm::none;
  }
  Animator* fighter(uint32_t life, uint32_t max) {
    Animator* a = make(qeltest::standTable());
    a->enter(qel::Vector3(1, 2, 0));
    a->life = qel::Capacity{life, max};
    return a;
  }

  SilentPlayer silent;
  qel::SceneFighters* fighters = nullptr;
};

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
    save->potions = {5, c.potions};
    int effects = 0;
    qel::Vector3 at;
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
    if (effects) EXPECT_EQ(at, qel::Vector3(1, 2, 0));
  }
}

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

TEST_F(PartyTest, KnockOutAfterAResultChangesNothing) {
  qel::ActionSceneResult::of(*scene)->location = "f2";
  qel::onKnockedOut(fighters, 0, nullptr);
  EXPECT_EQ(qel::ActionSceneResult::of(*scene)->location, "f2");
  EXPECT_EQ(qel::currentBGM, Bgm::none);
  EXPECT_FALSE(scene->hasUnique("quittimer"));
}

TEST_F(PartyTest, PartnerKnockedOutStartsItsResurrection) {
  const uint32_t before = scene->tasks.length();
  qel::onKnockedOut(fighters, 1, nullptr);
  EXPECT_EQ(scene->tasks.length(), before + 1);
  EXPECT_TRUE(qel::ActionSceneResult::of(*scene)->location.empty());
  EXPECT_EQ(qel::currentBGM, Bgm::none);
}

}  // namespace
