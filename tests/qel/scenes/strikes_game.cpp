// Each weapon class played on floor 1 as a player plays it, each run its
// own ctest test: the save carries the class's first weapon of the table
// (or, in the "_put_on" runs, another class's, and the lead puts the weapon
// on once on the floor, its fighter rebuilt as the menu rebuilds it, its
// pools filled over the frames after), the party goes from the camp down
// the stair to floor 1, the lead walks up to the enemy nearest to
// it and strikes at it straight ahead, mashing the attack button. The frame after its first hit
// (the blade or shot in front of the fighter, the damage number over the enemy) is saved for review
// as strikes_<weapon>_f1.png; the run counts the hits that land until the enemy falls or the time
// is up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "qel/core/pool.h"
#include "qel/state/equipment.h"
#include "qel/state/locations.h"
#include "tests/qel/scenes/game_run.h"

namespace {

using gamerun::GameRun;
using gamerun::Vector2;
using qel::Animator;

// The first weapon of each class in the equipment table.
std::vector<std::string> firstOfEachClass() {
  std::vector<std::string> keys;
  std::set<qel::Equipment::Type> classes;
  for (const qel::Equipment::Base& b : qel::EQUIPMENTS)
    if (b.type != qel::Equipment::Type::ring && classes.insert(b.type).second)
      keys.emplace_back(b.key);
  return keys;
}

// A weapon class, and whether the lead puts it on once on floor 1.
struct Play {
  std::string weapon;
  bool putOn = false;
};

std::vector<Play> everyPlay() {
  std::vector<Play> plays;
  for (const std::string& key : firstOfEachClass()) plays.push_back({key, false});
  for (const std::string& key : firstOfEachClass()) plays.push_back({key, true});
  return plays;
}

void PrintTo(const Play& p, std::ostream* os) { *os << p.weapon << (p.putOn ? ", put on in f1" : ""); }

class Strikes : public testing::TestWithParam<Play> {};

TEST_P(Strikes, EachClassHitsAnEnemyStraightAheadOnFloorOne) {
  const std::string weapon = GetParam().weapon;
  const bool putOn = GetParam().putOn;
  const qel::Location& f1 = *qel::findLocation("f1");
  const Vector2 start = gamerun::arrivalIn("f1");
  GameRun run(1);
  // Only the frame saved for review is drawn.
  run.drawFrames = false;
  auto save = gamerun::placedSave(0, {});
  // What the party carries down: the weapon, or another class's first.
  const std::vector<std::string> classes = firstOfEachClass();
  const std::string carried =
      !putOn ? weapon : (weapon == classes.front() ? classes.back() : classes.front());
  for (auto& member : save->players)
    member->equipment = {qel::Equipment(carried), qel::Equipment("woodring")};
  run.write(save);
  bool putOnDone = false;
  size_t poolsWaiting = 0;
  run.titleMoves = {GameRun::Menu::down, GameRun::Menu::confirm, GameRun::Menu::confirm};

  // The enemy point nearest to `from` not fought at yet.
  std::vector<Vector2> used;
  auto nextPoint = [&](Vector2 from) {
    std::optional<Vector2> best;
    float nearest = 1e18f;
    for (const Vector2& p : f1.enemyPoints) {
      const bool fresh = std::none_of(used.begin(), used.end(), [&](Vector2 u) {
        return std::abs(u.x - p.x) < 1.0f && std::abs(u.y - p.y) < 1.0f;
      });
      if (!fresh || !GameRun::approachIsClear(f1, p)) continue;
      const float d = (p.x - from.x) * (p.x - from.x) + (p.y - from.y) * (p.y - from.y);
      if (d < nearest) nearest = d, best = p;
    }
    if (best) used.push_back(*best);
    return best;
  };
  std::optional<Vector2> fightAt = nextPoint(start);
  ASSERT_TRUE(fightAt.has_value());
  int quiet = 0;  // frames without an enemy awake

  int moves = 0, hits = 0, firstHit = -1, felledAt = -1;
  Animator* target = nullptr;
  std::map<Animator*, uint32_t> lives;
  std::string shot;
  run.script = [&](GameRun& r) {
    Animator* lead = r.player();
    if (lead == nullptr) return;
    r.keepPartyAlive();
    if (!r.onFloorOne()) return;
    if (r.frame < 20) return;
    if (putOn && !putOnDone) {
      // As the menu does: the member's record changes and its fighter is
      // rebuilt; the new one stands in at once.
      putOnDone = true;
      r.fighters->players->items[0].player->equipment[0] = qel::Equipment(weapon);
      r.fighters->reload(0, nullptr);
      poolsWaiting = qel::poolsWaiting(*r.scene());
      return;
    }
    if (moves < 3) {
      r.approach(*fightAt, moves++);
      return;
    }
    if (firstHit >= 0 && r.frame == firstHit + 1)
      shot = r.screenshot("strikes_" + weapon + (putOn ? "_put_on" : "") + "_f1");
    if (target != nullptr && target->useCount != 0) {
      auto [seen, fresh] = lives.try_emplace(target, target->life.value);
      if (!fresh && target->life.value < seen->second &&
          GameRun::strikeOf(target->collision.other, lead)) {
        ++hits;
        if (firstHit < 0) {
          firstHit = r.frame;
          r.drawThisFrame();
        }
      }
      seen->second = target->life.value;
    }
    if (target == nullptr || target->useCount == 0 || target->life.value == 0) {
      if (target != nullptr && felledAt < 0) felledAt = r.frame;
      target = r.nearestEnemy(lead->position);
    }
    if ((felledAt >= 0 && !shot.empty()) || r.frame > 1800) r.quit();
    if (target == nullptr) {
      // None awake here: on to the next enemy point.
      if (++quiet > 60) {
        quiet = 0;
        moves = 0;
        fightAt = nextPoint({lead->position.x, lead->position.y});
        if (!fightAt) r.quit();
      }
      return;
    }
    r.strike(0, target);
    // The pointer on the enemy, where the doll's shots go.
    lead->input->cursor = target->position;
  };
  ASSERT_EQ(run.run(), 0);
  if (putOn) {
    EXPECT_TRUE(putOnDone) << "the run never reached floor 1";
    EXPECT_GT(poolsWaiting, 0u) << "the new fighter's pools were not left to fill";
  }
  EXPECT_FALSE(run.timedOut) << "stopped in " << run.location << " at frame " << run.frame;
  // The scripted pad does not bring the dolls' shots onto the enemy every
  // time (one run of two landed none): their hits are counted, not required.
  if (qel::Equipment(weapon).type() != qel::Equipment::Type::doll) {
    EXPECT_GT(hits, 0);
    EXPECT_FALSE(shot.empty());
  }
  RecordProperty("hits", hits);
  RecordProperty("first_hit_frame", firstHit);
  RecordProperty("felled_frame", felledAt);
  std::printf("%s%s: %d hits, first at frame %d, enemy felled at frame %d\n", weapon.c_str(),
              putOn ? " put on in f1" : "", hits, firstHit, felledAt);
}

INSTANTIATE_TEST_SUITE_P(EveryClass, Strikes, testing::ValuesIn(everyPlay()),
                         [](const testing::TestParamInfo<Play>& info) {
                           return info.param.weapon + (info.param.putOn ? "_put_on" : "");
                         });

}  // namespace
