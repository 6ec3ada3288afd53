// The timelines of belvasho, gembrol, giga_dammerl, hendrel and nalve: every
// row's animation, frame, offset and direction against the bosses' tables,
// giga_dammerl's breath along its head path (and a path with nothing to
// give), a hendrel slam line striking at its frame, and the coins, the
// black hole, the summoned figure, the butterflies and nalve's effect
// appearing while each boss fights a dummy player.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qel/core/random.h"
#include "qel/enemies/belvashoattacks.h"
#include "qel/enemies/bosstimelines_summons.h"
#include "qel/enemies/gembrolattacks.h"
#include "qel/enemies/gigadammerlattacks.h"
#include "tests/qel/enemies/boss_attack_fixture.h"
#include "wux/file/path.h"
#include "wux/video/armaturefile.h"
#include "wux/video/trajectory.h"

namespace {

using qel::Animator;
using qel::EventSource;
using qel::Vector3;

struct Row {
  std::string animation;
  double frame;
  Vector3 offset{0.0f, 0.0f, 0.0f};
  Vector3 direction{0.0f, 1.0f, 0.0f};
};

class SummonTimelinesTest : public qeltest::BossAttackTest {
 protected:
  std::vector<EventSource> timeline(const std::string& kind) {
    return EnemyTest::timeline(kind, armature(kind));
  }
  static std::shared_ptr<wux::video::Armature> armature(const std::string& kind) {
    return wux::video::ArmatureFile::opCall(
        wux::file::Path("$LIB/enemy/" + kind + "/armature.wuxa"));
  }
  static void expectRows(const std::vector<EventSource>& events, const std::vector<Row>& rows) {
    ASSERT_EQ(events.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE("row " + std::to_string(i) + " " + rows[i].animation + " " +
                   std::to_string(rows[i].frame));
      EXPECT_EQ(events[i].animation, rows[i].animation);
      EXPECT_EQ(events[i].frame, rows[i].frame);
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(events[i].offset[k], rows[i].offset[k], 1e-5);
        EXPECT_NEAR(events[i].direction[k], rows[i].direction[k], 1e-5);
      }
      EXPECT_TRUE(events[i].spawnerFactory);
    }
  }
  std::vector<EventSource> events;  // a timeline built by hand
};

TEST_F(SummonTimelinesTest, BelvashoThrowsSixteenCoinsFromAlternateSides) {
  std::vector<Row> rows = {{"attack0", 26}, {"attack0", 26}, {"attack0", 50}, {"attack0", 50},
                           {"attack1", 8},  {"attack1", 12}, {"attack1", 16}};
  const double coinFrames[16] = {36, 40, 44, 48, 52, 56, 60, 64, 68, 72, 76, 80, 84, 88, 92, 96};
  for (int k = 0; k < 16; ++k)
    rows.push_back({"attack1", coinFrames[k], {k % 2 == 0 ? -0.16f : 0.16f, -0.25f, -0.2f}});
  expectRows(timeline("belvasho"), rows);
}

TEST_F(SummonTimelinesTest, GembrolRingsItsPillarsAndKeepsAttack2InFrameOrder) {
  const Vector3 foot(0.0f, 0.0f, -2.8f);
  std::vector<Row> rows = {{"run", 1, {-0.5f, 0.5f, -2.8f}},
                           {"run", 21, {0.5f, 0.5f, -2.8f}},
                           {"attack0", 1},
                           {"attack0", 20},
                           {"attack0", 30}};
  for (int i = 0; i < 8; ++i) {
    const double a = i * M_PI / 4.0;
    rows.push_back(
        {"attack0", 30, {float(4.5 * std::cos(a)), float(4.5 * std::sin(a) + 1.83), -2.8f}});
  }
  const std::vector<Row> rest = {
      {"attack1", 1},        {"attack1", 41},       {"attack1", 44, {0.0f, 4.0f, -2.8f}},
      {"attack2", 16},       {"attack2", 16},       {"attack2", 17, foot},
      {"attack2", 32, foot}, {"attack2", 44},       {"attack2", 44},
      {"attack2", 45, foot}, {"attack2", 59, foot}, {"attack2", 84}};
  rows.insert(rows.end(), rest.begin(), rest.end());
  size_t spins = 0;
  for (int frame = 84; frame < 187; frame += 4, ++spins) rows.push_back({"attack2", double(frame)});
  EXPECT_EQ(spins, 26u);
  rows.insert(rows.end(), {{"attack3", 1}, {"attack3", 44}, {"attack4", 1}});
  const auto events = timeline("gembrol");
  EXPECT_EQ(events.size(), 54u);
  expectRows(events, rows);
  size_t attack2 = 0;
  for (const auto& e : events) attack2 += e.animation == "attack2";
  EXPECT_EQ(attack2, 35u);
}

