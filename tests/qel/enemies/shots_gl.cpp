// The spirit shots and the spanner: lifetimes with and without a hit, the
// damage taken from the shooter, and pools that stop growing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qel/enemies/bossattacks.h"
#include "qel/enemies/shots.h"
#include "qel/starters/spawners.h"
#include "tests/qel/enemies/enemy_fixture.h"

namespace {

using qel::Animator;
using qel::Vector3;

class ShotsTest : public qeltest::EnemyTest {
 protected:
  // A shooter facing +y at the origin, as a guest builds it (no AI).
  Animator* shooter(const std::string& kind, uint32_t rank = 2) {
    fighters->online = true;
    fighters->enemies->drivesEnemies = false;
    Animator* e = enterEnemy(enemy(kind, rank), Vector3(0, 0, 0));
    step();
    return e;
  }
  Animator* fire(Animator* owner, const qel::SpawnerFactory& factory) {
    if (spawners.count(owner) == 0) spawners[owner] = factory(owner);
    return owner->execute(Vector3(0, 1, 0), Vector3(0, 1, 0), spawners[owner]);
  }
  // Frames until a is out of the scene, at most limit.
  int lifetime(Animator* a, int limit = 1000) {
    int n = 0;
    while (a->useCount > 0 && n < limit) {
      step();
      ++n;
    }
    return n;
  }
  std::map<Animator*, Animator::Spawner> spawners;
};

TEST_F(ShotsTest, SpiritShotsLiveTheirTimeUnlessTheyHit) {
  struct Case {
    const char* name;
    Animator::Create make;
    double seconds;
  };
  Animator* owner = shooter("onryou_kei");
  const Case cases[] = {
      {"onryou", [&] { return qel::createOnryouShot(4.0f, owner); }, 2.5},
      {"high", [&] { return qel::createHighOnryouShot("hitodama_baku", owner); }, 1.5},
      {"taiko", [&] { return qel::createTaikoShot(owner); }, 2.5},
      {"wasure", [&] { return qel::createWasureShot(owner); }, 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Animator* shot = c.make();
    qel::Animator::Starter s;
    s.position = Vector3(0, 1, 0.7f);
    s.group = owner->group;
    shot->enter(&s);
    EXPECT_NEAR(lifetime(shot) / 60.0, c.seconds, 2.0 / 60.0);

    // A player in the way: hit once with the shooter's attack, ended at once.
    Animator* player = dummyPlayer(Vector3(0, 3, 0.7f));
    const uint32_t before = player->life.value;
    shot->enter(&s);
    const int frames = lifetime(shot);
    EXPECT_LT(frames / 60.0, 1.0);
    EXPECT_EQ(before - player->life.value, uint32_t(owner->attack.damage));
    player->terminate();
    fighters->players->removeRemotePlayer(player);
    step();
  }
}

// A shooter's binding makes the shots one owner can have in the air at
// once (a shot's life over the time between its firings, at most four),
// with the effects their hits show; firing takes them from that pool.
TEST_F(ShotsTest, ShotStartersReuseTheirPools) {
  const auto count = [&] { return qel::animatorRegistry(*scene).animators.size(); };
  Animator* owner = shooter("onryou_kei");
  spawners[owner] = qel::shotOnryou(4.0f)(owner);
  const size_t bound = count();
  const auto volley = [&] {
    const Mark m = mark();
    fire(owner, qel::shotOnryou(4.0f));
    fire(owner, qel::shotOnryou(4.0f));
    step();
    std::vector<Animator*> started = startedSince(m);
    std::sort(started.begin(), started.end());
    return started;
  };
  const std::vector<Animator*> first = volley();
  EXPECT_EQ(first.size(), 2u);  // two in flight at once
  EXPECT_EQ(count(), bound);
  steps(160);
  EXPECT_EQ(volley(), first);  // both ended and flew again
  EXPECT_EQ(count(), bound);

  Animator* drum = shooter("taiko");
  Animator* a = fire(drum, qel::shotTaikoOnryou());
  ASSERT_NE(a, nullptr);
  lifetime(a);
  EXPECT_EQ(fire(drum, qel::shotTaikoOnryou()), a);
}

TEST_F(ShotsTest, SpannerFliesFourSecondsOrTwoThirdsOfASecondAfterAHit) {
  Animator* boss = shooter("folmek");
  Animator* spanner = qel::createSpanner(boss);
  EXPECT_EQ(spanner->parent, boss);
  qel::Animator::Starter s;
  s.position = Vector3(0, 1, 0.7f);
  s.group = boss->group;
  spanner->enter(&s);
  EXPECT_NEAR(lifetime(spanner) / 60.0, 4.0, 2.0 / 60.0);
  EXPECT_NEAR(spanner->position.y, 1.0f + 5.0f * 4.0f, 0.2f);

  Animator* player = dummyPlayer(Vector3(0, 3, 0.7f));
  spanner->enter(&s);
  int frames = 0;
  while (player->life.value == player->life.max && frames < 120) {
    step();
    ++frames;
  }
  ASSERT_LT(frames, 120);
  // The rest of its life after the jump, plus the hit-stop of the hit.
  EXPECT_NEAR(lifetime(spanner) / 60.0, 4.0 - 100.0 / 30.0 + 8.0 / 30.0, 3.0 / 60.0);
}

}  // namespace
