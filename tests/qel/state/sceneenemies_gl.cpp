// Scene enemies in a scene: tiles activated as the players' centre moves,
// the limit of active enemies, handing back, the battle music through a
// recording sink, and the nearest enemy in view.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qel/core/wiring.h"
#include "qel/state/sceneenemies.h"
#include "tests/qel/core/animator_fixture.h"
#include "wux/video/camera.h"

namespace {

using qel::Animator;
using qel::Bgm;
using qel::SceneEnemies;
using qel::Vector3;
using qeltest::Animation;
using Position = SceneEnemies::Position;

struct SilentPlayer : qel::BgmPlayer {
  void play(std::string_view) override {}
  void stop() override {}
};

// World position of the centre of a tile.
Vector3 at(int32_t x, int32_t y) {
  return Vector3(static_cast<float>(x * 16 - 232 + 8), static_cast<float>(y * 16 - 232 + 8), 0.0f);
}

class SceneEnemiesTest : public qeltest::AnimatorTest {
 protected:
  void SetUp() override {
    AnimatorTest::SetUp();
    qel::currentBGM = Bgm::none;
    qel::Wiring w;
    w.bgmPlayer = &silent;
    qel::wire(w);
    enemies = std::make_unique<SceneEnemies>(8);
    enemies->musicSink = [this](Bgm b) { music.push_back(b); };
  }
  void TearDown() override {
    qel::wire({});
    qel::currentBGM = Bgm::none;
  }

  // A placement whose factory counts the builds per tile name.
  void place(int32_t x, int32_t y, bool boss = false, bool lastBoss = false) {
    const Vector3 p = at(x, y);
    const std::string tile = std::to_string(x) + "," + std::to_string(y);
    enemies->add(
        p.x, p.y,
        [this, tile, lastBoss]() {
          ++built[tile];
          std::vector<Animation> table{{"stand", 1.0}};
          if (lastBoss) table.push_back({"attack6", 1.0});
          Animator* a = make(qeltest::table(table));
          a->position.z = 3.0f;
          return a;
        },
        boss);
  }
  std::vector<Animator*> active() const {
    std::vector<Animator*> v;
    for (auto& e : enemies->activeEnemies) v.push_back(e.animator);
    return v;
  }

