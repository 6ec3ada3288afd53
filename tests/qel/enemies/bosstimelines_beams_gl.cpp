// The timelines of plosso, pembrik_z and nollo: every row at its frame,
// offset and direction, the attack entities each attack starts at those
// frames (plosso's eight icicles with delays rising by 0.25 s, pembrik_z's
// hand-beam sweeps in opposite orders), and each boss fighting a dummy
// player with its AI until all its timed attacks have appeared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "qel/enemies/bosstimelines_beams.h"
#include "qel/enemies/enemytable.h"
#include "tests/qel/enemies/boss_attack_fixture.h"

namespace {

using qel::Animator;
using qel::EventSource;
using qel::Vector3;

// The attack entities, told apart by their animation tables.
enum class Entity { other, breath, iceBlock, icicle, handBeam, waistBeam, glow0, glow1, broadBeam };

struct Row {
  const char* animation;
  double frame;
  Vector3 offset;
  Vector3 direction;
};

constexpr Vector3 O{0.0f, 0.0f, 0.0f};
constexpr Vector3 Y{0.0f, 1.0f, 0.0f};
constexpr float D = 0.7071068f;

// The tables of the timelines, row by row.
std::vector<Row> plossoRows() {
  std::vector<Row> rows = {{"run", 5, {0.05f, 0.1f, -0.5f}, Y},
                           {"run", 17, {-0.05f, 0.1f, -0.5f}, Y},
                           {"attack_l", 13, O, Y},
                           {"attack_l", 16, O, Y},
                           {"attack_r", 0, {0, 0, 2}, Y}};
  for (int i = 0; i < 8; ++i) {
    const double a = i * M_PI / 4.0;
    const double n = std::sqrt(double((i + 3) * (i + 3)) + 1.3 * 1.3);
    rows.push_back({"attack_r",
                    37,
                    {float(std::sin(a)), float(std::cos(a)), 2.0f},
                    {0.0f, float((i + 3) / n), float(-1.3 / n)}});
  }
  return rows;
}

const std::vector<Row> PEMBRIK_Z_ROWS = {{"ko", 4, O, Y},
                                         {"walk", 1, {0, 0, -0.5f}, Y},
                                         {"attack0_0", 1, O, Y},
                                         {"attack0_0", 70, O, Y},
                                         {"attack0_0", 106, {-0.37f, 4.32f, 0.23f}, {-D, D, 0}},
                                         {"attack0_0", 121, {0, 4.5f, 0.23f}, Y},
                                         {"attack0_0", 136, {0.37f, 4.32f, 0.23f}, {D, D, 0}},
                                         {"attack0_1", 106, {0.37f, 4.32f, 0.23f}, {D, D, 0}},
                                         {"attack0_1", 121, {0, 4.5f, 0.23f}, Y},
                                         {"attack0_1", 136, {-0.37f, 4.32f, 0.23f}, {-D, D, 0}},
                                         {"attack1_0", 26, {0, 0.5f, 0}, Y},
                                         {"attack1_0", 62, {0, 0.5f, 0}, Y}};

const std::vector<Row> NOLLO_ROWS = {{"attack0", 44, O, Y},
                                     {"attack0", 64, O, Y},
                                     {"attack0", 91, O, Y},
                                     {"attack1", 18, {0, 0.5f, 0}, Y},
                                     {"attack1", 54, {0, 1, 0}, Y}};

class BeamTimelinesTest : public qeltest::BossAttackTest {
 protected:
  static double lengthOf(const Animator* a, const char* name) {
    return a->timer.length(a->timer.indexOf(name));
  }
  static Entity kindOf(const Animator* a) {
    if (a->timer.indexOf("ready") >= 0) return Entity::iceBlock;
    if (a->timer.indexOf("run") >= 0 && a->timer.indexOf("stand") >= 0 &&
        a->timer.indices.size() == 2)
      return Entity::icicle;
    if (a->timer.indices.size() != 1 || a->timer.indexOf("stand") < 0) return Entity::other;
    const double length = lengthOf(a, "stand");
    // The breath has no parent; the boss's strikers and sounds last 1.0 s too.
    if (std::abs(length - 1.0) < 1e-4) return a->parent ? Entity::other : Entity::breath;
    const struct {
      double length;
      Entity kind;
    } STANDS[] = {{1.0, Entity::breath}, {0.25, Entity::handBeam}, {6.0, Entity::waistBeam},
                  {1.7, Entity::glow0},  {1.1, Entity::glow1},     {2.0, Entity::broadBeam}};
    for (const auto& s : STANDS)
      if (std::abs(length - s.length) < 1e-4) return s.kind;
    return Entity::other;
  }
  // What one frame started.
  struct Spawn {
    Entity kind;
    double time;  // the boss's animation time after the frame
    Animator* entity;
  };
  // Plays the animation on the boss from its start to its end and lists
  // the attack entities that appeared, frame by frame.
  std::vector<Spawn> run(Animator* boss, const char* animation) {
    play(boss, animation);
    const int32_t index = boss->timer.position.index;
    std::vector<Spawn> spawns;
    for (int i = 0; i < 600 && boss->timer.position.index == index; ++i) {
      const auto before = inUse();
      step();
      for (Animator* a : inUse())
        if (std::find(before.begin(), before.end(), a) == before.end() &&
            kindOf(a) != Entity::other)
          spawns.push_back({kindOf(a), boss->timer.position.time, a});
    }
    return spawns;
  }
  // The boss's animation time after the frame in which the row at that
  // frame fired: from f2t(frame) to two steps later (the events look at the
  // time before the frame's step).
  static void firedAt(double time, double frame) {
    EXPECT_GE(time, qel::f2t(frame) - 1e-6) << frame;
    EXPECT_LE(time, qel::f2t(frame) + 2.5 / 60.0) << frame;
  }
  // The spawn pose of a row, from the boss's pose.
  static Vector3 spawnPoint(const Animator* boss, Vector3 offset) {
    Vector3 r;
    boss->orientation.toWorld(offset, r);
    return boss->position + r;
  }
  static Vector3 facingOf(const Animator* boss, Vector3 direction) {
    Vector3 r;
    boss->orientation.toWorld(direction, r);
    return r;
  }
};

TEST_F(BeamTimelinesTest, RowsAtTheirFramesOffsetsAndDirections) {
  const std::map<std::string, std::vector<Row>> TABLES = {
      {"plosso", plossoRows()}, {"pembrik_z", PEMBRIK_Z_ROWS}, {"nollo", NOLLO_ROWS}};
  for (const auto& [kind, rows] : TABLES) {
    SCOPED_TRACE(kind);
    const auto events = timeline(kind);
    ASSERT_EQ(events.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(i);
      const EventSource& e = events[i];
      EXPECT_EQ(e.animation, rows[i].animation);
      EXPECT_EQ(e.frame, rows[i].frame);
      EXPECT_NEAR((e.offset - rows[i].offset).length(), 0.0f, 1e-5f);
      EXPECT_NEAR((e.direction - rows[i].direction).length(), 0.0f, 1e-5f);
    }
  }
  EXPECT_EQ(
      std::vector<int32_t>(std::begin(qel::NOLLO_SWING_FRAMES), std::end(qel::NOLLO_SWING_FRAMES)),
      (std::vector<int32_t>{44, 64, 91}));
}

TEST_F(BeamTimelinesTest, PlossoStartsItsBlockThenEightIciclesWithRisingDelays) {
  Animator* boss = puppet("plosso");
  const auto spawns = run(boss, "attack_r");
  ASSERT_EQ(spawns.size(), 9u);
  EXPECT_EQ(spawns[0].kind, Entity::iceBlock);
  EXPECT_LT(spawns[0].time, 1.5 / 30.0);  // frame 0: the first update
  EXPECT_NEAR((spawns[0].entity->position - spawnPoint(boss, {0, 0, 2})).length(), 0.0f, 1e-3f);
  const auto rows = plossoRows();
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const Spawn& s = spawns[size_t(i) + 1];
    const Row& row = rows[size_t(i) + 5];
    ASSERT_EQ(s.kind, Entity::icicle);
    firedAt(s.time, 37);
    // Delay i × 0.25 s: the first flies at once, the others wait spinning.
    if (i == 0) {
      EXPECT_EQ(animationOf(s.entity), "run");
    } else {
      EXPECT_NEAR(lengthOf(s.entity, "stand"), 0.25 * i, 1e-6);
    }
    EXPECT_NEAR(s.entity->orientation.front.dot(facingOf(boss, row.direction)), 1.0f, 1e-3f);
  }
  // The waiting ones are still where they were spawned.
  const Spawn& last = spawns.back();
  EXPECT_NEAR((last.entity->position - spawnPoint(boss, rows.back().offset)).length(), 0.0f, 1e-3f);
  EXPECT_EQ(animationOf(last.entity), "stand");
}