TEST_F(SummonTimelinesTest, HendrelSummonsAndSlamsFourLines) {
  std::vector<Row> rows = {{"run", 2, {0.06f, 0.05f, -0.5f}},
                           {"run", 9, {-0.06f, 0.05f, -0.5f}},
                           {"attack0_start", 36},
                           {"attack0_start", 44},
                           {"attack1", 0},
                           {"attack1", 0}};
  const struct {
    double frame;
    float dx, dy;
  } lines[] = {{61, 0, 1}, {72, 1, 0}, {83, 0, -1}, {94, -1, 0}};
  for (const auto& l : lines) {
    rows.push_back({"attack1", l.frame});
    rows.push_back({"attack1", l.frame, {9.71f * l.dx, 9.71f * l.dy, 0.7f}});
  }
  expectRows(timeline("hendrel"), rows);
}

TEST_F(SummonTimelinesTest, NalveStrikesAndSlamsTheGround) {
  expectRows(timeline("nalve"), {{"run", 4, {0.0f, 0.0f, -0.5f}},
                                 {"run", 14, {0.0f, 0.0f, -0.5f}},
                                 {"attack0", 1},
                                 {"attack0", 14},
                                 {"attack0", 18},
                                 {"attack1", 1},
                                 {"attack1", 18},
                                 {"attack1", 22, {-0.16f, 0.4f, -0.5f}}});
}

// The giga_dammerl table, with the breath rows at the given head points
// (rows whose point is missing are left out).
std::vector<Row> gigaDammerlRows(const std::function<std::optional<Vector3>(int)>& head) {
  const Vector3 foot(0.0f, 0.0f, -2.8f);
  std::vector<Row> rows = {{"run", 1, {-0.5f, 0.5f, -2.8f}},
                           {"run", 21, {0.5f, 0.5f, -2.8f}},
                           {"attack2_start", 1},
                           {"attack2_run", 1, {-0.5f, 0.5f, -2.8f}},
                           {"attack2_run", 11, {0.5f, 0.5f, -2.8f}},
                           {"attack0", 11},
                           {"attack0", 23, {-0.35f, 2.39f, -2.8f}},
                           {"attack3", 3, {0.5f, -0.5f, -2.8f}},
                           {"attack3", 9, {-0.5f, -0.5f, -2.8f}},
                           {"attack3", 15, {0.5f, -0.5f, -2.8f}},
                           {"attack3", 21, {-0.5f, -0.5f, -2.8f}},
                           {"attack3", 24}};
  for (int j = 25; j <= 61; j += 2)
    if (auto p = head(j)) {
      Vector3 d(p->x, p->y, -0.0625f);
      d.normalize();
      rows.push_back({"attack3", double(j), *p, d});
    }
  rows.push_back({"attack4", 13});
  for (int frame = 49; frame <= 89; frame += 4)
    rows.push_back({"attack4", double(frame), {0.0f, 2.62f, 1.27f}});
  rows.insert(rows.end(), {{"attack5", 5}, {"attack5", 19}, {"attack5", 19}, {"attack6", 30}});
  for (int l = 0; l < 12; ++l) {
    const double b = 2.0 * M_PI * l / 12.0;
    rows.push_back({"attack6",
                    33,
                    {float(std::cos(b)), float(std::sin(b)), -2.3f},
                    {float(std::cos(b)), float(std::sin(b)), 0.0f}});
  }
  rows.insert(rows.end(), {{"attack6", 120}, {"attack6", 122}});
  return rows;
}

