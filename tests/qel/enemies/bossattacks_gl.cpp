// Boss attack entities on the generated data: folmek's hammer strikes twice
// along its trails and ends in the frame of the boss's knock-back, its
// spanner pool stops at four; the slap effects and the held pumpkin end
// with the boss's animation, and shortening the pumpkin's throw changes only
// its own clock; a water bullet whose fairy is knocked back never flies; the
// leaf bullet's flight and share of the attack; the fire ball's burn; the
// falling pillar's one shock wave; nuvra's snaking leaf bullet; vaskurn's
// carried snowman.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "qel/core/input.h"
#include "qel/enemies/bossattacks.h"
#include "qel/enemies/shots.h"
#include "tests/qel/enemies/enemy_fixture.h"
#include "wux/file/path.h"
#include "wux/video/armaturefile.h"

namespace {

using qel::Animator;
using qel::Vector3;

class BossAttacksTest : public qeltest::EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    qel::EnemyParts p = parts();
    p.striker = [this](qel::StrikerSource* s, Animator::CollisionHandler) -> Animator* {
      struck.push_back(*s);
      return Animator::create(*s->owner->scene, nullptr, "stand",
                              qeltest::table({{"stand", 100.0}}));
    };
    qel::useEnemyParts(p);
  }
  // Rank 0: every hit knocks it back.
  Animator* puppet(const std::string& name) {
    fighters->online = true;
    fighters->enemies->drivesEnemies = false;
    Animator* e = enterEnemy(enemy(name, 0), Vector3(0, 0, 0));
    step();
    return e;
  }
  void press(Animator* e, int32_t button) {
    e->input->buttons[button] = true;
    step();
    e->input->buttons[button] = false;
  }
  void knockBack(Animator* e) {
    e->life.add(-1);
    e->collision.result = qel::CollisionResult::hit;
  }
  Animator* enterAt(Animator* a, Animator* boss) {
    qel::Animator::Starter s;
    s.position = boss->position;
    s.orientation = boss->orientation;
    s.group = boss->group;
    return a->enter(&s);
  }
  size_t animators() { return qel::animatorRegistry(*scene).animators.size(); }
  std::vector<Animator*> inUse() {
    std::vector<Animator*> list;
    for (const auto& a : qel::animatorRegistry(*scene).animators)
      if (a->useCount > 0) list.push_back(a.get());
    return list;
  }
  std::vector<qel::StrikerSource> struck;
};

TEST_F(BossAttacksTest, HammerStrikesTwiceAndEndsWithTheBossKnockBack) {
  Animator* boss = puppet("folmek");
  Animator* hammer = qel::createFolmekHammer(boss);
  press(boss, 0);
  ASSERT_EQ(animationOf(boss), "attack_l");
  enterAt(hammer, boss);
  steps(140);  // the whole swing: the boss is back in "stand"
  std::erase_if(struck, [&](const qel::StrikerSource& s) { return s.owner != hammer; });
  ASSERT_EQ(struck.size(), 2u);
  EXPECT_EQ(struck[0].owner, hammer);
  EXPECT_NEAR(struck[0].start, qel::f2t(7), 1e-6);
  EXPECT_NEAR(struck[0].end, qel::f2t(13) + 1.0 / 15.0, 1e-5);
  EXPECT_NEAR(struck[1].start, qel::f2t(33), 1e-6);
  EXPECT_NEAR(struck[0].radius, 0.1925f, 1e-4);
  EXPECT_FLOAT_EQ(struck[0].attack.freeze, 16.0f / 30.0f);
  EXPECT_EQ(hammer->useCount, 0);  // the boss left "attack_l"

  step();
  press(boss, 0);
  enterAt(hammer, boss);
  steps(5);
  ASSERT_EQ(hammer->useCount, 1);
  EXPECT_EQ(hammer->attack.damage, boss->attack.damage);
  knockBack(boss);
  step();
  EXPECT_EQ(animationOf(boss), "knockback");
  EXPECT_EQ(hammer->useCount, 0);
}