TEST_F(BeamTimelinesTest, PembrikZSweepsItsHandBeamsBothWaysThenChargesAndFiresTheWaistBeam) {
  Animator* boss = puppet("pembrik_z");
  const struct {
    const char* animation;
    std::vector<size_t> rows;  // of PEMBRIK_Z_ROWS, in firing order
  } ATTACKS[] = {{"attack0_0", {4, 5, 6}}, {"attack0_1", {7, 8, 9}}};
  for (const auto& attack : ATTACKS) {
    SCOPED_TRACE(attack.animation);
    const auto spawns = run(boss, attack.animation);
    ASSERT_EQ(spawns.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
      const Row& row = PEMBRIK_Z_ROWS[attack.rows[k]];
      EXPECT_EQ(spawns[k].kind, Entity::handBeam);
      firedAt(spawns[k].time, row.frame);
      EXPECT_NEAR((spawns[k].entity->position - spawnPoint(boss, row.offset)).length(), 0.0f,
                  1e-3f);
      EXPECT_NEAR(spawns[k].entity->orientation.front.dot(facingOf(boss, row.direction)), 1.0f,
                  1e-3f);
    }
  }
  const auto spawns = run(boss, "attack1_0");
  std::vector<Entity> kinds;
  for (const Spawn& s : spawns) kinds.push_back(s.kind);
  EXPECT_EQ(kinds, (std::vector<Entity>{Entity::glow0, Entity::glow1, Entity::waistBeam}));
  ASSERT_EQ(spawns.size(), 3u);
  firedAt(spawns[0].time, 26);
  EXPECT_NEAR(spawns[1].time, qel::f2t(26) + qel::f2t(20), 3.0 / 60.0);
  EXPECT_EQ(spawns[1].entity->parent, spawns[0].entity);
  firedAt(spawns[2].time, 62);
}