TEST_F(SummonTimelinesTest, GigaDammerlBreathesAlongItsHead) {
  auto body = armature("giga_dammerl");
  auto path = qel::dammerlHeadTrajectory(body);
  const auto events = timeline("giga_dammerl");
  EXPECT_EQ(events.size(), 61u);
  expectRows(events, gigaDammerlRows([&](int j) { return qel::dammerlHeadPoint(*path, j); }));
  // Frame 25 breathes from the first vertex of the ribbon, 61 from its last.
  for (const auto& e : events) {
    if (e.animation != "attack3") continue;
    if (e.frame == 25) {
      EXPECT_EQ(e.offset.z, path->vertices[1].position.z);
    }
    if (e.frame == 61) {
      EXPECT_EQ(e.offset.z, path->vertices.back().position.z);
    }
  }
}

// The particle rows start one entity each; from frame 47 on a breath too.
TEST_F(SummonTimelinesTest, GigaDammerlBreathJoinsTheParticlesFromFrame47) {
  Animator* boss = puppet("giga_dammerl");
  std::vector<qel::StrikeWindow> strikes;
  qel::Timeline t{events, strikes};
  qel::gigaDammerlTimeline(t, armature("giga_dammerl"));
  for (const auto& e : events) {
    if (e.animation != "attack3" || e.frame < 25) continue;
    SCOPED_TRACE(e.frame);
    const size_t before = inUse().size();
    Animator::Spawner spawner = e.spawnerFactory(boss);
    boss->execute(e.offset, e.direction, spawner);
    const size_t made = inUse().size() - before;
    if (e.frame < 47)
      EXPECT_EQ(made, 1u);
    else
      EXPECT_EQ(made, 2u);
  }
}

// A head path swept to nothing by a frame falls back to frame 69; a path
// with no vertex at all leaves its 19 rows out instead of reading past it.
TEST_F(SummonTimelinesTest, GigaDammerlBreathWithoutAHeadPath) {
  auto body = armature("giga_dammerl");
  struct Swept : wux::video::TrajectoryVertices {
    using TrajectoryVertices::TrajectoryVertices;
    std::span<const wux::video::Vertex<1>> get(float t) const override {
      if (t < float(qel::f2t(40))) return {};
      return TrajectoryVertices::get(t);
    }
  };
  auto list = body->animationList();
  Swept late({Vector3(0.0f, 0.72f, 1.2f), Vector3(0.0f, 0.74f, 1.2f), body->boneTree(), "atama"},
             {float(qel::f2t(25)), float(qel::f2t(61)), list->items().at(list->indexOf("attack3"))},
             32);
  std::vector<qel::StrikeWindow> strikes;
  qel::Timeline t{events, strikes};
  qel::gigaDammerlTimeline(t, body, late);
  const auto rows = gigaDammerlRows([&](int j) { return qel::dammerlHeadPoint(late, j); });
  expectRows(events, rows);
  EXPECT_EQ(rows[12].offset.z, late.vertices.back().position.z);  // frame 25: the frame-69 point

  events.clear();
  late.vertices.clear();
  qel::gigaDammerlTimeline(t, body, late);
  EXPECT_EQ(events.size(), 42u);
  expectRows(events, gigaDammerlRows([](int) { return std::nullopt; }));
}

