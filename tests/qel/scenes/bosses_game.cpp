// Every boss of the location table, fought floor by floor (each floor its
// own ctest test) by two local players through the title's cooperative
// menus: both saves carry the strongest equipment, the first save's camp
// return point lies on the boss's floor, and the party, out of the
// bosses' reach, strikes each boss in turn until it is knocked out. Shown:
// each boss drops something, every boss flag is in both saves (in memory
// and in the files written at exit), the win music starts after the last
// one, and the party leaves through the camp menu to the camp, where the
// camp's music plays (the floor's save just written) and what
// the flag opens follows (the movie, the shortcut's board). The last boss
// is the ending's run: the ending movie on arriving at the camp, the first
// save's flags gain "ending" and lose "giga_dammerl", the camp shows the
// second-game board. One screenshot per floor is saved for review
// (boss_<floor>.png, the fight as the first boss falls); no other frame is
// drawn, as nothing else is read from the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ovn/ovn.h"
#include "qel/renderers/droplist.h"
#include "qel/scenes/actionscene.h"
#include "qel/scenes/itemdrops.h"
#include "tests/qel/scenes/game_run.h"

namespace {

using gamerun::GameRun;
using gamerun::Vector2;
using qel::Animator;

// The floor where the ending's fight is.
constexpr std::string_view LAST_FLOOR = "dammerl_stage";

std::vector<std::string> bossFloors() {
  std::vector<std::string> floors;
  for (const auto& loc : qel::locationSources())
    if (!loc.bosses.empty() && loc.name != LAST_FLOOR) floors.emplace_back(loc.name);
  return floors;
}

struct BossRun {
  std::vector<std::shared_ptr<qel::SaveData>> saves;  // as read back after the run
  std::vector<std::string> flagsWanted;
  size_t knockedOut = 0;
  size_t dropsAfterKo = 0;
  bool dropsOutOfReach = false;  // a drop lay outside the walls or off the ground
  bool winMusic = false;
  bool leftToCamp = false;
  bool campMusic = false;  // heard in the camp afterwards (where there is a sound device)
  std::vector<qel::Movie> moviesAfter;      // played after the floor
  std::vector<std::string> campBoards;      // texts of the camp's boards afterwards
  bool secondGameBoard = false;
  std::vector<std::string> firstSaveFlags;  // in memory, in the camp
  bool timedOut = false;
  std::string where;
};

// Whether a party at `from` can walk to drop d: it lies on the ground (not
// sunk, not up in the air) and no wall of the terrain stands between.
bool reachable(Animator* d, Vector2 from) {
  const gamerun::Vector3& p = d->position;
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !(p.z > -0.5f && p.z < 3.0f)) return false;
  auto& hit = d->world()->rayTest(gamerun::Vector3(p.x, p.y, 1.0f),
                                  gamerun::Vector3(from.x, from.y, 1.0f),
                                  qel::CollisionGroup::neutral);
  return !hit.hasHit();
}

