// The soak: every kind of the enemy table fights a dummy player for a minute
// and a half of simulated time at 1/60 s, its AI acting as on the online host
// and its attack entities, trails and timelines live. Over the last half
// minute no pool may grow (no animator is made after 60 s but the new items
// of drops), the task list may hold no more
// than the animators' and the resident memory must grow by less than 1 MiB;
// after the enemy has gone, all it started ends within ten seconds. One ctest
// case per kind.
//
// So that the first minute holds every kind of moment the rest can bring,
// the dummy walks wide for 15 s (the AI chases, turns and uses its ranged
// attack) and then stands at the origin, knocking the enemy back twice; and
// the dice roll in turn through every value (the scripted random source), so
// each chance row of a kind's attack starts comes up early instead of by luck.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "qel/core/collisiondispatcher.h"
#include "qel/core/random.h"
#include "qel/enemies/enemytable.h"
#include "tests/qel/enemies/enemy_fixture.h"

namespace {

using qel::Animator;
using qel::Vector3;

constexpr int FRAMES_PER_SECOND = 60;
constexpr int SOAK_FRAMES = 90 * FRAMES_PER_SECOND;
// A minute before the pools are taken as settled: the blades that land hold
// their enemy still for a moment at each hit, and the rhythm that brings a
// kind's busiest moment (pelmu's danger tapes outlive its throw, so two
// throws in a row show five) may come in the second half minute.
constexpr int SETTLED_FRAME = 60 * FRAMES_PER_SECOND;
constexpr int KNOCKING_FRAMES = 30 * FRAMES_PER_SECOND;
constexpr int WIDE_FRAMES = 15 * FRAMES_PER_SECOND;
constexpr int LEG_FRAMES = 3 * FRAMES_PER_SECOND;
constexpr float LEG = 3.0f;
constexpr int KNOCK_FRAMES = 10 * FRAMES_PER_SECOND;
constexpr long MAX_GROWTH = 1024 * 1024;
constexpr int DRAIN_FRAMES = 10 * FRAMES_PER_SECOND;

// Resident set of this process in bytes (0 where /proc is missing).
long residentBytes() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0;
  long total = 0, resident = 0;
  const int n = std::fscanf(f, "%ld %ld", &total, &resident);
  std::fclose(f);
  return n == 2 ? resident * sysconf(_SC_PAGESIZE) : 0;
}

std::vector<std::string> kindNames() {
  std::vector<std::string> names;
  for (const auto& [name, item] : qel::ENEMY_TABLE) names.push_back(name);
  return names;
}

// The dummy's legs: toward a spot LEG units either side of the origin,
// switching every LEG_FRAMES, then to the origin for good; whatever pushed
// it, it walks back, so the fight stays in the camera's view (trails strike
// only on screen). The state counts the frames.
int32_t pace(int32_t frame, Animator* a, Animator::Context*) {
  float spot = 0.0f;
  if (frame < WIDE_FRAMES) spot = (frame / LEG_FRAMES) % 2 == 0 ? LEG : -LEG;
  a->velocity.x = std::clamp((spot - a->position.x) * 2.0f, -2.0f, 2.0f);
  a->velocity.y = std::clamp(-a->position.y * 2.0f, -2.0f, 2.0f);
  return frame + 1;
}

uint32_t dice = 0;
uint32_t rollInTurn() { return dice++; }

class SoakTest : public qeltest::EnemyTest, public testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    dice = 0;
    qel::setRandomSource(&rollInTurn);
    // A drop is a new item, not a pooled one: counted, and gone after a second.
    qel::EnemyParts p = parts();
    p.dropIcon = [this](wux::system::Scene* s, const qel::DroppedItem&) -> Animator* {
      ++drops;
      return Animator::create(*s, nullptr, "stand", qeltest::table({{"stand", 1.0}}),
                              qel::terminator(std::string("stand")));
    };
    qel::useEnemyParts(p);
  }
  void TearDown() override {
    qel::setRandomSource({});
    EnemyTest::TearDown();
  }

  // A player body that never falls (its life is refilled) and walks.
  Animator* pacingPlayer() {
    Animator* a =
        Animator::create(*scene, nullptr, "stand", qeltest::table({{"stand", 1.0}}),
                         qel::characterController(0.4f, 1.4f), qel::pass(Animator::Updater(&pace)));
    qel::Animator::Starter s;
    s.position = Vector3(0.0f, 0.0f, 0.7f);
    s.group = qel::CollisionGroup::players;
    a->enter(&s);
    a->life = qel::Capacity{1000000000, 1000000000};
    fighters->players->addRemotePlayer(a);
    return a;
  }

  bool isIdle(Animator* e) {
    const std::string now = animationOf(e);
    return now == "stand" || now == qel::enemyKind(GetParam()).move;
  }
};

TEST_P(SoakTest, FightsADummyPlayerForAMinuteAndAHalf) {
  // As on the online host: the AI acts off screen too.
  fighters->online = true;
  Animator* player = pacingPlayer();
  Animator* e = nullptr;
  ASSERT_NO_THROW(e = enemy(GetParam()));
  ASSERT_NO_THROW(enterEnemy(e, Vector3(4.0f, 0.0f, 0.0f)));

  const auto& animators = qel::animatorRegistry(*scene).animators;
  size_t settledAnimators = 0;
  int settledDrops = 0;
  int nextKnock = KNOCK_FRAMES;
  uint32_t mostTasks = 0;
  long settledResident = 0;
  for (int i = 0; i < SOAK_FRAMES; ++i) {
    if (i == SETTLED_FRAME) {
      settledAnimators = animators.size();
      settledDrops = drops;
      settledResident = residentBytes();
    }
    ASSERT_NO_THROW(step()) << "at frame " << i;
    player->life.fill();
    // Twice in the first half minute the dummy knocks the enemy back (a hit's
    // reaction starts "knockback" at −1/30 s), between its attacks, so that
    // the knock-back's smoke and a boss's drop have their pools before any
    // of the kind's own blows (pelmu's blast hits pelmu) could knock it back.
    if (i >= nextKnock && i < KNOCKING_FRAMES && isIdle(e)) {
      e->timer.update(Animator::Timer::Position{e->animationIndex("knockback"), -1.0 / 30.0});
      nextKnock += KNOCK_FRAMES;
    }
    if (i >= SETTLED_FRAME) mostTasks = std::max(mostTasks, scene->tasks.length());
  }
  const long growth = residentBytes() - settledResident;

  // Still fighting: neither knocked out nor ended.
  EXPECT_GE(e->useCount, 1);
  EXPECT_GT(e->life.value, 0u);
  EXPECT_EQ(animators.size(), settledAnimators + size_t(drops - settledDrops))
      << "animators made after 60 s besides " << drops - settledDrops << " drops";
  // One task per running animator, the damage numbers and the world's step:
  // an animator whose task were added twice would soon pass this.
  EXPECT_LE(mostTasks, animators.size() + qel::DamageViewerPool::SIZE + 1u) << "tasks pile up";
  EXPECT_LT(growth, MAX_GROWTH) << "resident memory grew by " << growth << " bytes";

  // Once the enemy has gone, everything it started ends by itself.
  e->terminate();
  steps(DRAIN_FRAMES);
  for (const auto& a : animators) {
    if (a.get() != player) {
      EXPECT_EQ(a->useCount, 0) << "still running in \"" << animationOf(a.get()) << "\"";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, SoakTest, testing::ValuesIn(kindNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

}  // namespace