TEST_F(BeamTimelinesTest, NolloChargesThenFiresTheBroadBeam) {
  Animator* boss = puppet("nollo");
  EXPECT_TRUE(run(boss, "attack0").empty());  // swings and lunges only
  const auto spawns = run(boss, "attack1");
  std::vector<Entity> kinds;
  for (const Spawn& s : spawns) kinds.push_back(s.kind);
  EXPECT_EQ(kinds, (std::vector<Entity>{Entity::glow0, Entity::glow1, Entity::broadBeam}));
  ASSERT_EQ(spawns.size(), 3u);
  firedAt(spawns[0].time, 18);
  firedAt(spawns[2].time, 54);
  EXPECT_EQ(spawns[2].entity->parent, boss);
}

TEST_F(BeamTimelinesTest, EachBossFightsADummyPlayerWithItsTimedAttacks) {
  fighters->online = true;  // as on the host: the AI acts
  const std::map<std::string, std::set<Entity>> ATTACKS = {
      {"plosso", {Entity::breath, Entity::iceBlock, Entity::icicle}},
      {"pembrik_z", {Entity::handBeam, Entity::glow0, Entity::glow1, Entity::waistBeam}},
      {"nollo", {Entity::glow0, Entity::glow1, Entity::broadBeam}}};
  for (const auto& [kind, expected] : ATTACKS) {
    SCOPED_TRACE(kind);
    Animator* boss = enterEnemy(enemy(kind), Vector3(0.0f, 4.0f, 0.0f));
    Animator* player = nullptr;
    // A dummy that stands its ground, in reach of the melee attack or at
    // the middle range of the special one.
    auto standIn = [&](float distance) {
      if (player != nullptr) {
        player->terminate();
        fighters->players->removeRemotePlayer(player);
      }
      player = dummyPlayer(boss->position + boss->orientation.front * distance);
      player->regist.knockbackRate = 0.0f;
    };
    std::set<Entity> seen;
    std::set<Animator*> known;
    bool hurt = false;
    auto all = [&] {
      return std::includes(seen.begin(), seen.end(), expected.begin(), expected.end());
    };
    // Up to a minute of fighting at 1/60 s, the dummy near for ten seconds,
    // then far for ten.
    for (int i = 0; i < 3600 && !(all() && hurt); ++i) {
      if (i % 600 == 0) standIn(i % 1200 == 0 ? 1.5f : 6.0f);
      ASSERT_NO_THROW(step());
      for (const auto& a : qel::animatorRegistry(*scene).animators)
        if (known.insert(a.get()).second && kindOf(a.get()) != Entity::other)
          seen.insert(kindOf(a.get()));
      hurt = hurt || player->life.value < player->life.max;
      player->life.fill();
    }
    EXPECT_TRUE(all());
    EXPECT_TRUE(hurt);
    boss->terminate();
    player->terminate();
    fighters->players->removeRemotePlayer(player);
    steps(2);
  }
}

}  // namespace