// Two players fight every boss of `floor` and leave to the camp.
BossRun fightBosses(const std::string& floor) {
  BossRun out;
  const qel::Location& loc = *qel::findLocation(floor);
  for (const auto* b : loc.bosses)
    if (!b->flag.empty()) out.flagsWanted.emplace_back(b->flag);
  // "f3"'s bosses come only in the second game.
  std::vector<std::string> flags;
  if (floor == "f3") flags.emplace_back("2ndgame");

  GameRun run(2);
  run.frameLimit = 9000;
  run.wallLimit = std::chrono::seconds(270);
  // Only the frame saved for review is drawn (and read in the next).
  run.drawFrames = false;
  int shotAt = -1;
  run.write(gamerun::placedSave(0, flags, floor, gamerun::arrivalIn(floor)));
  run.write(gamerun::placedSave(1, flags));
  // みんなで遊ぶ, 2人で遊ぶ, 1P's save, 2P's save.
  using M = GameRun::Menu;
  run.titleMoves = {M::down, M::down, M::confirm, M::confirm, M::confirm, M::confirm};
  run.adjustParts = [&out](qel::ClientParts& parts) {
    auto board = parts.createBoard;
    parts.createBoard = [board, &out](qel::ScenePlayers* players, std::vector<std::string> texts) {
      for (const auto& t : texts) out.campBoards.push_back(t);
      return board(players, std::move(texts));
    };
    auto second = parts.create2ndGameBoard;
    parts.create2ndGameBoard = [second, &out](qel::ScenePlayers* players) {
      out.secondGameBoard = true;
      return second(players);
    };
  };

  std::set<Animator*> bosses, down;
  size_t point = 0;
  int approaching = -1;  // the step of the way to the next boss point
  int doneAt = -1;
  int menuAt = -1;
  int settledAt = 0;  // the last frame a knocked-out boss was still there  // every drop picked up: the menu's moves begin
  size_t moviesBefore = 0;
  bool onFloor = false;
  run.script = [&](GameRun& r) {
    Animator* lead = r.player();
    if (lead == nullptr) return;
    r.keepPartyAlive();
    if (r.location == qel::BASE_LOCATION && !onFloor) {
      if (r.frame == 30)
        GameRun::putAt(lead, qel::CAMP_RETRY_POSITION.x, qel::CAMP_RETRY_POSITION.y);
      return;
    }
    if (r.location == qel::BASE_LOCATION) {  // back from the floor
      if (r.frame == 1) {
        out.leftToCamp = true;
        out.moviesAfter.assign(r.movies.begin() + long(moviesBefore), r.movies.end());
        out.firstSaveFlags.clear();
        for (auto f : r.fighters->players->items[0].saveData->flags.toArray())
          out.firstSaveFlags.emplace_back(f);
      }
      if (r.frame == 10) {
        OVN_MusicStatus music{};
        OVN_getMusicStatus(&music);
        out.campMusic = music.playing != 0 || OVN_initialize() == 0;
      }
      if (r.frame == 30) r.quit();
      return;
    }
    if (r.location != floor) return;
    if (!onFloor) {
      onFloor = true;
      moviesBefore = r.movies.size();
    }
    if (r.frame >= 20 && r.frame < 23) r.approach(loc.bossPositions[0], r.frame - 20);
    if (r.frame < 23) return;
    if (r.total == shotAt) r.screenshot("boss_" + floor);
    for (const auto& e : r.fighters->enemies->activeEnemies)
      if (e.boss && e.animator != nullptr) bosses.insert(e.animator);
    for (Animator* b : bosses)
      if (b->life.value == 0 && down.insert(b).second) {
        ++out.knockedOut;
        if (out.knockedOut == 1) {
          r.drawThisFrame();
          shotAt = r.total + 1;
        }
      }
    if (qel::currentBGM == qel::Bgm::win) out.winMusic = true;
    if (doneAt < 0 && !bosses.empty() && down.size() == r.placed[floor].bosses) doneAt = r.frame;
    if (doneAt < 0) {
      // The nearest boss still standing, the ordinary enemies in the way.
      Animator* target = r.nearestEnemy(lead->position, [&](Animator* a) {
        return bosses.count(a) != 0;
      });
      if (target == nullptr) target = r.nearestEnemy(lead->position);
      // The next boss stands elsewhere.
      if (target == nullptr && approaching < 0 && r.frame % 120 == 0 &&
          point + 1 < loc.bossPositions.size()) {
        ++point;
        approaching = 0;
      }
      if (approaching >= 0) {
        r.approach(loc.bossPositions[point], approaching);
        if (++approaching == 3) approaching = -1;
        return;
      }
      for (uint32_t i = 0; r.player(i) != nullptr; ++i) r.strike(i, target);
      return;
    }
    // Knocked out: the players pick up what lies there, then leave
    // through the camp menu (its fourth entry).
    auto& dropped = qel::dropItemList(*r.scene()).dropped;
    out.dropsAfterKo = std::max(out.dropsAfterKo, dropped.size());
    if (menuAt < 0) {
      // The drops jump out as the knocked-out bosses leave.
      for (Animator* b : down)
        if (b->useCount != 0 && !b->terminated) settledAt = r.frame;
      if (r.frame - settledAt < 45) return;
      // Landed: each where the party can walk to it.
      if (r.frame - settledAt == 45)
        for (Animator* d : dropped)
          if (!reachable(d, gamerun::arrivalIn(floor))) {
            out.dropsOutOfReach = true;
            std::printf("a drop out of reach at %.2f, %.2f, %.2f\n", d->position.x, d->position.y,
                        d->position.z);
          }
      if (dropped.empty() || r.frame - doneAt > 900) {
        menuAt = r.frame;
        return;
      }
      for (uint32_t i = 0; r.player(i) != nullptr; ++i)
        r.steer(i, dropped.front()->position.x, dropped.front()->position.y);
      return;
    }
    const int t = r.frame - menuAt + 100;
    auto& pad = r.pads.pads[0];
    if (t >= 100 && t < 103) pad.held[qel::Input::menu] = true;
    for (int row = 0; row < 3; ++row)
      if (t >= 120 + 15 * row && t < 123 + 15 * row) pad.y = -1.0f;
    if (t >= 170 && t < 173) pad.held[qel::Input::attack] = true;
  };
  EXPECT_EQ(run.run(), 0);
  out.timedOut = run.timedOut;
  out.where = run.location + " frame " + std::to_string(run.frame);
  EXPECT_EQ(run.placed[floor].bosses, loc.bosses.size());
  for (uint32_t slot = 0; slot < 2; ++slot) out.saves.push_back(qel::SaveData::open(slot));
  return out;
}

