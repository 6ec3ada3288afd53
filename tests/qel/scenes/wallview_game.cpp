// The party seen by the follow camera against every wall of every place of
// the location table, each place its own ctest test. The whole client
// enters the place as the walking runs do (the camp's shortcut from a save
// whose return point lies at the place's arrival point), finds the walls
// around the arrival point as the terrain body holds them, and stands the
// party in the open and then against each of the four walls and in the two
// corners of the south wall: the lead is put a few units off the wall with
// its partner beside it and driven into the wall until it stands there.
// The frame is drawn and read back as it is, and for each figure without it
// and with it alone: of the pixels a figure covers alone, the figure must
// change nearly all in the whole frame (WHOLE for the lead, PARTNER for the
// partner), where a wall in front of it would leave them as they are. The frames at the south wall
// are saved for review (wallview_<place>_south.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/qel/scenes/game_run.h"
#include "tests/qel/scenes/place_names.h"
#include "wux/video/camera.h"

namespace {

using gamerun::GameRun;
using gamerun::Vector2;
using gamerun::Vector3;
using qel::Animator;

constexpr int FPS = 30;
// The share of its figure the lead must show (in the open it shows about
// nine tenths: pixels whose colour matches what lies behind it do not count;
// in a corner a hand reaching into the side wall is lost too).
constexpr double WHOLE = 0.75;
// The partner, beside the lead, may stand partly behind its weapon.
constexpr double PARTNER = 0.5;
// Two pixels show the same when no channel differs by more than this.
constexpr int SAME = 6;
// Half the side of the square around a figure's screen point that is counted.
constexpr int AROUND = 64;

// The frame drawn last, RGBA rows from the bottom up.
GameRun::Shot readBack() {
  auto& screen = wux::system::GameLoop::instance().screen();
  GameRun::Shot shot{uint32_t(screen.width()), uint32_t(screen.height()), {}};
  shot.pixels.resize(size_t{shot.width} * shot.height * 4);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, GLsizei(shot.width), GLsizei(shot.height), GL_RGBA, GL_UNSIGNED_BYTE,
               shot.pixels.data());
  return shot;
}

// Where a point of the world lies in the frame, in pixels from the lower left.
Vector2 onScreen(GameRun& r, Vector3 p) {
  wux::video::Camera& camera = *r.scene()->camera();
  const Vector2 s = camera.toScreenPosition(p);
  auto& screen = wux::system::GameLoop::instance().screen();
  const float w = float(screen.width()), h = float(screen.height());
  return Vector2((s.x / camera.aspect + 1.0f) * 0.5f * w, (s.y + 1.0f) * 0.5f * h);
}

// Stops drawing, until dropped, either one figure and what hangs on it
// (its weapon, its cursor), or everything else in the scene (the terrain,
// the other figures): the frame without the figure, or with it alone.
class Hidden {
 public:
  enum Mode { figure, allBut };
  Hidden(wux::system::Scene& scene, Animator* of, Mode mode) {
    for (auto& owned : qel::animatorRegistry(scene).animators) {
      Animator* a = owned.get();
      bool part = false;
      for (Animator* p = a; p != nullptr && !part; p = p->parent) part = p == of;
      if (part != (mode == figure)) continue;
      kept_.emplace_back(a, a->renderer);
      a->renderer = [](int32_t state, Animator*, Animator::Context*) { return state; };
    }
  }
  ~Hidden() {
    for (auto& [a, renderer] : kept_) a->renderer = renderer;
  }
  Hidden(const Hidden&) = delete;
  Hidden& operator=(const Hidden&) = delete;

 private:
  std::vector<std::pair<Animator*, Animator::Renderer>> kept_;
};

// How much of a figure the frame shows: of the pixels the figure covers
// drawn alone (those that differ from that frame's empty corner), the share
// where the whole frame differs from the frame without the figure (the
// figure is in front there, not a wall).
struct Share {
  int shown = 0, covered = 0;
  double value() const { return covered > 0 ? double(shown) / covered : 0.0; }
};

