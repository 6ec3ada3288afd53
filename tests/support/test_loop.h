// The one game loop of a test program, for tests that draw through a scene
// or need the loop's window, screen and step: opened on first use at the
// size asked for and kept until the program ends (closing a Mesa context
// after client-array draws leaves driver blocks the leak checker would
// report). The window system allows one window: a window opened with
// openSharedWindow is closed first, and asking for another size replaces
// the loop. Tests that need only a current context use shared_window.h.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/test_config.h"
#include "wux/system/gameloop.h"
#include "wux/video/glfw.h"

namespace qeltest {

// A game loop whose frame step is what the test sets (the measured one
// while step is NaN), and which keeps the texts it renders while asked to,
// so that a test can read what a window says.
class SteppedLoop : public wux::system::GameLoop {
 public:
  explicit SteppedLoop(wux::system::Config* config) : GameLoop("QEL", config) {}
  double deltaTime() const override { return std::isnan(step) ? GameLoop::deltaTime() : step; }
  // The loop's clock as the test sets it (the loop's own while now is NaN).
  double currentTime() const override { return std::isnan(now) ? GameLoop::currentTime() : now; }
  std::unique_ptr<wux::video::Text> createText(std::string_view text,
                                               wux::video::Color color) override {
    if (keepTexts) texts.emplace_back(text);
    return GameLoop::createText(text, color);
  }
  double step = std::numeric_limits<double>::quiet_NaN();
  double now = std::numeric_limits<double>::quiet_NaN();
  // The texts rendered while keepTexts holds, in order; the test clears
  // them and sets keepTexts back (off, nothing is kept: the heap figures of
  // other tests stay as they are).
  bool keepTexts = false;
  std::vector<std::string> texts;
};

inline SteppedLoop& testLoop(int width, int height) {
  static MapConfig* config = nullptr;
  static SteppedLoop* loop = nullptr;
  static int openWidth = 0, openHeight = 0;
  // A test that ran a program's own loop closed the one window: replace the
  // loop whose window is gone.
  if (loop != nullptr &&
      (width != openWidth || height != openHeight || !wux::video::glfw::isWindowOpen())) {
    delete loop;
    delete config;
    loop = nullptr;
  }
  if (loop == nullptr) {
    if (wux::video::glfw::isWindowOpen()) wux::video::glfw::closeWindow();
    config = new MapConfig{{"window.size.x", std::to_string(width)},
                           {"window.size.y", std::to_string(height)}};
    loop = new SteppedLoop(config);
    openWidth = width;
    openHeight = height;
  }
  return *loop;
}

}  // namespace qeltest