bool has(const std::vector<std::string>& list, std::string_view s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

void expectFoughtAndWon(const BossRun& run, const qel::Location& loc) {
  EXPECT_FALSE(run.timedOut) << "stopped in " << run.where;
  EXPECT_EQ(run.knockedOut, loc.bosses.size());
  EXPECT_GT(run.dropsAfterKo, 0u) << "no drop after the knock-out";
  EXPECT_FALSE(run.dropsOutOfReach);
  EXPECT_TRUE(run.winMusic);
  EXPECT_TRUE(run.leftToCamp) << "the camp menu did not lead out";
  EXPECT_TRUE(run.campMusic) << "the camp's music does not play";
  for (size_t slot = 0; slot < run.saves.size(); ++slot) {
    ASSERT_NE(run.saves[slot], nullptr) << "save " << slot << " was not written";
    for (const auto& flag : run.flagsWanted) {
      if (flag == "giga_dammerl" && slot == 0) continue;  // turned into "ending"
      // A flag item (a boss's chest) is the first player's; a boss's other
      // flags reach every save.
      const bool item = qel::flagDisplayName(flag) != flag;
      EXPECT_EQ(run.saves[slot]->flags.contains(flag), !item || slot == 0)
          << flag << " in save " << slot;
    }
  }
}

class Bosses : public testing::TestWithParam<std::string> {};

TEST_P(Bosses, KnockedOutDropFlagInEverySaveWinMusicAndWhatFollowsInTheCamp) {
  const qel::Location& loc = *qel::findLocation(GetParam());
  const BossRun run = fightBosses(GetParam());
  expectFoughtAndWon(run, loc);
  // What a boss's flag opens in the camp.
  size_t shortcuts = 0;
  for (auto flag : qel::SHORTCUT_FLAGS)
    if (has(run.flagsWanted, flag)) ++shortcuts;
  for (size_t k = 0; k < shortcuts; ++k)
    EXPECT_TRUE(has(run.campBoards, std::string(qel::SHORTCUT_BOARDS[k].text)))
        << qel::SHORTCUT_BOARDS[k].text;
  const bool gembrol = has(run.flagsWanted, "gembrol");
  EXPECT_EQ(std::count(run.moviesAfter.begin(), run.moviesAfter.end(), qel::Movie::gembrolEnd),
            gembrol ? 1 : 0);
  if (gembrol) {
    EXPECT_FALSE(has(run.firstSaveFlags, "gembrol_ed")) << "the movie's flag stays";
  }
}

INSTANTIATE_TEST_SUITE_P(BossFloors, Bosses, testing::ValuesIn(bossFloors()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

TEST(Ending, TheLastBossWonTheEndingMovieTheSecondGameBoardAndEverySaveWritten) {
  const qel::Location& loc = *qel::findLocation(LAST_FLOOR);
  const BossRun run = fightBosses(std::string(LAST_FLOOR));
  expectFoughtAndWon(run, loc);
  ASSERT_EQ(run.moviesAfter.size(), 1u);
  EXPECT_EQ(run.moviesAfter[0], qel::Movie::ending);
  EXPECT_TRUE(has(run.firstSaveFlags, "ending"));
  EXPECT_FALSE(has(run.firstSaveFlags, "giga_dammerl"));
  EXPECT_TRUE(run.secondGameBoard);
  ASSERT_NE(run.saves[0], nullptr);
  EXPECT_TRUE(run.saves[0]->flags.contains("ending"));
  EXPECT_FALSE(run.saves[0]->flags.contains("giga_dammerl"));
  // The second player's save keeps the boss's flag: the movie changes the
  // first save's flags only.
  ASSERT_NE(run.saves[1], nullptr);
  EXPECT_TRUE(run.saves[1]->flags.contains("giga_dammerl"));
}

}  // namespace
