// Every way a game can be asked to end saves it as ESC does: the whole
// client plays a new game into the camp on an X server of its own, and there
// the window's close box is clicked (the window manager's WM_DELETE_WINDOW,
// sent as one sends it) or the process gets SIGTERM, SIGHUP or SIGINT; the
// game then ends within a few frames, without an error, and its slot is
// written with the time played. A save that fails as the game ends (a full
// disk, the save folder made read-only during the game) is shown in the
// game's message window in the frames drawn before the window closes (a
// pixel check; saved for review as end_save_failed_<case>.png in the build
// folder), and the line on the error output stays; a second request that
// came while the game saved does not take it away. A request in the run's
// first instant ends it at the title; a burst of them ends the program
// itself with status 0, one that comes after the run included.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "qel/core/notices.h"
#include "tests/qel/scenes/game_run.h"
#include "tests/support/full_disk.h"
#include "tests/support/own_display.h"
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
  // Once the run is over the system's requests stay caught until the process
  // ends: one that comes as the program ends after its run (a child of this
  // process as it is now, asked each way) ends nothing.
  for (int number : {SIGTERM, SIGHUP, SIGINT}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::raise(number);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_FALSE(WIFSIGNALED(status)) << "signal " << number << " ended the program after its run";
  }
}

TEST(Endings, ASaveThatFailsAsTheGameEndsIsShownInTheMessageWindowBeforeTheWindowCloses) {
  // The save folder: filled up (a tmpfs of its own, as root), or made
  // read-only. Made in the camp, just before ESC; undone once the run is over.
  struct Broken {
    std::optional<qeltest::FullDisk> full;
    std::optional<qeltest::BrokenWrites> readOnly;
  };
  const auto fullDisk = [](Broken& b, const fs::path& folder) { b.full.emplace(folder); };
  const auto readOnly = [](Broken& b, const fs::path& folder) {
    b.readOnly.emplace(qeltest::WriteFailure::ReadOnlyFolder, folder);
  };
  const auto escape = [] {
    wux::system::GameLoop::instance().onKeyEvent(wux::video::glfw::KEY_ESC,
                                                 wux::video::glfw::PRESS);
  };
  const auto terminate = [] { ::kill(::getpid(), SIGTERM); };
  struct Case {
    const char* name;
    std::function<void(Broken&, const fs::path& folder)> breakWrites;
    const char* reason;
    std::function<void()> request;
    // Once the game's last scene has ended, before it saves (a second
    // request, impatient).
    std::function<void()> whileSaving;
  } cases[] = {
      {"full_disk", fullDisk, "No space left on device", escape, {}},
      {"read_only_folder", readOnly, "Permission denied", escape, {}},
      {"read_only_folder_sigterm_twice", readOnly, "Permission denied", terminate, terminate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Broken broken;
    Ending ending(c.request,
                  [&](GameRun& r) { c.breakWrites(broken, r.savePath(0).parent_path()); });
    if (c.whileSaving) ending.run.onSceneEnd = [&](GameRun&) { c.whileSaving(); };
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

// A request in the first instant of the run, before the game loop that
// reads the requests is made, ends the game at the title before its first
// frame, as a request at the title does: nothing is played or saved, and
// the program ends as usual. The request comes while the game reads its
// settings: the settings file is a pipe, written by the test once it has
// sent SIGTERM to the game's thread, which is opening or reading it then.
TEST(Endings, ARequestAsTheGameStartsEndsItAtTheTitle) {
  GameRun run{1};
  run.titleMoves = {GameRun::Menu::confirm};  // a new game, were the title played
  run.drawFrames = false;
  run.script = [](GameRun& r) { r.quit(); };
  std::atomic<bool> over{false};
  std::atomic<bool> requested{false};
  ssize_t written = -1;
  std::string settings;
  std::thread writer;
  run.beforeStart = [&](GameRun& r) {
    const fs::path file = r.configPath();
    settings = qeltest::TempLayout::slurp(file);
    fs::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    writer = std::thread([&, file, game = ::pthread_self()] {
      // The open succeeds once the game has opened the pipe to read; its
      // catcher is there by then. Given up when the run is over without.
      int fd = -1;
      while ((fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && !over)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (fd < 0) return;
      ::pthread_kill(game, SIGTERM);
      requested = true;
      written = ::write(fd, settings.data(), settings.size());
      ::close(fd);
    });
  };
  testing::internal::CaptureStderr();
  const int status = run.run();
  const std::string errors = testing::internal::GetCapturedStderr();
  over = true;
  if (writer.joinable()) writer.join();
  ASSERT_TRUE(requested) << "the game never read its settings";
  EXPECT_EQ(written, ssize_t(settings.size()));
  EXPECT_EQ(status, 0) << errors;
  EXPECT_EQ(errors.find("Error"), std::string::npos) << errors;
  EXPECT_EQ(run.total, 0) << "the game played on after the request";
  EXPECT_FALSE(fs::exists(run.savePath(0))) << "a game was chosen and saved";
}

// The signals /proc says the process catches (its SigCgt mask).
uint64_t caughtSignals(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("SigCgt:")) return std::stoull(line.substr(7), nullptr, 16);
  return 0;
}

// A burst of requests ends the program itself (qel, started as a player
// starts it, in a HOME of its own) as one request does, with status 0: from
// the moment it catches SIGTERM until it has ended it gets one every
// millisecond, during its start, at the title, as it ends its run and as it
// exits; none of them ends it by the signal.
TEST(Endings, ABurstOfRequestsEndsTheProgramWithStatusZero) {
  static qeltest::OwnDisplay display;
  qeltest::TempLayout layout;
  const std::string program = std::string(QEL_PROGRAM_DIR) + "/qel";
  const fs::path errorFile = layout.root / "errors.txt";
  posix_spawn_file_actions_t files;
  ::posix_spawn_file_actions_init(&files);
  ::posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addopen(&files, 2, errorFile.c_str(), O_WRONLY | O_CREAT, 0600);
  char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &files, nullptr, argv, environ);
  ::posix_spawn_file_actions_destroy(&files);
  ASSERT_EQ(spawned, 0) << program;

  constexpr std::chrono::seconds LIMIT{120};
  const Clock::time_point start = Clock::now();
  int status = 0;
  bool ended = false;
  const auto poll = [&] {
    ended = ended || ::waitpid(pid, &status, WNOHANG) == pid;
    return ended || Clock::now() - start > LIMIT;
  };
  while (!poll() && (caughtSignals(pid) & (uint64_t{1} << (SIGTERM - 1))) == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_FALSE(ended) << "the program ended before it caught SIGTERM";
  int sent = 0;
  while (!poll()) {
    ::kill(pid, SIGTERM);
    ++sent;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    FAIL() << "the program did not end within " << LIMIT.count() << " s of the first request";
  }
  const std::string errors = qeltest::TempLayout::slurp(errorFile);
  std::printf("%d requests sent\n", sent);
  ASSERT_FALSE(WIFSIGNALED(status))
      << "signal " << WTERMSIG(status) << " ended the program after " << sent << " requests\n"
      << errors;
  EXPECT_EQ(WEXITSTATUS(status), 0) << errors;
  EXPECT_EQ(errors.find("Error"), std::string::npos) << errors;
}

}  // namespace
