// The whole client started from damaged settings, one ctest test per case,
// each on an X server of its own in a temporary HOME: a settings file that
// is a folder, a line of a megabyte, one that may not be read, a byte-order
// mark, a flag that is neither true nor false, a key without a value, a key
// given twice, a swap interval of a million, a HOME that does not exist, a
// read-only settings file and a full disk (a tmpfs HOME of 64 KiB, made as
// root in a mount namespace of the test's own). Each run reaches the title
// and ends with status 0 and without an error; the problem is named in
// exactly one line on standard error. Where the game must not write the
// settings (it could not read them, or cannot write them), the run starts a
// new game (the opening movie left out), reaches the camp and ends there
// with ESC, and the file is byte for byte as it was; elsewhere the run ends
// at the title with ESC (the settings are written at exit all the same) and
// the file then holds the values the game used. The title is saved for
// review (damaged_settings_<case>.png in the build folder); only a game that
// cannot save at all tells the player there, in a message window (a pixel
// check), the others print their line only.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qel/core/input.h"
#include "qel/core/notices.h"
#include "qel/scenes/client.h"
#include "qel/scenes/clientparts.h"
#include "qel/scenes/locationloop.h"
#include "qel/scenes/settings.h"
#include "qel/scenes/title.h"
#include "qel/starters/messagequeue.h"
#include "qel/startup/startup.h"
#include "tests/qel/scenes/bot_stick.h"
#include "tests/qel/scenes/client_run.h"
#include "tests/support/full_disk.h"
#include "tests/support/mesa_pin.h"
#include "tests/support/own_display.h"
#include "tests/support/png_writer.h"
#include "tests/wux/file/temp_layout.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"
#include "wux/video/glfw.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Where the run is and what it saw; one run at a time.
struct RunState {
  enum class Where { none, title, action };
  Where where = Where::none;
  int frame = 0;  // in the current scene
  int total = 0;
  bool reachedTitle = false;
  bool reachedCamp = false;
  bool timedOut = false;
  bool newGame = true;  // else ESC at the title
  int width = 0;
  wux::system::Scene* title = nullptr;
  std::string screenshot;       // the title is saved there
  std::vector<uint8_t> pixels;  // RGBA, bottom row first
  clientrun::MessageRows message;
  size_t messages = 0;  // message windows queued at the title
  Clock::time_point started = Clock::now();
  qeltest::BotStick stick;

  static constexpr int FRAME_LIMIT = 3000;
  static constexpr std::chrono::seconds WALL_LIMIT{150};
};
RunState* run = nullptr;

void step() {
  RunState& r = *run;
  ++r.frame;
  ++r.total;
  r.stick.x = r.stick.y = 0.0f;
  for (bool& b : r.stick.held) b = false;
  wux::system::GameLoop& loop = wux::system::GameLoop::instance();
  if (r.total > RunState::FRAME_LIMIT || Clock::now() - r.started > RunState::WALL_LIMIT) {
    r.timedOut = true;
    loop.quit();
    return;
  }
  const auto escape = [&] {
    r.width = loop.screen().width();
    loop.onKeyEvent(wux::video::glfw::KEY_ESC, wux::video::glfw::PRESS);
    loop.onKeyEvent(wux::video::glfw::KEY_ESC, wux::video::glfw::RELEASE);
  };
  // What the title shows just before: saved for review.
  if (r.where == RunState::Where::title && r.frame == 58) {
    const auto w = uint32_t(loop.screen().width()), h = uint32_t(loop.screen().height());
    r.pixels.assign(size_t{w} * h * 4, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_RGBA, GL_UNSIGNED_BYTE, r.pixels.data());
    qeltest::writeRgbaPng(r.screenshot, w, h, r.pixels);
    r.message = clientrun::messageRows(r.pixels, int(w), int(h));
    r.messages = qel::MessageAnimators::opCall(*r.title)->queue.size();
  }
  // Once the title's menu stands: its first item, a new game, or ESC.
  if (r.where == RunState::Where::title && r.frame >= 60 && r.frame < 63) {
    if (r.newGame)
      r.stick.held[qel::Input::attack] = true;
    else if (r.frame == 60)
      escape();
  }
  // In the camp, the player presses ESC.
  if (r.where == RunState::Where::action && r.frame == 30) {
    r.reachedCamp = true;
    escape();
  }
}

qel::ClientScenes scenes(wux::system::GameLoop& loop, qel::Pauser& pauser, qel::Remote* remote) {
  qel::ClientScenes s = qel::clientScenes(loop, pauser, remote);
  // The opening movie is no part of what the settings change.
  s.movie = [](qel::Movie) { return false; };
  auto action = s.actionScene;
  s.actionScene = [action](const qel::ClientScenes::Saves& saves,
                           const qel::ActionSceneResult& result) {
    run->where = RunState::Where::action;
    run->frame = 0;
    return action(saves, result);
  };
  return s;
}

