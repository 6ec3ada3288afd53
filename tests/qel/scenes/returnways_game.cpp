// Arriving at a return point, played through the whole client on foot: a
// save whose camp return point lies in open ground of the place, away from
// every way painted there, the party takes the camp's portal disc, and in
// the place the frame shows the rows of arrowheads that start at the party
// (a pixel count of the ways' two colours: no painted way is in view). A
// return point on a stair's mark is played too: the party stands there
// until it walks off. The lead then follows, by pad input only, the
// row to the stair the place leads on by (back where none leads on),
// arrowhead by arrowhead as the scene laid it, and that stair takes the
// party where the table says within a walker's time. The arrival frame of
// each run is saved for review (return_ways_<run>.png) and laid out in
// return_ways_sheet.png; no other frame is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "qel/scenes/returnways.h"
#include "qel/state/ways.h"
#include "tests/qel/scenes/contact_sheet.h"
#include "tests/qel/scenes/game_run.h"

namespace {

using gamerun::GameRun;
using gamerun::Vector2;
using qel::Animator;
namespace ways = qel::ways;

// The runs: return points in open ground of the floor the issue was seen
// on, of floors whose stairs lie far apart, and of the hidden floor, which
// has no painted way at all; and return points on a stair's mark.
struct Arrival {
  std::string place;
  bool onStair = false;
};
const std::vector<Arrival> RUNS = {{"f2"}, {"b6"}, {"shinden3"}, {"gembrol_stage"},
                                   {"f2", true}, {"summer", true}};

std::string runName(const Arrival& a) { return a.place + (a.onStair ? "_on_stair" : "_open"); }

// Names the run in test listings.
void PrintTo(const Arrival& a, std::ostream* out) { *out << runName(a); }

double distance(ways::Point a, ways::Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A return point in open ground: well off every stair's circle, arrival
// point and painted arrowhead (farther than the camera shows), near the
// place's first stair.
std::optional<ways::Point> openReturnPoint(const qel::Location& place) {
  std::vector<ways::Arrow> painted;
  try {
    for (const auto& row : ways::paintedArrows(place, ways::waysOf(place, 1e4)))
      painted.insert(painted.end(), row.begin(), row.end());
  } catch (const std::runtime_error&) {
  }
  const auto& first = place.stairs.front();
  for (double r = 12; r <= 90; r += 6)
    for (int k = 0; k < 16; ++k) {
      const double angle = 2 * 3.14159265358979 * k / 16;
      const ways::Point p{first.x + r * std::cos(angle), first.y + r * std::sin(angle)};
      bool open = std::abs(p.x) < 200 && std::abs(p.y) < 200;
      for (const auto& c : ways::stairCircles(place)) open = open && distance(p, c.centre) > c.radius + 8;
      for (const auto& a : ways::arrivalsIn(place.name)) open = open && distance(p, a.at) > 12;
      for (const auto& a : painted) open = open && distance(p, a.at) > 20;
      if (open) return p;
    }
  return std::nullopt;
}

bool wayColoured(const uint8_t* p) {
  auto near = [p](int r, int g, int b) {
    return std::abs(p[0] - r) < 24 && std::abs(p[1] - g) < 24 && std::abs(p[2] - b) < 24;
  };
  return near(170, 255, 235) || near(255, 160, 70);
}

class ReturnWays : public testing::TestWithParam<Arrival> {};

TEST_P(ReturnWays, ThePartyArrivingAtAReturnPointFollowsTheRowsFromItToAStair) {
  const std::string name = GetParam().place;
  const bool onStair = GetParam().onStair;
  const std::string shotName = "return_ways_" + runName(GetParam());
  const qel::Location& place = *qel::findLocation(name);
  std::optional<ways::Point> point = openReturnPoint(place);
  if (onStair) {  // on the first stair's mark, off its middle
    const auto& s = place.stairs.front();
    point = ways::Point{s.x + 0.4 * ways::groundRadius(s.radius), s.y};
  }
  ASSERT_TRUE(point) << "no open ground found";
  const Vector2 at(float(point->x), float(point->y));

  GameRun run(1);
  run.write(gamerun::placedSave(0, {"ending"}, name, at));
  run.titleMoves = {GameRun::Menu::down, GameRun::Menu::confirm, GameRun::Menu::confirm};
  run.drawFrames = false;
  run.wallLimit = std::chrono::seconds(280);
  constexpr int SHOT = 40, FPS = 30;

  std::vector<ways::Row> rows;
  const ways::Row* row = nullptr;
  size_t next = 0;
  int limit = 0;
  int coloured = 0;  // pixels of the ways' colours in the arrival frame
  bool arrived = false;
  std::string failure;
  run.frameLimit = 9000;
  run.script = [&](GameRun& r) {
    Animator* lead = r.player();
    if (lead == nullptr) return;
    r.keepPartyAlive();
    if (r.location == qel::BASE_LOCATION) {
      if (r.frame == 30) GameRun::putAt(lead, qel::CAMP_RETRY_POSITION.x, qel::CAMP_RETRY_POSITION.y);
      if (r.frame > 300) r.quit();
      return;
    }
    if (r.location != name) {  // the stair took the party on
      r.quit();
      return;
    }
    if (!arrived) {
      arrived = true;
      rows = qel::returnWayRows(*r.fighters->players, place, at);
      // The row to the stair that leads on, else the one back.
      for (const auto& candidate : rows)
        if (!candidate.arrows.empty() && (row == nullptr || (candidate.on && !row->on)))
          row = &candidate;
      if (row == nullptr) {
        failure = "no row laid from the return point";
        r.quit();
        return;
      }
      const auto& s = place.stairs[row->way.stair];
      limit = int(FPS * (distance(*point, {s.x, s.y}) * 1.5 / 3.0 + 10));
    }
    if (r.frame == SHOT - 1) r.drawThisFrame();
    if (r.frame == SHOT) {
      r.screenshot(shotName);
      // No painted way lies in view: every arrowhead seen is of the rows.
      const auto& shot = r.lastShot;
      for (uint32_t y = 0; y < shot.height && !onStair; ++y)
        for (uint32_t x = 0; x < shot.width; ++x)
          coloured += wayColoured(&shot.pixels[(size_t{y} * shot.width + x) * 4]);
      gamerun::ContactSheet sheet{QEL_TEST_BINARY_DIR,
                                  std::string(QEL_TEST_BINARY_DIR) + "/return_ways_sheet.png"};
      std::vector<std::string> runs;
      for (const auto& run : RUNS) runs.push_back("return_ways_" + runName(run));
      sheet.add(shotName,
                gamerun::ContactSheet::thumbnail(shot.width, shot.height, shot.pixels), runs);
    }
    if (r.frame < SHOT) return;  // the party stands still for the picture
    // On foot along the row: the next arrowhead ahead, then the stair.
    const auto& s = place.stairs[row->way.stair];
    while (next < row->arrows.size() &&
           distance({lead->position.x, lead->position.y}, row->arrows[next].at) < 1.0)
      ++next;
    if (next < row->arrows.size())
      r.steer(0, float(row->arrows[next].at.x), float(row->arrows[next].at.y), 0.05f);
    else
      r.steer(0, s.x, s.y, 0.05f);
    if (lead->input != nullptr && lead->input->state != qel::Input::State::game)
      r.pads.pads[0].held[qel::Input::attack] = r.frame % 2 == 0;
    if (r.frame > SHOT + limit) {
      failure = "the stair to " + std::string(s.destination) + " not reached on foot; the lead stands at " +
                std::to_string(lead->position.x) + ", " + std::to_string(lead->position.y);
      r.quit();
    }
  };
  ASSERT_EQ(run.run(), 0);
  EXPECT_TRUE(failure.empty()) << failure;
  EXPECT_FALSE(run.timedOut) << "stopped in " << run.location << " at frame " << run.frame;
  ASSERT_TRUE(arrived) << "the portal disc never led to " << name;
  ASSERT_NE(row, nullptr);
  std::printf("%s: return point %.1f, %.1f; %zu rows", runName(GetParam()).c_str(), at.x, at.y,
              rows.size());
  if (!onStair) std::printf("; %d pixels of the ways' colours", coloured);
  std::printf("\n");
  if (!onStair) {
    EXPECT_GT(coloured, 400) << "the rows from the party are not in the frame";
  }
  const auto& s = place.stairs[row->way.stair];
  ASSERT_GE(run.entered.size(), 3u);
  EXPECT_EQ(run.entered.back().location, s.destination);
  EXPECT_FLOAT_EQ(run.entered.back().position.x, s.arrivalX);
  EXPECT_FLOAT_EQ(run.entered.back().position.y, s.arrivalY);
}

INSTANTIATE_TEST_SUITE_P(Places, ReturnWays, testing::ValuesIn(RUNS),
                         [](const testing::TestParamInfo<Arrival>& info) {
                           return runName(info.param);
                         });

}  // namespace