TEST_F(BossAttacksTest, FolmekThrowsFourSpannersAndReusesThem) {
  Animator* boss = puppet("folmek");
  // A spanner: the boss's child spinning four seconds in "stand".
  auto spanner = [&](const Animator* a) {
    return a->parent == boss && a->timer.indices.size() == 1 && a->timer.indexOf("stand") >= 0 &&
           std::abs(a->timer.length(a->timer.indexOf("stand")) - 4.0) < 1e-4;
  };
  std::vector<size_t> thrown, made;
  for (int attack = 0; attack < 3; ++attack) {
    const size_t before = animators();
    std::vector<Animator*> started;
    auto frame = [&] {
      const auto was = inUse();
      step();
      for (Animator* a : inUse())
        if (spanner(a) && std::find(was.begin(), was.end(), a) == was.end() &&
            std::find(started.begin(), started.end(), a) == started.end())
          started.push_back(a);
    };
    boss->input->buttons[1] = true;
    frame();
    boss->input->buttons[1] = false;
    ASSERT_EQ(animationOf(boss), "attack_r");
    for (int i = 0; i < int(4.5 * 60); ++i) frame();  // the throw and every spanner's flight
    thrown.push_back(started.size());
    made.push_back(animators() - before);
  }
  EXPECT_EQ(thrown, (std::vector<size_t>{4, 4, 4}));
  EXPECT_EQ(made[1] + made[2], 0u) << "the later throws reuse the first's spanners";
}

TEST_F(BossAttacksTest, SlapEffectsAndTheHeldPumpkinEndWithTheBossAnimation) {
  Animator* wolb = puppet("wolb");
  Animator* slap = qel::createWolbastuStrikeEffect(wolb);
  Animator* held = qel::createSkinnedWolbKabocha(wolb);
  // Only the pumpkin's own clock is shortened.
  EXPECT_NEAR(held->timer.length(held->timer.indexOf("attack_r")), qel::f2t(41), 1e-9);
  EXPECT_NEAR(wolb->timer.length(wolb->timer.indexOf("attack_r")), 59.0 / 30.0, 1e-6);
  auto armature =
      wux::video::ArmatureFile::opCall(wux::file::Path("$LIB/enemy/wolb/armature.wuxa"));
  const auto& list = *armature->animationList();
  EXPECT_NEAR(list.at(list.indexOf("attack_r")).time(), 59.0 / 30.0, 1e-5);

  press(wolb, 0);
  ASSERT_EQ(animationOf(wolb), "attack_l");
  enterAt(slap, wolb);
  steps(10);
  EXPECT_EQ(slap->useCount, 1);
  EXPECT_NEAR(slap->timer.position.time, wolb->timer.position.time, 1.0 / 30.0);
  knockBack(wolb);
  step();
  EXPECT_EQ(slap->useCount, 0);
  steps(60);

  press(wolb, 1);
  ASSERT_EQ(animationOf(wolb), "attack_r");
  enterAt(held, wolb);
  int frames = 0;
  while (held->useCount > 0 && frames < 200) {
    step();
    ++frames;
  }
  EXPECT_EQ(animationOf(wolb), "attack_r");
  EXPECT_NEAR(wolb->timer.position.time, qel::f2t(41), 2.0 / 60.0);
}

TEST_F(BossAttacksTest, WaterBulletOfAKnockedBackFairyNeverFlies) {
  Animator* fairy = puppet("water_fairy");
  Animator* bullet = qel::createWaterBullet(fairy);
  press(fairy, 1);
  ASSERT_EQ(animationOf(fairy), "attack1");
  enterAt(bullet, fairy);
  steps(20);
  ASSERT_GE(bullet->useCount, 1);  // its trail counts too
  EXPECT_EQ(animationOf(bullet), "attack1");
  // 0.9 ahead of the fairy, turning with it.
  EXPECT_NEAR(bullet->position.x, fairy->position.x + 0.9f * fairy->orientation.front.x, 0.05f);
  EXPECT_NEAR(bullet->position.y, fairy->position.y + 0.9f * fairy->orientation.front.y, 0.05f);
  knockBack(fairy);
  step();
  EXPECT_EQ(bullet->useCount, 0);

  // Undisturbed it flies for one second of "wb", then ends.
  steps(60);
  press(fairy, 1);
  enterAt(bullet, fairy);
  std::vector<std::string> seen;
  int frames = 0;
  while (bullet->useCount > 0 && frames < 400) {
    step();
    ++frames;
    if (seen.empty() || seen.back() != animationOf(bullet)) seen.push_back(animationOf(bullet));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"attack1", "wb", "end"}));
}