void installParts() {
  qel::installClientParts();
  qel::ClientParts& parts = qel::clientParts();
  parts.joystickDevice = &run->stick;
  parts.assignMenuInput = [](wux::system::Scene& scene, qel::Input* input) {
    if (!run->reachedTitle) scene.gameLoop->addOnUpdate(&step);
    // After the camp, a menu scene is the one that shows what failed as the
    // game ended (a full disk's save), not the title.
    if (run->reachedCamp) {
      run->where = RunState::Where::none;
      qel::assignJoystick(
          0, [] { return wux::math::Vector3(0.0f, 0.0f, 0.0f); }, scene, input);
      return;
    }
    run->reachedTitle = true;
    run->title = &scene;
    run->where = RunState::Where::title;
    run->frame = 0;
    qel::assignJoystick(
        0, [] { return wux::math::Vector3(0.0f, 0.0f, 0.0f); }, scene, input);
  };
}

// The settings file as found: its kind, mode and bytes (a folder's entries
// and theirs).
std::string snapshot(const fs::path& file) {
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0) return "nothing";
  std::string seen = "mode " + std::to_string(info.st_mode) + "\n";
  if (!fs::is_directory(file)) return seen + qeltest::TempLayout::slurp(file);
  for (const auto& entry : fs::recursive_directory_iterator(file))
    seen += entry.path().string() + ":" + qeltest::TempLayout::slurp(entry.path()) + "\n";
  return seen;
}

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

