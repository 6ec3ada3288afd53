// Every way a game can be asked to end saves it as ESC does: the whole
// client plays a new game into the camp on an X server of its own, and there
// the window's close box is clicked (the window manager's WM_DELETE_WINDOW,
// sent as one sends it) or the process gets SIGTERM, SIGHUP or SIGINT; the
// game then ends within a few frames, without an error, and its slot is
// written with the time played. A save that fails as the game ends (a full
// disk, the save folder made read-only during the game) is shown in the
// game's message window in the frames drawn before the window closes (a
// pixel check; saved for review as end_save_failed_<case>.png in the build
// folder), and the line on the error output stays.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qel/core/notices.h"
#include "tests/qel/scenes/game_run.h"
#include "tests/support/full_disk.h"
#include "tests/support/xtest.h"

namespace {

using gamerun::GameRun;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The window's close box as the window manager reports it, on the window
// GLFW made for the game.
void clickCloseBox() {
  void* glfw = ::dlopen("libglfw.so.3", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(glfw, nullptr) << "GLFW is not loaded";
  auto current = reinterpret_cast<void* (*)()>(::dlsym(glfw, "glfwGetCurrentContext"));
  auto x11Window = reinterpret_cast<unsigned long (*)(void*)>(::dlsym(glfw, "glfwGetX11Window"));
  ASSERT_TRUE(current != nullptr && x11Window != nullptr);
  const unsigned long window = x11Window(current());
  ::dlclose(glfw);
  ASSERT_NE(window, 0ul);
  qeltest::XTest x;
  ASSERT_TRUE(x.ready()) << x.error();
  x.closeBox(window);
}

// The "playtime" of the slot's file; -1 without one.
long playtime(const fs::path& file) {
  const std::string text = qeltest::TempLayout::slurp(file);
  const size_t at = text.find("playtime");
  if (at == std::string::npos) return -1;
  return std::strtol(text.c_str() + at + 8, nullptr, 10);
}

// The rows of the window's top third that a message window crosses: a run of
// at least 120 white pixels (its body around the text; the camp's ground,
// arrows and figures have none).
int messageWindowRows(const GameRun::Shot& shot) {
  int rows = 0;
  for (uint32_t y = shot.height - shot.height / 3; y < shot.height; ++y) {
    uint32_t run = 0, longest = 0;
    for (uint32_t x = 0; x < shot.width; ++x) {
      const uint8_t* p = &shot.pixels[(size_t(y) * shot.width + x) * 4];
      run = p[0] > 235 && p[1] > 235 && p[2] > 235 && p[3] > 0 ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    if (longest >= 120) ++rows;
  }
  return rows;
}

// How long the party stays in the camp before the request: the slot then
// holds at least a few seconds of play.
constexpr std::chrono::seconds PLAYED{3};
// The frames a game may take to end after the request (ESC ends it in one).
constexpr int ENDS_WITHIN = 30;

// A new game played into the camp; `request` asks it to end there once it
// has been played PLAYED. What happened is in the run and these fields.
struct Ending {
  GameRun run{1};
  int requestedAt = -1;  // the run's frame of the request
  bool ignored = false;  // the game played on ENDS_WITHIN frames after it
  std::chrono::duration<double> wall{};

  // `before` runs in the camp just before the request.
  explicit Ending(std::function<void()> request, std::function<void(GameRun&)> before = {}) {
    run.titleMoves = {GameRun::Menu::confirm};
    run.drawFrames = false;
    run.frameLimit = 1 << 30;  // bounded by the wall time
    run.wallLimit = std::chrono::seconds(120);
    run.script = [this, request, before](GameRun& r) {
      r.keepPartyAlive();
      if (requestedAt < 0) {
        if (r.frame < 30) return;
        if (!camp) camp = Clock::now();
        if (Clock::now() - *camp < PLAYED) return;
        if (before) before(r);
        requestedAt = r.total;
        request();
        return;
      }
      if (r.total - requestedAt > ENDS_WITHIN) {
        ignored = true;
        r.quit();
      }
    };
  }
  int play() {
    const Clock::time_point start = Clock::now();
    testing::internal::CaptureStderr();
    const int status = run.run();
    errors = testing::internal::GetCapturedStderr();
    wall = Clock::now() - start;
    return status;
  }
  std::optional<Clock::time_point> camp;  // its 30th frame
  std::string errors;
};

TEST(Endings, EveryWayOfAskingTheGameToEndSavesItsSlotWithTheTimePlayed) {
  const auto signal = [](int number) { return [number] { ::kill(::getpid(), number); }; };
  struct Case {
    const char* name;
    std::function<void()> request;
  } cases[] = {
      {"the window's close box", [] { clickCloseBox(); }},
      {"SIGTERM (a log-out, a shutdown, kill)", signal(SIGTERM)},
      {"SIGHUP (its terminal closed)", signal(SIGHUP)},
      {"SIGINT (Ctrl+C in its terminal)", signal(SIGINT)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ending ending(c.request);
    const int status = ending.play();
    EXPECT_EQ(status, 0) << ending.errors;
    EXPECT_EQ(ending.errors.find("Error"), std::string::npos) << ending.errors;
    ASSERT_GE(ending.requestedAt, 0) << "the camp was never reached";
    EXPECT_FALSE(ending.ignored) << "the game played on after the request";
    EXPECT_FALSE(ending.run.timedOut);
    const long played = playtime(ending.run.savePath(0));
    EXPECT_GE(played, long(PLAYED.count())) << "the slot holds no played time";
    EXPECT_LE(double(played), ending.wall.count() + 1.0);
  }
  // Once the run is over the system's requests are the process's own again.
  struct sigaction now {};
  for (int number : {SIGTERM, SIGHUP, SIGINT}) {
    ::sigaction(number, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << number;
  }
}

TEST(Endings, ASaveThatFailsAsTheGameEndsIsShownInTheMessageWindowBeforeTheWindowCloses) {
  // The save folder: filled up (a tmpfs of its own, as root), or made
  // read-only. Made in the camp, just before ESC; undone once the run is over.
  struct Broken {
    std::optional<qeltest::FullDisk> full;
    std::optional<qeltest::BrokenWrites> readOnly;
  };
  struct Case {
    const char* name;
    std::function<void(Broken&, const fs::path& folder)> breakWrites;
    const char* reason;
  } cases[] = {
      {"full_disk", [](Broken& b, const fs::path& folder) { b.full.emplace(folder); },
       "No space left on device"},
      {"read_only_folder",
       [](Broken& b, const fs::path& folder) {
         b.readOnly.emplace(qeltest::WriteFailure::ReadOnlyFolder, folder);
       },
       "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Broken broken;
    Ending ending([] { wux::system::GameLoop::instance().onKeyEvent(wux::video::glfw::KEY_ESC,
                                                                    wux::video::glfw::PRESS); },
                  [&](GameRun& r) { c.breakWrites(broken, r.savePath(0).parent_path()); });
    // A frame some frames into the scene after the camp, read back there;
    // its PNG is written once files can be written again.
    constexpr int SHOT_AT = 20;
    GameRun::Shot shot;
    int lastFrames = 0;
    ending.run.drawFrames = true;
    ending.run.onLastScene = [&](GameRun& r) {
      if (++lastFrames == SHOT_AT) shot = r.readFrame();
    };
    const int status = ending.play();
    const std::string problem = broken.full ? broken.full->problem : "";
    broken.full.reset();
    broken.readOnly.reset();
    if (!problem.empty()) {
      std::printf("%s: left out: %s\n", c.name, problem.c_str());
      continue;
    }
    EXPECT_EQ(status, 0) << ending.errors;
    ASSERT_GE(ending.requestedAt, 0) << "the camp was never reached";
    // The line on the error output stays.
    EXPECT_NE(ending.errors.find("couldn't save $HOME/.qel/save0.txt\n"), std::string::npos)
        << ending.errors;
    EXPECT_NE(ending.errors.find(c.reason), std::string::npos) << ending.errors;
    ASSERT_GE(lastFrames, SHOT_AT) << "no frames were drawn after the game ended";
    const std::string file =
        std::string(QEL_TEST_BINARY_DIR) + "/end_save_failed_" + c.name + ".png";
    qeltest::writeRgbaPng(file, shot.width, shot.height, shot.pixels);
    EXPECT_GE(messageWindowRows(shot), 16) << "no message window in the last frames: " << file;
  }
}

}  // namespace