TEST_F(BossAttacksTest, KovrelLaserSweepsToStraightAheadAndEndsWithTheLaserAnimation) {
  Animator* boss = puppet("kovrel");
  const Vector3 front = boss->orientation.front, right = boss->orientation.right;
  for (float angle : {1.0f, -1.0f}) {
    SCOPED_TRACE(angle);
    Animator* laser = qel::createKovrelLaser(angle, boss);
    press(boss, 1);
    ASSERT_EQ(animationOf(boss), "laser");
    enterAt(laser, boss);
    step();
    // θ = angle × 45° × (1 − progress), in the boss's frame.
    for (double at : {0.0, 0.5}) {
      while (laser->timer.position.time < at) step();
      const double theta = angle * M_PI / 4.0 * (1.0 - laser->timer.position.time / 1.0);
      const Vector3 f = laser->orientation.front;
      EXPECT_NEAR(f.dot(right), std::sin(theta), 0.02) << at;
      EXPECT_NEAR(f.dot(front), std::cos(theta), 0.02) << at;
      EXPECT_NEAR((laser->position - boss->position).dot(f), 0.7f, 0.02f);
    }
    EXPECT_EQ(laser->attack.damage, boss->attack.damage / 2);
    int frames = 0;
    while (laser->useCount > 0 && frames < 120) {
      step();
      ++frames;
    }
    EXPECT_NEAR(laser->timer.position.time + frames / 60.0, 1.0, 0.6);
    steps(120);
  }
  // Knocked back during the laser: it ends in the same frame.
  Animator* laser = qel::createKovrelLaser(1.0f, boss);
  press(boss, 1);
  enterAt(laser, boss);
  steps(10);
  ASSERT_EQ(laser->useCount, 1);
  knockBack(boss);
  step();
  EXPECT_EQ(laser->useCount, 0);
}

TEST_F(BossAttacksTest, FireAtTheBossPositionLooksAlongOneMinusOne) {
  Animator* boss = puppet("kovrel");
  Animator* fire = qel::createKovrelFire(boss);
  enterAt(fire, boss);
  step();
  const Vector3 f = fire->orientation.front;
  EXPECT_NEAR(f.x, 0.7071068f, 0.01f);
  EXPECT_NEAR(f.y, -0.7071068f, 0.01f);
  EXPECT_EQ(fire->parent, boss);
}

TEST_F(BossAttacksTest, LurbeBeamReHitsEveryEighthOfItsClockAtMostSixteenTimes) {
  // pelmu's "attack_r" starts nothing of its own that would hit.
  Animator* boss = puppet("pelmu");
  Animator* player = dummyPlayer(Vector3(0.0f, 3.0f, 0.7f));
  player->regist.knockbackRate = 0.0f;  // it stays in the beam
  player->life = qel::Capacity{1000000, 1000000};
  Animator* beam = qel::createLurbeLaser(boss);
  press(boss, 1);
  ASSERT_EQ(animationOf(boss), "attack_r");
  enterAt(beam, boss);
  int frames = 0;
  while (beam->useCount > 0 && frames < 600) {
    step();
    ++frames;
  }
  const uint32_t hits = (player->life.max - player->life.value) / uint32_t(boss->attack.damage);
  EXPECT_GT(hits, 1u);
  EXPECT_LE(hits, 16u);
}

TEST_F(BossAttacksTest, GorviBulletFliesASecondThenShrinksAway) {
  Animator* boss = puppet("gorvi");
  Animator* bullet = qel::createGorviBullet(boss);
  enterAt(bullet, boss);
  const Vector3 start = bullet->position;
  int frames = 0;
  while (bullet->useCount > 0 && frames < 200) {
    step();
    ++frames;
  }
  EXPECT_NEAR(frames / 60.0, 1.25, 3.0 / 60.0);
  const Vector3 d = bullet->position - start;
  EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y), 10.0f, 0.3f);
}

// A fairy or boss stand-in in "attack1" with the given attack value,
// standing still at the origin and facing +y.
Animator* standIn(wux::system::Scene& scene, int32_t attack) {
  Animator* fairy = Animator::create(scene, nullptr, "attack1",
                                     qeltest::table({{"stand", 1.0}, {"attack1", 10.0}}),
                                     qel::characterController(0.4f, 1.4f));
  qel::Animator::Starter s;
  s.position = Vector3(0.0f, 0.0f, 0.7f);
  s.group = qel::CollisionGroup::enemies;
  fairy->enter(&s);
  fairy->attack.damage = attack;
  return fairy;
}