  SilentPlayer silent;
  std::unique_ptr<SceneEnemies> enemies;
  std::vector<Bgm> music;
  std::map<std::string, int> built;
};

TEST_F(SceneEnemiesTest, LimitKeepsTheRestWaitingAndEnteredEnemiesStandAtTheirPlacement) {
  enemies->maxActive = 2;
  for (int k = 0; k < 5; ++k) place(11, 10);
  enemies->current = Position{10, 10};
  enemies->execute(at(10, 10));  // same tile: nothing
  EXPECT_TRUE(enemies->activeEnemies.empty());
  enemies->execute(at(10, 10) + Vector3(-16.0f, 0.0f, 0.0f));  // to 9,10: the tiles at x 8
  EXPECT_TRUE(enemies->activeEnemies.empty());
  enemies->execute(at(10, 10));  // back to 10,10 moving +x: 11,9..11 ahead
  ASSERT_EQ(enemies->activeEnemies.size(), 2u);
  EXPECT_EQ(built["11,10"], 2);
  EXPECT_EQ(enemies->map[11][10].ordinary.size(), 3u);
  for (Animator* a : active()) {
    EXPECT_EQ(a->useCount, 1);
    EXPECT_EQ(a->group, qel::CollisionGroup::enemies);
    EXPECT_FLOAT_EQ(a->position.x, at(11, 10).x);
    EXPECT_FLOAT_EQ(a->position.z, 3.0f);  // the height stays as built
  }

  // One defeated: its entry still counts until a tile change drops it, and
  // the dropping runs before the activation of that change.
  Animator* defeated = enemies->activeEnemies[0].animator;
  defeated->life.value = 0;
  defeated->terminate();
  frame();
  ASSERT_EQ(defeated->useCount, 0);
  enemies->activateEnemy(11, 10);
  EXPECT_EQ(enemies->activeEnemies.size(), 2u);
  enemies->execute(at(10, 11));  // +y: 10..11,12 ahead; 11,10 is not among them
  EXPECT_EQ(enemies->activeEnemies.size(), 1u);
  enemies->execute(at(10, 10));  // -y
  enemies->execute(at(9, 10));
  enemies->execute(at(10, 10));  // +x again: 11,10 ahead with one place free
  EXPECT_EQ(enemies->activeEnemies.size(), 2u);
  EXPECT_EQ(enemies->map[11][10].ordinary.size(), 2u);
}

TEST_F(SceneEnemiesTest, OverfullActiveListNeverWrapsIntoRoom) {
  enemies->maxActive = 1;
  Animator* a = make(qeltest::standTable());
  Animator* b = make(qeltest::standTable());
  enemies->addAnimator(a);
  enemies->addAnimator(b);
  place(5, 5);
  enemies->activateEnemy(5, 5);
  EXPECT_EQ(enemies->activeEnemies.size(), 2u);
  EXPECT_EQ(built["5,5"], 0);
}

TEST_F(SceneEnemiesTest, DiagonalMoveActivatesFiveTilesAndSkipsActivateOnlyNeighbours) {
  enemies->maxActive = 100;
  for (int x = 8; x <= 12; ++x)
    for (int y = 8; y <= 12; ++y) place(x, y);
  enemies->current = Position{9, 9};
  enemies->execute(at(10, 10));
  const std::map<std::string, int> expected{
      {"11,10", 1}, {"11,9", 1}, {"11,11", 1}, {"10,11", 1}, {"9,11", 1}};
  EXPECT_EQ(built, expected);
  EXPECT_EQ(enemies->activeEnemies.size(), 5u);

  built.clear();
  for (int y = 19; y <= 21; ++y) place(16, y);
  place(14, 20);  // the tile skipped over
  enemies->current = Position{13, 20};
  enemies->execute(at(15, 20));
  const std::map<std::string, int> skipped{{"16,19", 1}, {"16,20", 1}, {"16,21", 1}};
  EXPECT_EQ(built, skipped);
}

TEST_F(SceneEnemiesTest, LeftBehindEnemyIsHandedBackWithItsLife) {
  place(11, 10);
  enemies->current = Position{10, 10};
  enemies->activateEnemy(11, 10);
  ASSERT_EQ(enemies->activeEnemies.size(), 1u);
  Animator* e = enemies->activeEnemies[0].animator;
  e->life.value = 17;
  enemies->execute(at(20, 10));  // told to leave; still in the scene in this call
  EXPECT_EQ(enemies->activeEnemies.size(), 1u);
  frame();
  EXPECT_EQ(e->useCount, 0);
  enemies->execute(at(21, 10));
  EXPECT_TRUE(enemies->activeEnemies.empty());
  ASSERT_EQ(enemies->map[11][10].ordinary.size(), 1u);
  EXPECT_EQ(enemies->map[11][10].ordinary[0].animator, e);
  EXPECT_FALSE(enemies->map[11][10].ordinary[0].factory);
  enemies->activateEnemy(11, 10);
  ASSERT_EQ(enemies->activeEnemies.size(), 1u);
  EXPECT_EQ(e->useCount, 1);
  EXPECT_EQ(e->life.value, 17u);
  EXPECT_EQ(built["11,10"], 1);  // built once only
}

TEST_F(SceneEnemiesTest, BossMusic) {
  enemies->maxActive = 0;  // bosses ignore the limit
  place(11, 10, true);
  place(11, 10, true);
  place(25, 25, true, true);
  ASSERT_EQ(enemies->bossCount, 3);
  enemies->activateEnemy(11, 10);
  EXPECT_EQ(enemies->activeBossCount, 2);
  EXPECT_EQ(music, std::vector<Bgm>{Bgm::boss});
  enemies->playWinBgm();  // one of two defeated: the track stays
  EXPECT_EQ(music, std::vector<Bgm>{Bgm::boss});
  enemies->playWinBgm();  // both defeated, one boss left on the floor
  EXPECT_EQ(music, (std::vector<Bgm>{Bgm::boss, Bgm::dungeon}));

  // The last boss left behind alive: dungeon music once none is active.
  music.clear();
  enemies->activeEnemies.clear();
  enemies->activateEnemy(25, 25);
  EXPECT_EQ(music, std::vector<Bgm>{Bgm::lastboss});
  Animator* boss = enemies->activeEnemies[0].animator;
  enemies->current = Position{24, 25};
  enemies->execute(at(10, 10));
  frame();
  enemies->execute(at(9, 10));
  EXPECT_EQ(music, (std::vector<Bgm>{Bgm::lastboss, Bgm::dungeon}));
  EXPECT_EQ(enemies->map[25][25].bosses.size(), 1u);
  enemies->activateEnemy(25, 25);  // comes back
  EXPECT_EQ(enemies->activeEnemies[0].animator, boss);
  enemies->playWinBgm();
  EXPECT_EQ(music, (std::vector<Bgm>{Bgm::lastboss, Bgm::dungeon, Bgm::lastboss, Bgm::win}));
  EXPECT_EQ(qel::currentBGM, Bgm::win);
}

TEST_F(SceneEnemiesTest, GuestNeverChangesTheMusic) {
  enemies->drivesEnemies = false;
  enemies->bossCount = 1;
  enemies->activeBossCount = 1;
  enemies->playWinBgm();
  EXPECT_TRUE(music.empty());
  EXPECT_EQ(enemies->bossCount, 1);
}

// A camera that sees only what lies at x ≥ 0.
struct HalfCamera : wux::video::Camera {
  bool isInFrame(const Vector3& p, float) const override { return p.x >= 0.0f; }
};

TEST_F(SceneEnemiesTest, FindNearestInViewWithTiesToTheEarlier) {
  scene->cameras[0] = std::make_unique<HalfCamera>();
  scene->currentCamera = scene->cameras[0].get();
  auto enemy = [&](float x, float y) {
    Animator* a = make(qeltest::standTable());
    a->enter(Vector3(x, y, 0.0f));
    enemies->addAnimator(a);
    return a;
  };
  Animator* hidden = enemy(-1.0f, 0.0f);
  EXPECT_EQ(enemies->findNearest(Vector3(0, 0, 0)), nullptr);  // close but off screen
  Animator* first = enemy(3.0f, 0.0f);
  Animator* second = enemy(0.0f, 3.0f);
  Animator* dead = enemy(0.5f, 0.0f);
  dead->life.value = 0;
  Animator* gone = enemy(0.2f, 0.0f);
  gone->leave();
  EXPECT_EQ(enemies->findNearest(Vector3(0, 0, 0)), first);
  EXPECT_EQ(enemies->findNearest(Vector3(0, 2, 0)), second);
  enemies->removeAnimator(first);
  EXPECT_EQ(enemies->findNearest(Vector3(0, 0, 0)), second);
  EXPECT_EQ(enemies->activeEnemies.size(), 4u);
  (void)hidden;
}

}  // namespace
