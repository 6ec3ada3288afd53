// The timelines of pelmu, pindrel and zorvalna: every row's animation,
// frame, offset and direction in order against the bosses' tables; then each
// boss fights a dummy player through its attacks: pelmu's tapes mark the
// cursor point of the start of "attack_r" (a second one its own point) and
// its blast there hits the player, the partner and pelmu once each;
// pindrel's four knives fly out and hit; zorvalna's four sweeps each strike
// once in their own window and its spear bursts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "qel/core/input.h"
#include "qel/enemies/timelines.h"
#include "tests/qel/enemies/boss_attack_fixture.h"

namespace {

using qel::Animator;
using qel::EventSource;
using qel::Vector3;

constexpr float PI = std::numbers::pi_v<float>;

struct Row {
  const char* animation;
  double frame;
  Vector3 offset{0.0f, 0.0f, 0.0f};
  Vector3 direction{0.0f, 1.0f, 0.0f};
};

std::vector<Row> pelmuRows() {
  std::vector<Row> rows = {
      {"run", 5, {0.05f, 0.1f, -0.5f}}, {"run", 17, {-0.05f, 0.1f, -0.5f}}, {"attack_l", 1}};
  for (int i = 0; i < 5; ++i) {
    const Vector3 out(std::cos(2 * PI * i / 5), std::sin(2 * PI * i / 5), 0.0f);
    rows.push_back({"attack_l", 10, out, out});
  }
  rows.push_back({"attack_l", 27});
  rows.push_back({"attack_l", 35, {0.0f, 1.3f, 0.0f}});
  rows.push_back({"attack_r", 0});  // the sound
  rows.push_back({"attack_r", 0});  // the target point and the resting ball
  for (double frame : {0, 30, 60, 90}) rows.push_back({"attack_r", frame});
  rows.push_back({"attack_r", 99});
  return rows;
}

std::vector<Row> pindrelRows() {
  std::vector<Row> rows = {{"attack_r", 17}};
  for (int i = 0; i < 4; ++i) {
    const float a = PI / 4 + i * PI / 6;
    rows.push_back({"attack_r",
                    17.0 + i,
                    {0.5f * std::cos(a), 0.5f * std::sin(a), 0.0f},
                    {std::cos(a), std::sin(a), 0.0f}});
  }
  return rows;
}

std::vector<Row> zorvalnaRows() {
  std::vector<Row> rows;
  for (double frame : {1, 1, 5, 16, 16, 20, 31, 31, 35, 46, 46, 50})
    rows.push_back({"attack_l", frame});
  rows.push_back({"attack_r", 6});
  rows.push_back({"attack_r", 7, {0.0f, 0.0f, 1.0f}});
  rows.push_back({"attack_r", 33});
  rows.push_back({"attack_r", 35, {-0.8f, -0.9f, 0.8f}});
  return rows;
}

class SpearBossTimelinesTest : public qeltest::BossAttackTest {
 protected:
  // Runs the boss's animation from its start for the seconds, keeping its
  // cursor on the player as its AI would, and counting hits.
  void fight(Animator* boss, const char* animation, double seconds, Animator* player,
             std::vector<Target*> targets, bool followPlayer = true) {
    boss->input->cursor = player->position;
    play(boss, animation);
    for (int i = 0; i < int(seconds * 60.0); ++i) {
      if (followPlayer) boss->input->cursor = player->position;
      step();
      for (Target* t : targets) watch(*t);
    }
  }
};

TEST_F(SpearBossTimelinesTest, RowsFireAtTheirFramesOffsetsAndDirections) {
  struct Case {
    const char* kind;
    std::vector<Row> rows;
  } cases[] = {{"pelmu", pelmuRows()}, {"pindrel", pindrelRows()}, {"zorvalna", zorvalnaRows()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const auto events = timeline(c.kind);
    ASSERT_EQ(events.size(), c.rows.size());
    for (size_t i = 0; i < events.size(); ++i) {
      SCOPED_TRACE(i);
      const Row& r = c.rows[i];
      EXPECT_EQ(events[i].animation, r.animation);
      EXPECT_EQ(events[i].frame, r.frame);
      EXPECT_NEAR((events[i].offset - r.offset).length(), 0.0f, 1e-5f);
      EXPECT_NEAR((events[i].direction - r.direction).length(), 0.0f, 1e-5f);
      EXPECT_TRUE(events[i].spawnerFactory);
    }
  }
}

TEST_F(SpearBossTimelinesTest, PelmuBlastLandsWhereTheTapesMarkedAndHitsEveryoneOnce) {
  Animator* boss = puppet("pelmu");
  const Vector3 front = boss->orientation.front;
  Target player = target(boss->position + front * 5.0f);
  Target partner = target(boss->position + front * 5.0f + Vector3(front.y, -front.x, 0) * 4.0f);
  Target pelmu{boss, boss->life.value, 0, {}};
  const Vector3 marked = player.body->position;
  const auto before = mark();
  // The cursor of the first frame counts; then it leaves the player (for the
  // boss itself, so that the boss stays where it is).
  fight(boss, "attack_r", 0.1, player.body, {}, false);
  boss->input->cursor = boss->position;
  int tapes = 0;
  // Each hit holds the ring for 16/30 s before it reaches the next body.
  for (int i = 0; i < 60 * 8; ++i) {
    step();
    for (Target* t : {&player, &partner, &pelmu}) watch(*t);
    if (i == 60 * 3) {  // after frame 90: four tapes, all on the marked point
      for (Animator* a : startedSince(before))
        if (a->useCount > 0 && a->parent == nullptr && (a->position - marked).length() < 1e-4f)
          ++tapes;
    }
  }
  EXPECT_EQ(tapes, 4);
  EXPECT_EQ(player.hits, 1);
  EXPECT_EQ(partner.hits, 1);
  EXPECT_EQ(pelmu.hits, 1);
}

TEST_F(SpearBossTimelinesTest, ASecondGreatAttackMarksItsOwnPoint) {
  Animator* boss = puppet("pelmu");
  const Vector3 first = boss->position + Vector3(3.0f, 4.0f, 0.0f);
  const Vector3 second = boss->position + Vector3(-4.0f, 2.0f, 0.0f);
  const auto before = mark();
  const auto marked = [&](const Vector3& p) {
    int n = 0;
    for (Animator* a : startedSince(before))
      if (a->useCount > 0 && a->parent == nullptr && (a->position - p).length() < 1e-4f) ++n;
    return n;
  };
  for (const Vector3& p : {first, second}) {
    boss->input->cursor = p;
    play(boss, "attack_r");
    step();
    boss->input->cursor = boss->position;
    steps(5);
    play(boss, "stand");
    step();
  }
  EXPECT_EQ(marked(first), 1);
  EXPECT_EQ(marked(second), 1);
}

TEST_F(SpearBossTimelinesTest, PelmuAttackLShootsFiveSpiritsAndALaser) {
  Animator* boss = puppet("pelmu");
  Target player = target(boss->position + boss->orientation.front * 4.0f);
  const auto before = mark();
  fight(boss, "attack_l", 1.3, player.body, {&player});
  // Five spirit shots from one pool and one laser, each a new entity.
  EXPECT_GE(startedSince(before).size(), 6u);
  EXPECT_GE(player.hits, 1);
}

TEST_F(SpearBossTimelinesTest, PindrelThrowsFourKnivesThatHit) {
  Animator* boss = puppet("pindrel");
  Target player = target(boss->position + boss->orientation.front * 4.0f);
  const auto before = mark();
  fight(boss, "attack_r", 1.0, player.body, {&player});
  int knives = 0;
  for (Animator* a : startedSince(before))
    if (a->input == boss->input && a->parent == boss) ++knives;
  EXPECT_EQ(knives, 4);
  for (int i = 0; i < 300; ++i) {
    boss->input->cursor = player.body->position;
    step();
    watch(player);
  }
  EXPECT_GE(player.hits, 1);
}

TEST_F(SpearBossTimelinesTest, ZorvalnaStrikesOncePerSweep) {
  Animator* boss = puppet("zorvalna");
  Target player = target(boss->position + boss->orientation.front * 1.7f);
  player.body->regist.knockbackRate = 0.0f;  // stays within reach
  // Each hit holds both sides for 0.4 s.
  fight(boss, "attack_l", 2.0 + 4 * 0.4 + 0.5, player.body, {&player});
  EXPECT_EQ(player.hits, 4);
}

TEST_F(SpearBossTimelinesTest, ZorvalnaThrowsItsSpearThatBursts) {
  Animator* boss = puppet("zorvalna");
  Target player = target(boss->position + boss->orientation.front * 6.0f);
  const auto before = mark();
  fight(boss, "attack_r", 3.0, player.body, {&player});
  bool spear = false;
  for (Animator* a : startedSince(before)) spear = spear || a->timer.indexOf("end") >= 0;
  EXPECT_TRUE(spear);
  EXPECT_GE(player.hits, 1);
}

}  // namespace
