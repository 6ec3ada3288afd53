// Every place of the location table walked on foot, each its own ctest
// test: the whole client enters the place as the place runs do (the camp's
// shortcut from a save whose return point lies there), and from the
// arrival point the lead goes by pad input only, steered along the ways the
// ground shows (the planner that paints them, over the stairs' circles), to
// every boss position and then to every stair of the place. Each stair is
// taken within a time limit and leads where the table says; the party walks
// back through the stair there that leads home and goes on from where it
// arrives. The party carries the strongest gear and cannot be hurt. Then,
// for the walls, the lead is put a few units inside each corner of the walls
// the terrain body holds around the place and driven into it at full speed
// for two seconds: it stays inside, on the ground (tests/tools drives rows of
// characters into every wall all along). A stair with no way back (one way)
// is taken last, after the walls. A frame of the walk is saved for review
// (walk_<place>.png in the build folder); no other frame is drawn, as
// nothing else is read from the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "qel/state/ways.h"
#include "tests/qel/scenes/game_run.h"
#include "tests/qel/scenes/place_names.h"

namespace {

using gamerun::GameRun;
using gamerun::Vector2;
using gamerun::Vector3;
using qel::Animator;
namespace ways = qel::ways;

// The flags the place's stairs need, so that every stair exists.
std::vector<std::string> stairFlags(const qel::Location& loc) {
  std::set<std::string> flags;
  for (const auto& s : loc.stairs)
    if (!s.flag.empty()) flags.emplace(s.flag);
  if (loc.name == "f3") flags.emplace("2ndgame");  // its boss comes only then
  return {flags.begin(), flags.end()};
}

// The stair of `from` that leads to `to`, nearest to `near`; −1 for none.
int stairBack(const qel::Location& from, std::string_view to, Vector2 near) {
  int best = -1;
  float bestD = 1e18f;
  for (size_t k = 0; k < from.stairs.size(); ++k) {
    const auto& s = from.stairs[k];
    const float d = std::hypot(s.x - near.x, s.y - near.y);
    if (s.destination == to && d < bestD) bestD = d, best = int(k);
  }
  return best;
}

// The lead's worst case on foot: slower than its run, round the stairs.
constexpr float WALK_SPEED = 3.0f;
// How near a boss position counts as reached (a boss's body may stand there).
constexpr float BOSS_REACH = 4.0f;
constexpr int FPS = 30;

int legLimit(Vector2 a, Vector2 b) {
  return int(FPS * (std::hypot(a.x - b.x, a.y - b.y) / WALK_SPEED + 10.0f));
}

// Steers player 0's pad one frame along the way from where it stands to
// `goal`, around every stair circle of `loc` but the one of index `target`.
// Returns the distance left.
float walkToward(GameRun& r, const qel::Location& loc, Vector2 goal, int target) {
  Animator* lead = r.player();
  std::vector<ways::Circle> avoid;
  for (size_t k = 0; k < loc.stairs.size(); ++k)
    if (int(k) != target)
      avoid.push_back({{loc.stairs[k].x, loc.stairs[k].y}, ways::groundRadius(loc.stairs[k].radius)});
  const ways::Point from{lead->position.x, lead->position.y};
  std::vector<ways::Point> corners = ways::plan(from, {goal.x, goal.y}, avoid, 1e6);
  const ways::Point next = corners.size() >= 2 ? corners[1] : ways::Point{goal.x, goal.y};
  r.steer(0, float(next.x), float(next.y), 0.05f);
  // A talk window holds the pad: read it on.
  if (lead->input != nullptr && lead->input->state != qel::Input::State::game)
    r.pads.pads[0].held[qel::Input::attack] = r.frame % 2 == 0;
  return std::hypot(goal.x - lead->position.x, goal.y - lead->position.y);
}

// Whether nothing of the terrain lies between a and b at knee height.
bool openBetween(Animator* a, Vector2 b) {
  auto& hit = a->world()->rayTest(Vector3(a->position.x, a->position.y, 1.0f),
                                  Vector3(b.x, b.y, 1.0f), qel::CollisionGroup::neutral);
  return !hit.hasHit();
}

struct Leg {
  enum Kind { boss, stair, walls } kind;
  Vector2 to;
  size_t index = 0;  // the boss position's or the stair's
};

struct Seen {
  std::vector<std::string> failures;
  std::vector<std::string> reached;  // in order: "boss <i>", "stair <i>", "walls"
  int framesOnFoot = 0;
};

class Walks : public testing::TestWithParam<std::string> {};

TEST_P(Walks, ThePartyReachesEveryStairAndBossOnFootAndTheWallsHold) {
  const std::string place = GetParam();
  const qel::Location& loc = *qel::findLocation(place);
  const bool camp = place == qel::BASE_LOCATION;
  const Vector2 start = camp ? Vector2(0.0f, 0.0f) : gamerun::arrivalIn(place);

  // The legs: the boss positions, the stairs with a way back, the walls,
  // the stairs without one.
  std::vector<Leg> legs;
  for (size_t i = 0; i < loc.bossPositions.size(); ++i)
    if (loc.dungeon && !loc.bosses.empty()) legs.push_back({Leg::boss, loc.bossPositions[i], i});
  std::vector<Leg> oneWay;
  for (size_t k = 0; k < loc.stairs.size(); ++k) {
    const auto& s = loc.stairs[k];
    const qel::Location& there = *qel::findLocation(s.destination);
    Leg leg{Leg::stair, {s.x, s.y}, k};
    if (stairBack(there, place, {s.arrivalX, s.arrivalY}) >= 0)
      legs.push_back(leg);
    else
      oneWay.push_back(leg);
  }
  legs.push_back({Leg::walls, start, 0});
  legs.insert(legs.end(), oneWay.begin(), oneWay.end());

  GameRun run(1);
  run.write(gamerun::placedSave(0, stairFlags(loc), camp ? "" : place, start));
  run.titleMoves = {GameRun::Menu::down, GameRun::Menu::confirm, GameRun::Menu::confirm};
  int budget = 3000;
  {
    Vector2 at = start;
    for (const Leg& leg : legs) {
      budget += 2 * legLimit(at, leg.to) + 600;
      at = leg.to;
    }
  }
  run.frameLimit = budget;
  // Only the frame saved for review is drawn (and read in the next): the
  // first on foot in the place once the scene has shown SHOT frames (it
  // opens from a point).
  constexpr int SHOT = 45;
  int drawnAt = -10;
  bool shotTaken = false;
  run.drawFrames = false;
  run.wallLimit = std::chrono::seconds(280);

  Seen seen;
  size_t current = 0;
  int legFrom = -1;          // the frame of the run the leg began
  bool away = false;         // the party went by a stair and is coming back
  std::string awayIn;        // where the stair led
  bool entered = false;
  // The walls: the inner faces found from the start, then one push each.
  std::vector<std::pair<Vector2, Vector2>> pushes;  // put at, drive toward
  size_t push = 0;
  int pushFrom = 0;

  auto fail = [&](const std::string& what) {
    seen.failures.push_back(what);
    run.quit();
  };
  auto legName = [&](const Leg& leg) {
    return leg.kind == Leg::boss    ? "boss position " + std::to_string(leg.index)
           : leg.kind == Leg::stair ? "stair " + std::to_string(leg.index) + " to " +
                                          std::string(loc.stairs[leg.index].destination)
                                    : std::string("walls");
  };
  auto nextLeg = [&](GameRun& r) {
    seen.reached.push_back(legName(legs[current]));
    ++current;
    legFrom = r.total;
    if (current == legs.size()) r.quit();
  };

  run.script = [&](GameRun& r) {
    Animator* lead = r.player();
    if (lead == nullptr) return;
    r.keepPartyAlive();
    if (!entered) {
      if (!gamerun::throughShortcut(r, place, seen.failures)) return;
      entered = true;
      legFrom = r.total;
    }
    if (current >= legs.size()) return;
    const Leg& leg = legs[current];
    if (r.frame < 3) return;  // the scene settles
    if (r.location != place) {
      // Gone by the leg's stair: check where it led, then walk back.
      const auto& s = loc.stairs[leg.index];
      if (!away) {
        away = true;
        awayIn = r.location;
        const qel::ActionSceneResult& in = r.entered.back();
        if (r.location != s.destination || std::abs(in.position.x - s.arrivalX) > 1e-3f ||
            std::abs(in.position.y - s.arrivalY) > 1e-3f) {
          fail(legName(leg) + " led to " + r.location + " at " + std::to_string(in.position.x) +
               ", " + std::to_string(in.position.y));
          return;
        }
        if (oneWay.end() != std::find_if(oneWay.begin(), oneWay.end(), [&](const Leg& l) {
              return l.index == leg.index;
            })) {
          away = false;
          nextLeg(r);
          return;
        }
      }
      const qel::Location& there = *qel::findLocation(r.location);
      const int back = stairBack(there, place, {s.arrivalX, s.arrivalY});
      walkToward(r, there, {there.stairs[size_t(back)].x, there.stairs[size_t(back)].y}, back);
      ++seen.framesOnFoot;
      if (r.frame > legLimit({s.arrivalX, s.arrivalY},
                             {there.stairs[size_t(back)].x, there.stairs[size_t(back)].y}))
        fail("no way back from " + r.location + " to " + place);
      return;
    }
    if (away) {  // back in the place, by the stair just taken
      away = false;
      nextLeg(r);
      return;
    }
    const int spent = r.total - legFrom;
    if (leg.kind == Leg::walls) {
      if (pushes.empty()) {
        // The walls around the start.
        std::string missing;
        const Vector2 here(lead->position.x, lead->position.y);
        const std::optional<gamerun::Walls> walls = gamerun::wallsAround(lead, here, &missing);
        if (!walls) {
          fail("no wall " + missing + " of " + std::to_string(here.x) + ", " +
               std::to_string(here.y));
          return;
        }
        constexpr float IN = 4.0f;
        const float e = walls->east, n = walls->north, w = walls->west, s = walls->south;
        // Each corner, pushed into from IN units inside both of its walls
        // (rows along every wall are driven in the data set's wall test).
        pushes = {{{e - IN, n - IN}, {e + 10, n + 10}},
                  {{w + IN, n - IN}, {w - 10, n + 10}},
                  {{w + IN, s + IN}, {w - 10, s - 10}},
                  {{e - IN, s + IN}, {e + 10, s - 10}}};
        push = 0;
        pushFrom = r.frame;
      }
      constexpr int PUSH = 2 * FPS, SETTLE = 10;
      const int t = r.frame - pushFrom;
      const auto& [at, toward] = pushes[push];
      if (t == 0) GameRun::putAt(lead, at.x, at.y);
      if (t >= SETTLE && t < SETTLE + PUSH) r.steer(0, toward.x, toward.y, 0.0f);
      if (t == SETTLE + PUSH) {
        const bool inside = openBetween(lead, at) && lead->position.z > 0.3f &&
                            lead->position.z < 1.5f;
        if (!inside)
          seen.failures.push_back("pushed from " + std::to_string(at.x) + ", " +
                                  std::to_string(at.y) + " toward " + std::to_string(toward.x) +
                                  ", " + std::to_string(toward.y) + " the lead ended at " +
                                  std::to_string(lead->position.x) + ", " +
                                  std::to_string(lead->position.y) + ", " +
                                  std::to_string(lead->position.z));
        ++push;
        pushFrom = r.frame + 1;
        if (push == pushes.size()) {
          GameRun::putAt(lead, start.x, start.y);
          nextLeg(r);
        }
      }
      return;
    }
    // On foot toward the leg's goal; a frame of the walk is saved for review.
    ++seen.framesOnFoot;
    if (r.frame >= SHOT && !shotTaken) {
      if (r.total == drawnAt + 1) {
        r.screenshot("walk_" + place);
        shotTaken = true;
      } else {
        r.drawThisFrame();
        drawnAt = r.total;
      }
    }
    const float left = walkToward(r, loc, leg.to, leg.kind == Leg::stair ? int(leg.index) : -1);
    if (leg.kind == Leg::boss && left < BOSS_REACH) {
      nextLeg(r);
      return;
    }
    Vector2 from = start;
    if (current > 0) from = legs[current - 1].to;
    if (spent > legLimit(from, leg.to))
      fail(legName(leg) + " not reached on foot in " + std::to_string(spent / FPS) +
           " s; the lead stands at " + std::to_string(lead->position.x) + ", " +
           std::to_string(lead->position.y));
  };
  ASSERT_EQ(run.run(), 0);
  std::printf("%s: %d frames on foot\n", place.c_str(), seen.framesOnFoot);
  EXPECT_FALSE(run.timedOut) << "stopped in " << run.location << " at frame " << run.frame;
  EXPECT_TRUE(entered) << "the place was never entered";
  for (const auto& f : seen.failures) ADD_FAILURE() << f;
  std::vector<std::string> wanted;
  for (const Leg& leg : legs) wanted.push_back(legName(leg));
  EXPECT_EQ(seen.reached, wanted);
}

INSTANTIATE_TEST_SUITE_P(LocationTable, Walks, testing::ValuesIn(scenetest::placeNames()),
                         scenetest::placeTestName);

}  // namespace