// Hendrel's four slam lines: a body 5 units out on each line (forward, one
// side, back, the other side) is hit once, in the window of its line's
// frame, and by no other line.
TEST_F(SummonTimelinesTest, HendrelSlamLinesStrikeAtTheirFrames) {
  Animator* boss = puppet("hendrel");
  const Vector3 front = boss->orientation.front;
  const Vector3 right = boss->orientation.right;
  const struct {
    Vector3 direction;
    double frame;
  } lines[] = {{front, 61}, {right, 72}, {front * -1.0f, 83}, {right * -1.0f, 94}};
  std::vector<Target> targets;
  for (const auto& l : lines) targets.push_back(target(boss->position + l.direction * 5.0f));
  // The boss's clock when each was first hit (the hit-stop holds the clock,
  // so frames of the scene would not tell).
  std::vector<double> hitAt(4, -1.0);
  play(boss, "attack1");
  const int attack1 = boss->timer.indexOf("attack1");
  for (int f = 0; f < 600 && boss->timer.position.index == attack1; ++f) {
    step();
    for (size_t i = 0; i < targets.size(); ++i) {
      watch(targets[i]);
      if (targets[i].hits > 0 && hitAt[i] < 0.0) hitAt[i] = boss->timer.position.time;
    }
  }
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(targets[i].hits, 1);
    // The window runs from frame F to F + 2.
    EXPECT_GE(hitAt[i], qel::f2t(lines[i].frame) - 1e-6);
    EXPECT_LE(hitAt[i], qel::f2t(lines[i].frame + 2) + 1.0 / 60.0);
  }
}

// Each boss fights a dummy player with its AI until the entity its
// timeline throws shows up (bounded), then fights on without failing.
TEST_F(SummonTimelinesTest, SummonsAppearWhenTheBossesFight) {
  fighters->online = true;
  const struct {
    const char* kind;
    const char* what;
    const char* animations;  // the boss's animations that throw it
    Animator* (*make)(Animator* boss);
  } cases[] = {
      {"belvasho", "coin", "attack1", &qel::createBelvashoCoin},
      {"gembrol", "black hole", "attack4", &qel::createGembrolBH},
      {"giga_dammerl", "butterfly", "attack6",
       [](Animator* boss) { return qel::createDammerlBrenvolo(false, boss); }},
      {"hendrel", "summoned figure", "attack1", &qel::createDorventasama},
      {"nalve", "effect", "attack0 attack1",
       [](Animator* boss) { return qel::createNalveEffect(0, boss); }},
  };
  auto signature = [](const Animator* a) {
    std::string s = a->animationNames();
    for (double l : a->timer.lengths) s += " " + std::to_string(l);
    return s;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    qel::seed(20261213);
    Animator* player = dummyPlayer(Vector3(0.0f, 0.0f, 0.7f));
    Animator* boss = enterEnemy(enemy(c.kind), Vector3(4.0f, 0.0f, 0.0f));
    // A spare entity of the kind the timeline throws, never entered: its
    // animations tell the thrown ones from everything else.
    Animator* reference = c.make(boss);
    const std::string wanted = signature(reference);
    int seenAt = -1;
    std::string thrownIn;
    for (int f = 0; f < 60 * 90 && seenAt < 0; ++f) {
      ASSERT_NO_THROW(step());
      // The dummy keeps to the middle range, where the bosses use their
      // specials, and is never knocked away: it is moved with its body (its
      // controller writes the body's place back at each step, and a dummy
      // has nothing that stops a knock-back's slide).
      Vector3 away = player->position - boss->position;
      away.z = 0.0f;
      if (away.square() < 0.01f) away = Vector3(-1.0f, 0.0f, 0.0f);
      away.normalize();
      player->velocity = Vector3(0.0f, 0.0f, 0.0f);
      player->position = boss->position + away * 6.0f;
      player->position.z = 0.7f;
      player->motionSetter(player);
      player->life.fill();
      boss->life.fill();
      for (Animator* a : all())
        if (a != reference && a->useCount > 0 && signature(a) == wanted) {
          seenAt = f;
          thrownIn = animationOf(boss);
        }
    }
    EXPECT_GE(seenAt, 0) << "no " << c.what << " in 90 s";
    EXPECT_NE(std::string(c.animations).find(thrownIn), std::string::npos) << thrownIn;
    boss->terminate();
    player->terminate();
    fighters->players->removeRemotePlayer(player);
    steps(2);
  }
}

}  // namespace
