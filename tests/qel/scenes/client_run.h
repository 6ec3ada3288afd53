// The real client (qel::mymain with the game's own parts) started as a player
// starts it, in a temporary HOME under Xvfb, watched from its title on: what
// the title showed FRAMES frames in (window size and title, the message
// windows queued, a screenshot), then either the end of the run (as the
// title's quit item) or a new game chosen with the first character and ESC
// in the opening movie. For tests that start the game on a HOME fixture:
// derive from ClientRun, fill layout->home, call run().
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "qel/core/input.h"
#include "qel/core/notices.h"
#include "qel/scenes/client.h"
#include "qel/scenes/clientparts.h"
#include "qel/scenes/title.h"
#include "qel/starters/messagequeue.h"
#include "tests/support/mesa_pin.h"
#include "tests/support/png_writer.h"
#include "tests/wux/audio/recording_ovn.h"
#include "tests/wux/file/temp_layout.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"
#include "wux/video/glfw.h"

namespace clientrun {

// What the run saw at its title.
struct AtTitle {
  static constexpr int FRAMES = 90;
  bool reached = false;
  int frame = 0;
  int width = 0, height = 0;
  std::string title;
  size_t messages = 0;
  std::string screenshot;       // a file name: the frame is saved there
  std::vector<uint8_t> pixels;  // that frame, RGBA, bottom row first
  wux::system::Scene* scene = nullptr;
  qel::Input* input = nullptr;  // the title menu's
  bool newGame = false;         // choose a new game instead of quitting
  // Called at each frame of the title before FRAMES, with the frame's number.
  std::function<void(int)> before;
};
inline AtTitle seen;

// The frames after FRAMES at which the new game's menus are pressed, and the
// one at which ESC ends the run (in the opening movie by then).
inline constexpr int NEW_GAME_PRESSES[] = {2, 10};
inline constexpr int RELEASE_AFTER = 3;
inline constexpr int ESC_AFTER = 40;

inline void onFrame() {
  if (seen.scene == nullptr) return;
  if (++seen.frame < AtTitle::FRAMES) {
    if (seen.before) seen.before(seen.frame);
    return;
  }
  wux::system::GameLoop& loop = wux::system::GameLoop::instance();
  if (loop.quitRequested) return;
  const int after = seen.frame - AtTitle::FRAMES;
  if (after == 0) {
    seen.width = loop.screen().width();
    seen.height = loop.screen().height();
    seen.title = wux::video::glfw::windowTitle();
    seen.messages = qel::MessageAnimators::opCall(*seen.scene)->queue.size();
    if (!seen.screenshot.empty()) {
      const auto w = uint32_t(seen.width), h = uint32_t(seen.height);
      seen.pixels.assign(size_t{w} * h * 4, 0);
      glReadBuffer(GL_BACK);
      glReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_RGBA, GL_UNSIGNED_BYTE, seen.pixels.data());
      qeltest::writeRgbaPng(seen.screenshot, w, h, seen.pixels);
    }
    if (!seen.newGame) loop.quit();
    return;
  }
  // The title menu, then the character list: their first rows.
  for (int press : NEW_GAME_PRESSES) {
    if (after == press) seen.input->gui.buttons[qel::Input::attack] = true;
    if (after == press + RELEASE_AFTER) seen.input->gui.buttons[qel::Input::attack] = false;
  }
  if (after == ESC_AFTER) loop.quit();
}

// The rows of the top quarter (clear of the title's menu) where the message
// window's white spans at least a third of the width, and whether any of them
// reaches an edge of the window (a message cut off there).
struct MessageRows {
  int rows = 0;
  bool touchesAnEdge = false;
};
inline MessageRows messageRows(const std::vector<uint8_t>& pixels, int width, int height) {
  auto white = [&](int x, int y) {
    const uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return p[0] > 235 && p[1] > 235 && p[2] > 235;
  };
  MessageRows found;
  for (int y = height - height / 4; y < height; ++y) {
    int whites = 0;
    for (int x = 0; x < width; ++x) whites += white(x, y) ? 1 : 0;
    if (whites * 3 < width) continue;
    ++found.rows;
    if (white(0, y) || white(width - 1, y)) found.touchesAnEdge = true;
  }
  return found;
}

class ClientRun : public testing::Test {
 protected:
  void SetUp() override { prepare(); }
  void TearDown() override { finish(); }
  // A fresh HOME and the client's own parts, watched from its title on.
  void prepare() {
    (void)qeltest::MESA_DRIVER_PINNED;
    // The client opens the one window itself.
    if (wux::video::glfw::isWindowOpen()) wux::video::glfw::closeWindow();
    layout.emplace();
    seen = AtTitle{};
    recording::reset();
    (void)qel::takeNotices();  // none left over from an earlier run
    qel::installClientParts();
    auto assign = qel::clientParts().assignMenuInput;
    qel::clientParts().assignMenuInput = [assign](wux::system::Scene& scene, qel::Input* input) {
      if (!seen.reached) scene.gameLoop->addOnUpdate(&onFrame);
      if (seen.reached) return;  // a later menu of the same title
      seen.reached = true;
      seen.scene = &scene;
      seen.input = input;
      if (assign) assign(scene, input);
      // The first row is focused without a pointer.
      if (seen.newGame) input->joystickDriven = true;
    };
  }
  void finish() {
    qel::clientParts() = {};
    qel::coopChoice() = {};
    layout.reset();
  }
  std::filesystem::path config() const { return layout->home / ".qel" / "config.txt"; }
  void writeConfig(const std::string& text) {
    std::filesystem::create_directories(config().parent_path());
    std::ofstream(config()) << text;
  }
  static std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string readConfig() const { return slurp(config()); }
  // A whole run from the program's path; the error output it printed.
  std::string run(std::vector<std::string> args) {
    args.insert(args.begin(), std::string(QEL_PROGRAM_DIR) + "/qel");
    testing::internal::CaptureStderr();
    int status = -1;
    try {
      status = qel::mymain(args);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the run ended with: " << e.what();
    }
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0) << errors;
    EXPECT_TRUE(seen.reached) << "the title was never reached\n" << errors;
    EXPECT_GE(seen.frame, AtTitle::FRAMES) << errors;
    return errors;
  }

  std::optional<qeltest::TempLayout> layout;
};

}  // namespace clientrun