TEST_F(BossAttacksTest, LeafBulletFormsThenFliesAndHitsForThreeQuartersOfTheFairysAttack) {
  Animator* fairy = standIn(*scene, 40);
  Animator* bullet = qel::createLeafBullet(fairy);
  enterAt(bullet, fairy);
  std::vector<std::string> seen;
  for (int frames = 0; bullet->useCount > 0 && frames < 400; ++frames) {
    step();
    if (seen.empty() || seen.back() != animationOf(bullet)) seen.push_back(animationOf(bullet));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"wb_start", "wb", "wb_end"}));

  // A player ahead: the first touch ends the flight with 3/4 of 40.
  Animator* player = dummyPlayer(Vector3(0.0f, 4.0f, 0.7f));
  player->regist.knockbackRate = 0.0f;
  enterAt(bullet, fairy);
  std::string at;
  for (int frames = 0; player->life.value == player->life.max && frames < 400; ++frames) {
    step();
    at = animationOf(bullet);
  }
  EXPECT_EQ(player->life.max - player->life.value, 30u);
  EXPECT_EQ(at, "wb") << "it hits in flight";
  // The touch ends the flight once the bullet's 8/30 s hit-stop is over.
  const Vector3 hitAt = bullet->position;
  steps(int(8.0 / 30.0 / loop->deltaTime()) + 2);
  EXPECT_TRUE(bullet->useCount == 0 || animationOf(bullet) == "wb_end") << animationOf(bullet);
  // At most the step of the frame that met the player (10 units a second).
  EXPECT_LE(bullet->position.y - hitAt.y, 10.0f * float(loop->deltaTime()) + 0.01f)
      << "it flies no farther";
}

TEST_F(BossAttacksTest, FireBallBurnsOncePerSecondAheadOfTheFairyAndEndsWithAttack1) {
  Animator* fairy = standIn(*scene, 40);
  Animator* player = dummyPlayer(Vector3(0.0f, 0.7f + 0.6f, 0.7f));
  player->regist.knockbackRate = 0.0f;  // it stays in the fire
  Animator* ball = qel::createFireFairyBullet(fairy);
  enterAt(ball, fairy);
  step();
  EXPECT_NEAR(ball->position.y, 0.7f, 0.05f) << "0.7 ahead of the fairy";
  // 3 s in the fire: a hit at its start and one after each second of the
  // ball's clock, which stands still for the 8/30 s hit-stop of each hit
  // (at 0, 1.27 and 2.53 s).
  const double seconds = 3.0;
  steps(int(seconds / loop->deltaTime()));
  EXPECT_EQ(player->life.max - player->life.value, 3u * 40u);
  EXPECT_GE(ball->useCount, 1);
  fairy->timer.update({fairy->animationIndex("stand"), 0.0});
  step();
  step();
  EXPECT_EQ(ball->useCount, 0) << "it ends when the fairy leaves attack1";
}

TEST_F(BossAttacksTest, AFallingPillarStartsItsShockWaveAtFrame41AndNeverRestartsARunningOne) {
  Animator* boss = standIn(*scene, 40);
  const size_t before = animators();
  Animator* pillar = qel::createVirleshPlummendarFall(boss);
  Animator* wave = qel::animatorRegistry(*scene).animators[before].get();  // built first
  ASSERT_NE(wave, pillar);
  qel::Animator::Starter s;
  s.position = Vector3(3.0f, 2.0f, 0.0f);
  s.orientation.lookat(Vector3(1.0f, 0.0f, 0.0f));
  s.group = qel::CollisionGroup::enemies;
  pillar->enter(&s);
  double firedAt = NAN;
  for (int f = 0; f < 400 && std::isnan(firedAt); ++f) {
    step();
    if (wave->useCount > 0) firedAt = pillar->timer.position.time;
  }
  // Frame 41 of "attack1" is 40/30 s into the fall; the event fires in the
  // step that starts at that time (or one step later, as the summed steps
  // round), so the fall's clock reads one or two steps more.
  const double dt = loop->deltaTime();
  EXPECT_GE(firedAt, qel::f2t(41) + dt - 1e-9);
  EXPECT_LE(firedAt, qel::f2t(41) + 2.0 * dt + 1e-9);
  EXPECT_EQ(wave->position, s.position);
  EXPECT_EQ(wave->orientation.front, s.orientation.front);
  EXPECT_EQ(wave->group, s.group);

  // A second fall elsewhere reaches frame 41 while the wave still runs: the
  // wave is not started again and keeps its place and its clock.
  steps(2);
  const double waveTime = wave->timer.position.time;
  pillar->position = Vector3(-3.0f, -2.0f, 0.0f);
  pillar->timer.update({pillar->animationIndex("attack1"), qel::f2t(40)});
  steps(4);
  ASSERT_GT(wave->useCount, 0) << "the wave outlasts these frames";
  EXPECT_EQ(wave->position, s.position);
  EXPECT_GT(wave->timer.position.time, waveTime);
}