struct Case {
  const char* name;
  // Makes the settings in the HOME (layout.home unless the case moves it).
  std::function<void(qeltest::TempLayout&)> arrange;
  // The one line the run prints about it ({root}: the temporary folder).
  std::string line;
  bool kept;                // the settings file is byte for byte as it was
  std::string holds = "";   // else: a line the file then holds
  int width = 640;          // the window the game opened
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const std::string FILE_NAME = "$HOME/.qel/config.txt: ";

void writeSettings(qeltest::TempLayout& layout, const std::string& text) {
  fs::create_directories(layout.home / ".qel");
  qeltest::TempLayout::put(layout.home / ".qel" / "config.txt", text);
}

std::vector<Case> cases() {
  const std::string megabyte = "window.size.x " + std::string(1 << 20, '8') + "\n";
  return {
      {"folder",
       [](qeltest::TempLayout& l) {
         fs::create_directories(l.home / ".qel" / "config.txt");
         qeltest::TempLayout::put(l.home / ".qel" / "config.txt" / "notes", "mine");
       },
       FILE_NAME + "Is a directory; every setting takes its default, and the file is left as it is",
       true},
      {"megabyte_line", [megabyte](qeltest::TempLayout& l) { writeSettings(l, megabyte); },
       FILE_NAME + "file too large (" + std::to_string(megabyte.size()) +
           " bytes, at most 1048576); every setting takes its default, and the file is left as "
           "it is",
       true},
      {"byte_order_mark",
       [](qeltest::TempLayout& l) { writeSettings(l, "\xEF\xBB\xBFwindow.size.x 800\nfsaa 0\n"); },
       "", false, "\nwindow.size.x 800\n", 800},
      {"flag_maybe", [](qeltest::TempLayout& l) { writeSettings(l, "fullscreen maybe\n"); },
       FILE_NAME + "fullscreen \"maybe\" cannot be used; the default false takes its place", false,
       "\nfullscreen false\n"},
      {"key_without_value",
       [](qeltest::TempLayout& l) { writeSettings(l, "window.size.x 720\nvsync\n"); },
       FILE_NAME + "line 2: vsync has no value and is left out", false, "\nwindow.size.x 720\n",
       720},
      {"key_twice",
       [](qeltest::TempLayout& l) { writeSettings(l, "window.size.x 800\nwindow.size.x 720\n"); },
       FILE_NAME + "window.size.x is given on lines 1 and 2; the last, \"720\", is used", false,
       "\nwindow.size.x 720\n", 720},
      {"vsync_million", [](qeltest::TempLayout& l) { writeSettings(l, "vsync 1000000\n"); },
       FILE_NAME + "vsync \"1000000\" cannot be used; the default 1 takes its place", false,
       "\nvsync 1\n"},
      {"missing_home",
       [](qeltest::TempLayout& l) {
         ::setenv("HOME", (l.root / "nohome").c_str(), 1);
         wux::file::Path::resetRoots();
       },
       "qel: the game cannot save: the home folder cannot be used ({root}/nohome: No such file "
       "or directory); neither the games nor the settings are kept",
       true},
      {"read_only_file",
       [](qeltest::TempLayout& l) {
         writeSettings(l, "fullscreen false\n");
         fs::permissions(l.home / ".qel" / "config.txt", fs::perms(0444));
       },
       FILE_NAME +
           "couldn't save the settings: the file is read-only or no regular file; it stays as it "
           "was",
       true},
      {"unreadable_file",
       [](qeltest::TempLayout& l) {
         writeSettings(l, "fullscreen false\n");
         fs::permissions(l.home / ".qel" / "config.txt", fs::perms(0));
       },
       FILE_NAME + "Permission denied; every setting takes its default, and the file is left as "
                   "it is",
       true},
      {"full_disk", [](qeltest::TempLayout&) {},
       "couldn't save the settings: $HOME/.qel/config.txt: No space left on device; the file "
       "stays as it was",
       true},
  };
}

class DamagedSettings : public testing::TestWithParam<Case> {};

TEST_P(DamagedSettings, TheGameStartsPlaysAndEndsWithoutLosingThem) {
  static qeltest::OwnDisplay display;
  (void)qeltest::MESA_DRIVER_PINNED;
  ::setenv("LP_NUM_THREADS", "1", 0);
  ::setenv("vblank_mode", "0", 1);
  const Case& c = GetParam();
  qeltest::TempLayout layout;
  // A HOME of 64 KiB with nothing left free.
  std::optional<qeltest::FullDisk> full;
  if (std::string(c.name) == "full_disk") {
    full.emplace(layout.home, [&layout] { writeSettings(layout, "fullscreen false\n"); });
    if (!full->problem.empty()) GTEST_SKIP() << full->problem;
  }
  c.arrange(layout);
  const fs::path settings = layout.home / ".qel" / "config.txt";
  const std::string before = snapshot(settings);

  RunState state;
  state.newGame = c.kept;
  state.screenshot = std::string(QEL_TEST_BINARY_DIR) + "/damaged_settings_" + c.name + ".png";
  fs::remove(state.screenshot);
  (void)qel::takeNotices();  // none left over
  run = &state;
  installParts();
  std::string errors;
  int status = -1;
  {
    // The rights to read and write any file are dropped for the run, as a
    // player has none of them.
    qeltest::WithoutFileOverride asAPlayer;
    testing::internal::CaptureStderr();
    status = qel::startup::runGuarded([] {
      return qel::mymain({std::string(QEL_PROGRAM_DIR) + "/qel"}, &scenes);
    });
    errors = testing::internal::GetCapturedStderr();
  }
  qel::clientParts() = {};
  qel::coopChoice() = {};
  for (uint32_t i = 0; i < qel::LOCAL_PLAYERS; ++i)
    qel::playerInputs()[i] = qel::PlayerInput{i > 0, i > 0 ? i - 1 : 0};
  run = nullptr;

  EXPECT_EQ(status, 0) << errors;
  EXPECT_EQ(count(errors, "Error"), 0u) << errors;
  EXPECT_TRUE(state.reachedTitle) << errors;
  EXPECT_EQ(state.reachedCamp, state.newGame) << errors;
  EXPECT_FALSE(state.timedOut) << "frames: " << state.total;
  EXPECT_EQ(state.width, c.width);
  // Only a game that cannot save at all tells the player at the title.
  const bool told = std::string(c.name) == "missing_home";
  EXPECT_TRUE(fs::exists(state.screenshot));
  EXPECT_EQ(state.messages, told ? 1u : 0u);
  EXPECT_EQ(state.message.rows > 0, told) << "the message window at the top";
  EXPECT_FALSE(state.message.touchesAnEdge) << "the notice is cut off at the window's edge";
  // The line, once; nothing else about the settings or the saves.
  std::string line = c.line;
  if (line.find("{root}") != std::string::npos)
    line.replace(line.find("{root}"), 6, layout.root.string());
  if (!line.empty()) {
    EXPECT_EQ(count(errors, line + "\n"), 1u) << errors;
  }
  EXPECT_EQ(count(errors, "config.txt"), line.find("config.txt") == std::string::npos ? 0u : 1u)
      << errors;
  if (std::string(c.name) == "missing_home") {
    EXPECT_EQ(count(errors, "save"), 1u) << errors;
  }

  const std::string after = snapshot(settings);
  if (c.kept) {
    EXPECT_EQ(after, before) << "the settings were written over";
  } else {
    EXPECT_NE(after.find(c.holds), std::string::npos) << after;
    EXPECT_EQ(after.find("\xEF\xBB\xBF"), std::string::npos) << after;
  }
  if (std::string(c.name) == "missing_home") {
    EXPECT_FALSE(fs::exists(layout.root / "nohome"));
    EXPECT_TRUE(fs::is_empty(layout.home)) << "something was written in the old HOME";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedSettings, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
