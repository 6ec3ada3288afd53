// Two, three and four players on one machine, each run its own ctest test:
// one save per player, one scripted pad per player, player 1 goes through
// the title's cooperative menus (the number of players offered grows with
// the saves and pads), every player picks a save, and the party goes from
// the camp down the stair to floor 1. There the one camera frames the
// centre of the players, every player strikes an enemy, the floor is saved
// for review (coop_<n>_f1.png), and at the end every player's save is
// written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "qel/state/locations.h"
#include "tests/qel/scenes/game_run.h"
#include "wux/video/camera.h"

namespace {

using gamerun::GameRun;
using gamerun::Vector3;
using qel::Animator;

class Coop : public testing::TestWithParam<uint32_t> {};

TEST_P(Coop, PlayersChooseTheirSavesMeetOnFloorOneUnderOneCameraAndAllFight) {
  const uint32_t players = GetParam();
  GameRun run(players);
  for (uint32_t slot = 0; slot < players; ++slot) run.write(gamerun::placedSave(slot, {}));
  // みんなで遊ぶ, the n-player row, then each player's save: the first of
  // the saves not taken yet.
  using M = GameRun::Menu;
  run.titleMoves = {M::down, M::down, M::confirm};
  for (uint32_t k = 2; k < players; ++k) run.titleMoves.push_back(M::down);
  run.titleMoves.push_back(M::confirm);
  for (uint32_t k = 0; k < players; ++k) run.titleMoves.push_back(M::confirm);


  size_t partySize = 0;
  std::vector<Vector3> centres;  // the players' centre before each frame
  float worstFraming = 0.0f;     // camera against centre − 10 × its direction
  float worstCentre = 0.0f;      // the centre against the players' mean
  int framed = 0;
  std::map<Animator*, uint32_t> lives;
  std::vector<bool> struck(players, false);
  std::string shot;
  std::vector<Animator*> chosen(players, nullptr);
  const qel::Location& f1 = *qel::findLocation("f1");
  gamerun::Vector2 fightAt{0.0f, 0.0f};
  int moves = 0;  // steps of the approach to fightAt taken
  int quiet = 0;  // frames without an enemy awake
  // The nearest enemy point not fought at yet whose way keeps off the stairs.
  std::vector<gamerun::Vector2> used;
  auto nearestPoint = [&](Vector3 from) {
    gamerun::Vector2 best = f1.enemyPoints.front();
    float bestD = 1e18f;
    for (const auto& p : f1.enemyPoints) {
      const float d = (p.x - from.x) * (p.x - from.x) + (p.y - from.y) * (p.y - from.y);
      const bool fresh = std::none_of(used.begin(), used.end(), [&](gamerun::Vector2 u) {
        return std::abs(u.x - p.x) < 1.0f && std::abs(u.y - p.y) < 1.0f;
      });
      if (d < bestD && fresh && GameRun::approachIsClear(f1, p)) bestD = d, best = p;
    }
    used.push_back(best);
    return best;
  };
  run.script = [&](GameRun& r) {
    Animator* lead = r.player();
    if (lead == nullptr) return;
    r.keepPartyAlive();
    if (!r.onFloorOne()) return;
    partySize = r.fighters->players->items.size();
    // Spread out, standing still: the camera frames the mean of them all.
    if (r.frame == 10)
      for (uint32_t i = 0; i < players; ++i)
        GameRun::putAt(r.player(i), lead->position.x + 3.0f * float(i),
                       lead->position.y + (i % 2 == 0 ? 0.0f : 2.0f));
    if (r.frame >= 25 && r.frame < 45) {
      const Vector3 centre = r.fighters->players->center;
      Vector3 mean(0.0f, 0.0f, 0.0f);
      for (uint32_t i = 0; i < players; ++i) mean = mean + r.player(i)->position;
      mean = mean * (1.0f / float(players));
      worstCentre = std::max(worstCentre, (centre - mean).length());
      if (!centres.empty()) {
        const wux::video::Camera* camera = r.scene()->camera();
        const Vector3 front = camera->orientationValue.front;
        const Vector3 expected = centres.back() - front * 10.0f;
        worstFraming = std::max(worstFraming, (camera->position - expected).length());
        ++framed;
      }
      centres.push_back(centre);
      return;
    }
    // Then to the floor's enemy point nearest to them, where every player
    // fights the enemy nearest to it.
    if (r.frame == 45) fightAt = nearestPoint(lead->position);
    for (const auto& e : r.fighters->enemies->activeEnemies) {
      Animator* enemy = e.animator;
      if (enemy == nullptr || enemy->useCount == 0) continue;
      auto [seen, fresh] = lives.try_emplace(enemy, enemy->life.value);
      // The enemy lost life to a strike of player i.
      if (!fresh && enemy->life.value < seen->second)
        for (uint32_t i = 0; i < players; ++i)
          if (GameRun::strikeOf(enemy->collision.other, r.player(i))) struck[i] = true;
      seen->second = enemy->life.value;
    }
    // A player that has struck stands back and leaves the enemies to the
    // others; with none left awake the party moves on to the next point.
    if (r.nearestEnemy(lead->position) == nullptr) {
      if (++quiet > 60) {
        quiet = 0;
        moves = 0;
        fightAt = nearestPoint(lead->position);
      }
    }
    if (moves < 3) {
      r.approach(fightAt, moves++);
      return;
    }
    for (uint32_t i = 0; i < players; ++i) {
      if (r.player(i) == nullptr || struck[i]) continue;
      // Each player its own enemy where it can: the nearest one nobody
      // before it has chosen.
      Animator* target = r.nearestEnemy(r.player(i)->position, [&](Animator* a) {
        for (uint32_t j = 0; j < i; ++j)
          if (chosen[j] == a) return false;
        return true;
      });
      if (target == nullptr) target = r.nearestEnemy(r.player(i)->position);
      chosen[i] = target;
      r.strike(i, target);
    }
    if (r.frame == 180) shot = r.screenshot("coop_" + std::to_string(players) + "_f1");
    const bool all = std::all_of(struck.begin(), struck.end(), [](bool b) { return b; });
    if ((all && r.frame > 180) || r.frame > 1800) r.quit();
  };
  ASSERT_EQ(run.run(), 0);
  EXPECT_FALSE(run.timedOut) << "stopped in " << run.location << " at frame " << run.frame;
  ASSERT_GE(run.visited.size(), 3u);
  EXPECT_EQ(run.visited[1], qel::BASE_LOCATION);
  EXPECT_EQ(run.visited[2], "f1");
  EXPECT_EQ(partySize, players) << "each save brings its main character only";
  EXPECT_GT(framed, 10);
  EXPECT_LT(worstCentre, 0.05f);
  EXPECT_LT(worstFraming, 0.01f);
  for (uint32_t i = 0; i < players; ++i) EXPECT_TRUE(struck[i]) << "player " << i + 1;
  EXPECT_FALSE(shot.empty());
  for (uint32_t slot = 0; slot < players; ++slot) {
    auto save = qel::SaveData::open(slot);
    ASSERT_NE(save, nullptr);
    EXPECT_GT(save->playtime, 60) << "save " << slot << " was not written at the end";
  }
}

INSTANTIATE_TEST_SUITE_P(LocalPlayers, Coop, testing::Values(2u, 3u, 4u),
                         [](const testing::TestParamInfo<uint32_t>& info) {
                           return std::to_string(info.param) + "players";
                         });

}  // namespace