TEST_F(BossAttacksTest, NuvraLeafBulletSnakesSidewaysAsItFliesThenShrinksAway) {
  Animator* boss = standIn(*scene, 40);
  constexpr float AMPLITUDE = 1.5f;
  Animator* bullet = qel::createNuvraneBullet(AMPLITUDE, boss);
  enterAt(bullet, boss);
  const Vector3 start = bullet->position, front = bullet->orientation.front,
                right = bullet->orientation.right;
  // Where it is after t seconds: 5 units a second ahead, swinging to the
  // side by the amplitude with a period of 2 s.
  auto offsets = [&] {
    const Vector3 d = bullet->position - start;
    return std::pair<float, float>{d.x * front.x + d.y * front.y, d.x * right.x + d.y * right.y};
  };
  const double dt = loop->deltaTime();
  steps(int(0.5 / dt));
  auto [ahead, aside] = offsets();
  EXPECT_NEAR(ahead, 2.5f, 0.15f);
  EXPECT_NEAR(aside, AMPLITUDE, 0.15f);
  steps(int(1.0 / dt));
  std::tie(ahead, aside) = offsets();
  EXPECT_NEAR(ahead, 7.5f, 0.15f);
  EXPECT_NEAR(aside, -AMPLITUDE, 0.15f);
  // 2.0 s of flight, then 0.25 s shrinking.
  int frames = 0;
  while (bullet->useCount > 0 && frames < 200) {
    step();
    ++frames;
  }
  EXPECT_NEAR((1.5 + frames * dt), 2.25, 3.0 * dt);
}

TEST_F(BossAttacksTest, VaskurnCarriesItsSnowmanAlongTheThrowAndLetsItGoAfterFrame20) {
  Animator* boss = standIn(*scene, 40);
  boss->orientation.lookat(Vector3(1.0f, 0.0f, 0.0f));  // the carry turns with the boss
  Animator* snowman = qel::createVaskurnSnowman(boss);
  enterAt(snowman, boss);
  const int32_t throwing = boss->animationIndex("attack1");
  // The carry path: times of the boss's animation (frames 3, 4, 10, 19 and
  // 20) and offsets in the boss's frame (ahead, up).
  struct Key {
    double time;
    float ahead, up;
  } keys[] = {{2.0 / 30.0, 0.954f, -0.356f},
              {3.0 / 30.0, 0.065f, 1.038f},
              {9.0 / 30.0, -0.682f, 0.82f},
              {18.0 / 30.0, -0.562f, 0.863f},
              {19.0 / 30.0, -0.073f, 1.038f}};
  for (double time : {0.08, 0.2, 0.45, 0.605}) {
    SCOPED_TRACE(time);
    boss->timer.update({throwing, time});
    step();
    ASSERT_EQ(animationOf(snowman), "stand") << "still carried";
    // Where the path puts it at the boss's time (the boss's step comes first).
    const double t = boss->timer.position.time;
    size_t i = 1;
    while (i + 1 < std::size(keys) && keys[i].time <= t) ++i;
    const double k = (keys[i].time - t) / (keys[i].time - keys[i - 1].time);
    const float ahead = float(keys[i - 1].ahead * k + keys[i].ahead * (1.0 - k));
    const float up = float(keys[i - 1].up * k + keys[i].up * (1.0 - k));
    const Vector3 d = snowman->position - boss->position;
    EXPECT_NEAR(d.x, ahead, 0.01f);
    EXPECT_NEAR(d.y, 0.0f, 0.01f);
    EXPECT_NEAR(d.z, up, 0.01f);
    EXPECT_EQ(snowman->orientation.front, boss->orientation.front);
  }
  // Past the last key (frame 20) it is let go and flies on its own.
  boss->timer.update({throwing, 0.64});
  steps(2);
  EXPECT_EQ(animationOf(snowman), "run");
  const Vector3 from = snowman->position;
  steps(int(0.5 / loop->deltaTime()));
  EXPECT_NEAR(snowman->position.x - from.x, 5.0f, 0.2f) << "10 units a second along the throw";
}

}  // namespace
