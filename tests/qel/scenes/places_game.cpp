// Every place of the location table, each run its own ctest test: the whole
// client loads a save whose camp return point lies in the place (the camp
// itself for "base"), the party takes the camp's shortcut there, the scene
// builds with its enemies placed, the party (strongest equipment, out of
// the enemies' reach) fights them for six seconds, and every stair of the
// place is stepped on: a stair whose flag is held sends the party where the
// table says, one whose flag is not held does nothing, and the last stair is
// taken for real into the next place. Each place runs without the flags
// that change what it builds and, where there are such flags, with all of
// them. One screenshot per run, taken where the party arrives (the marks of
// the stair it came by and the ways on the ground in view), is saved for
// review (place_<name>_<flags>.png in the build folder) and the contact
// sheet of all runs, in the table's order, six to a row, is laid out anew
// as each run ends (places_contact_sheet.png); no other frame is drawn, as
// nothing else is read from the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/qel/scenes/contact_sheet.h"
#include "tests/qel/scenes/game_run.h"

namespace {

using gamerun::GameRun;
using gamerun::Vector2;
using qel::Animator;

// The flags that change what a place builds: its terrain pieces', its
// stairs', its bosses' (texture and flag drop while not owned), and for a
// floor the second game's (every rank 16, the bosses of "f3").
std::vector<std::string> changingFlags(const qel::Location& loc) {
  std::set<std::string> flags;
  for (const auto& t : loc.terrain)
    if (!t.flag.empty()) flags.emplace(t.flag);
  for (const auto& s : loc.stairs)
    if (!s.flag.empty()) flags.emplace(s.flag);
  for (const auto* b : loc.bosses)
    if (!b->flag.empty()) flags.emplace(b->flag);
  if (loc.dungeon) flags.emplace("2ndgame");
  return {flags.begin(), flags.end()};
}

struct PlaceRun {
  std::string place;
  bool flagged;
};

// Names the run in test listings.
void PrintTo(const PlaceRun& run, std::ostream* out) {
  *out << run.place << (run.flagged ? " with its flags" : " without flags");
}

std::vector<PlaceRun> placeRuns() {
  std::vector<PlaceRun> runs;
  for (const auto& loc : qel::locationSources()) {
    runs.push_back({std::string(loc.name), false});
    if (!changingFlags(*qel::findLocation(loc.name)).empty())
      runs.push_back({std::string(loc.name), true});
  }
  return runs;
}

std::string runName(const testing::TestParamInfo<PlaceRun>& info) {
  return info.param.place + (info.param.flagged ? "_flags" : "_plain");
}

bool held(const std::vector<std::string>& flags, std::string_view flag) {
  return flag.empty() || std::find(flags.begin(), flags.end(), flag) != flags.end();
}

// What the run saw of one stair.
struct StairSeen {
  std::string destination;
  bool expected = false;  // its flag is held: it must lead on
  bool triggered = false;
  std::string location;
  Vector2 arrival{0.0f, 0.0f};
};

class Places : public testing::TestWithParam<PlaceRun> {};

TEST_P(Places, BuildsPlacesItsEnemiesFightsAndEveryStairLeadsWhereTheTableSays) {
  const PlaceRun& param = GetParam();
  const qel::Location& loc = *qel::findLocation(param.place);
  const std::vector<std::string> flags =
      param.flagged ? changingFlags(loc) : std::vector<std::string>{};
  const bool camp = param.place == qel::BASE_LOCATION;
  const Vector2 start = camp ? Vector2(0.0f, 0.0f) : gamerun::arrivalIn(param.place);

  GameRun run(1);
  // Only the frame saved for review is drawn (and read in the next).
  run.drawFrames = false;
  run.write(gamerun::placedSave(0, flags, camp ? "" : param.place, start));
  run.titleMoves = {GameRun::Menu::down, GameRun::Menu::confirm, GameRun::Menu::confirm};

  // The stairs, in table order; the last one whose flag is held is taken.
  std::vector<StairSeen> stairs;
  int taken = -1;
  for (size_t k = 0; k < loc.stairs.size(); ++k) {
    stairs.push_back({std::string(loc.stairs[k].destination), held(flags, loc.stairs[k].flag)});
    if (stairs.back().expected) taken = int(k);
  }
  // The stair taken comes last.
  std::vector<size_t> order;
  for (size_t k = 0; k < stairs.size(); ++k)
    if (int(k) != taken) order.push_back(k);
  if (taken >= 0) order.push_back(size_t(taken));
  // Where the fight is: the enemy point nearest to the arrival, or the
  // first boss point of a floor without ordinary enemies.
  std::optional<Vector2> fightAt;
  auto nearest = [&](const std::vector<Vector2>& points) {
    float best = 1e18f;
    for (const Vector2& p : points) {
      if (!GameRun::approachIsClear(loc, p)) continue;
      const float d = (p.x - start.x) * (p.x - start.x) + (p.y - start.y) * (p.y - start.y);
      if (d < best) best = d, fightAt = p;
    }
  };
  if (loc.dungeon) nearest(loc.enemyPoints.empty() ? loc.bossPositions : loc.enemyPoints);

  constexpr int FIGHT_FROM = 30, FIGHT_TO = 210, SHOT = 28, STAIRS_FROM = 220, STAIR_STEP = 8;
  bool arrived = false, left = false;
  size_t mostActive = 0;
  bool enemyHurt = false;
  std::string shot;
  std::optional<qel::ActionSceneResult> arrivedAt, next;
  run.script = [&](GameRun& r) {
    Animator* lead = r.player();
    if (lead == nullptr) return;
    r.keepPartyAlive();
    if (r.location != param.place || left) {
      if (!arrived && r.location == qel::BASE_LOCATION && r.frame == 30)
        GameRun::putAt(lead, qel::CAMP_RETRY_POSITION.x, qel::CAMP_RETRY_POSITION.y);
      if (arrived && r.frame == 5) {
        next = r.entered.back();
        r.quit();
      }
      if (r.frame > 300) r.quit();  // the shortcut led nowhere
      return;
    }
    if (!arrived) {
      arrived = true;
      arrivedAt = r.entered.back();
    }
    if (fightAt && r.frame >= FIGHT_FROM && r.frame < FIGHT_FROM + 3)
      r.approach(*fightAt, r.frame - FIGHT_FROM);
    if (r.frame >= FIGHT_FROM && r.frame < FIGHT_TO && r.fighters->enemies) {
      size_t active = 0;
      for (const auto& e : r.fighters->enemies->activeEnemies) {
        if (e.animator == nullptr || e.animator->useCount == 0) continue;
        ++active;
        if (e.animator->life.value < e.animator->life.max) enemyHurt = true;
      }
      mostActive = std::max(mostActive, active);
      r.strike(0, r.nearestEnemy(lead->position));
    }
    if (r.frame == SHOT - 1) r.drawThisFrame();
    if (r.frame == SHOT) shot = r.screenshot("place_" + runName({param, 0}));
    const int k = (r.frame - STAIRS_FROM) / STAIR_STEP, phase = (r.frame - STAIRS_FROM) % STAIR_STEP;
    if (r.frame < STAIRS_FROM || k >= int(stairs.size())) {
      if (r.frame == STAIRS_FROM + STAIR_STEP * int(stairs.size()) + 10 && taken < 0) r.quit();
      return;
    }
    const size_t index = order[size_t(k)];
    const auto& s = loc.stairs[index];
    if (phase == 0) GameRun::putAt(lead, s.x, s.y);
    if (phase == 3) {
      qel::ActionSceneResult* result = r.result();
      stairs[index].triggered = !result->location.empty();
      stairs[index].location = result->location;
      stairs[index].arrival = result->position;
      if (int(index) == taken) {
        left = true;  // the scene closes and the next place is entered
        return;
      }
      // Not taken: the place stays, as if the party had stepped back.
      result->location.clear();
      r.scene()->fadingOut = false;
      r.scene()->fade = 0.0f;
      GameRun::putAt(lead, start.x, start.y);
    }
  };
  ASSERT_EQ(run.run(), 0);
  EXPECT_FALSE(run.timedOut) << "stopped in " << run.location << " at frame " << run.frame;

  ASSERT_TRUE(arrived) << "the place was never entered";
  EXPECT_EQ(arrivedAt->location, param.place);
  if (!camp) {
    EXPECT_NEAR(arrivedAt->position.x, start.x, 1e-3f);
    EXPECT_NEAR(arrivedAt->position.y, start.y, 1e-3f);
  }
  if (loc.dungeon) {
    const bool bosses = param.place != "f3" || held(flags, "2ndgame");
    EXPECT_EQ(run.placed[param.place].ordinary, loc.enemyPoints.size());
    EXPECT_EQ(run.placed[param.place].bosses, bosses ? loc.bosses.size() : 0u);
    EXPECT_GT(mostActive, 0u) << "no enemy came to fight";
    EXPECT_TRUE(enemyHurt) << "no enemy was struck";
  }
  ASSERT_FALSE(shot.empty());
  std::vector<std::string> all;
  for (const auto& p : placeRuns()) all.push_back("place_" + runName({p, 0}));
  gamerun::ContactSheet sheet{QEL_TEST_BINARY_DIR, std::string(QEL_TEST_BINARY_DIR) + "/places_contact_sheet.png"};
  sheet.add("place_" + runName({param, 0}),
            gamerun::ContactSheet::thumbnail(run.lastShot.width, run.lastShot.height,
                                             run.lastShot.pixels),
            all);
  for (size_t k = 0; k < stairs.size(); ++k) {
    const auto& s = loc.stairs[k];
    SCOPED_TRACE("stair " + std::to_string(k) + " to " + stairs[k].destination);
    EXPECT_EQ(stairs[k].triggered, stairs[k].expected);
    if (!stairs[k].expected || !stairs[k].triggered) continue;
    EXPECT_EQ(stairs[k].location, s.destination);
    EXPECT_NEAR(stairs[k].arrival.x, s.arrivalX, 1e-3f);
    EXPECT_NEAR(stairs[k].arrival.y, s.arrivalY, 1e-3f);
  }
  if (taken >= 0) {
    const auto& s = loc.stairs[size_t(taken)];
    ASSERT_TRUE(next) << "the stair to " << s.destination << " led nowhere";
    EXPECT_EQ(next->location, s.destination);
    EXPECT_EQ(run.visited.back(), s.destination);
  }
}

INSTANTIATE_TEST_SUITE_P(LocationTable, Places, testing::ValuesIn(placeRuns()), runName);

}  // namespace