int most(const GameRun::Shot& a, size_t i, const uint8_t* b) {
  int d = 0;
  for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(int(a.pixels[i + k]) - int(b[k])));
  return d;
}

Share shareShown(const GameRun::Shot& all, const GameRun::Shot& without, const GameRun::Shot& alone,
                 Vector2 centre) {
  Share share;
  const int w = int(all.width), h = int(all.height);
  for (int y = std::max(0, int(centre.y) - AROUND); y < std::min(h, int(centre.y) + AROUND); ++y)
    for (int x = std::max(0, int(centre.x) - AROUND); x < std::min(w, int(centre.x) + AROUND);
         ++x) {
      const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
      if (most(alone, i, &alone.pixels[0]) <= SAME) continue;
      ++share.covered;
      share.shown += most(all, i, &without.pixels[i]) > SAME;
    }
  return share;
}

struct Pose {
  std::string name;
  Vector2 at;        // where the lead is put
  Vector2 toward;    // where it is driven
  bool wall = true;  // false: in the open, a few steps from the arrival point
};

struct Seen {
  Share lead, partner;
};

class WallView : public testing::TestWithParam<std::string> {};

TEST_P(WallView, ThePartyStandingAgainstEveryWallIsSeenWhole) {
  const std::string place = GetParam();
  const bool camp = place == qel::BASE_LOCATION;
  const Vector2 start = camp ? Vector2(0.0f, 0.0f) : gamerun::arrivalIn(place);

  GameRun run(1);
  run.write(gamerun::placedSave(0, {}, camp ? "" : place, start));
  run.titleMoves = {GameRun::Menu::down, GameRun::Menu::confirm, GameRun::Menu::confirm};
  run.frameLimit = 3000;
  run.drawFrames = false;
  run.wallLimit = std::chrono::seconds(250);

  std::vector<Pose> poses;
  std::vector<Seen> seen;
  std::vector<std::string> failures;
  size_t current = 0;
  int poseFrom = 0;
  bool entered = false;
  constexpr float IN = 4.0f;
  constexpr int SETTLE = 5, TURN = 4, PUSH = 3 * FPS / 2;
  GameRun::Shot shots[5];
  std::optional<Hidden> hidden;

  run.script = [&](GameRun& r) {
    Animator* lead = r.player();
    Animator* partner = r.player(1);
    if (lead == nullptr) return;
    r.keepPartyAlive();
    if (!entered) {
      if (!gamerun::throughShortcut(r, place, failures)) return;
      if (r.frame < 45) return;  // the scene opens from a point
      entered = true;
      // The walls around the arrival point.
      std::string missing;
      const std::optional<gamerun::Walls> walls = gamerun::wallsAround(lead, start, &missing);
      if (!walls) {
        failures.push_back("no wall " + missing + " of the arrival point");
        r.quit();
        return;
      }
      const float e = walls->east, n = walls->north, w = walls->west, s = walls->south;
      const Vector2 dirs[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
      const char* names[4] = {"east", "north", "west", "south"};
      // In the open: a few units from the arrival point, away from its
      // nearest stair (the one the party came by).
      const qel::Location& loc = *qel::findLocation(place);
      Vector2 open(start.x, start.y - 6.0f);
      float nearest = 1e9f;
      for (const auto& st : loc.stairs) {
        const float dx = start.x - st.x, dy = start.y - st.y, d = std::hypot(dx, dy);
        if (d < nearest && d > 0)
          nearest = d, open = Vector2(start.x + dx / d * 6, start.y + dy / d * 6);
      }
      for (int d = 0; d < 4; ++d)
        poses.push_back({std::string("open, facing ") + names[d],
                         open,
                         {open.x + dirs[d].x * 100, open.y + dirs[d].y * 100},
                         false});
      poses.push_back({"east wall", {e - IN, start.y}, {e + 10, start.y}});
      poses.push_back({"north wall", {start.x, n - IN}, {start.x, n + 10}});
      poses.push_back({"west wall", {w + IN, start.y}, {w - 10, start.y}});
      poses.push_back({"south wall", {start.x, s + IN}, {start.x, s - 10}});
      poses.push_back({"south-east corner", {e - IN, s + IN}, {e + 10, s - 10}});
      poses.push_back({"south-west corner", {w + IN, s + IN}, {w - 10, s - 10}});
      seen.resize(poses.size());
      poseFrom = r.frame;
      return;
    }
    if (current >= poses.size() || r.location != place) return;
    const Pose& pose = poses[current];
    const int t = r.frame - poseFrom;
    if (t == 0) GameRun::putAt(lead, pose.at.x, pose.at.y);
    // The partner kept beside where the lead stops, on the room's side, a
    // step nearer the camera (unless at the south wall): neither stands
    // before the other.
    const float side = pose.toward.x > pose.at.x ? -2.5f : 2.5f;
    const bool south = pose.toward.y < pose.at.y;
    if (partner != nullptr && t <= SETTLE + (pose.wall ? PUSH : TURN))
      GameRun::putAt(partner, lead->position.x + side, lead->position.y - (south ? 0.0f : 1.0f));
    const int drive = pose.wall ? PUSH : TURN;
    if (t >= SETTLE && t < SETTLE + drive) r.steer(0, pose.toward.x, pose.toward.y, 0.0f);
    // The frame as it is, then without the lead, with the lead alone,
    // without the partner and with the partner alone: each drawn in one
    // frame and read back in the next.
    const int shown = SETTLE + drive;
    if (t < shown) return;
    const int step = t - shown;
    if (step > 0) shots[step - 1] = readBack();
    if (step == 1 && pose.name == "south wall") r.screenshot("wallview_" + place + "_south");
    hidden.reset();
    if (step < 5) {
      Animator* of = step <= 2 ? lead : partner;
      if (step > 0 && of != nullptr)
        hidden.emplace(*r.scene(), of, step % 2 == 1 ? Hidden::figure : Hidden::allBut);
      r.drawThisFrame();
      return;
    }
    seen[current].lead = shareShown(shots[0], shots[1], shots[2], onScreen(r, lead->position));
    if (partner != nullptr)
      seen[current].partner =
          shareShown(shots[0], shots[3], shots[4], onScreen(r, partner->position));
    ++current;
    poseFrom = r.frame + 1;
    if (current == poses.size()) r.quit();
  };
  ASSERT_EQ(run.run(), 0);
  EXPECT_FALSE(run.timedOut) << "stopped in " << run.location << " at frame " << run.frame;
  for (const auto& f : failures) ADD_FAILURE() << f;
  ASSERT_TRUE(entered) << "the place was never entered";
  ASSERT_EQ(current, poses.size())
      << "the run ended at " << (current < poses.size() ? poses[current].name : "");
  for (size_t k = 0; k < poses.size(); ++k) {
    const Pose& pose = poses[k];
    const Share& lead = seen[k].lead;
    const Share& partner = seen[k].partner;
    std::printf("%s, %s: the lead shows %d of its %d pixels, the partner %d of %d\n", place.c_str(),
                pose.name.c_str(), lead.shown, lead.covered, partner.shown, partner.covered);
    EXPECT_GT(lead.covered, 400) << pose.name << ": the lead is no clear figure";
    EXPECT_GE(lead.value(), WHOLE) << place << ", " << pose.name << ": the lead is hidden";
    // In the open a boss's talk window may cover the partner.
    if (pose.wall) {
      EXPECT_GE(partner.value(), PARTNER)
          << place << ", " << pose.name << ": the partner is hidden";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(LocationTable, WallView, testing::ValuesIn(scenetest::placeNames()),
                         scenetest::placeTestName);

}  // namespace
