// One window per test process for drawing tests that need only a current
// OpenGL context: opened on first use and kept, so suites in one binary share
// it (the window system allows one window at a time).
#pragma once

#include <gtest/gtest.h>

#include "wux/video/glfw.h"

namespace qeltest {

inline void openSharedWindow() {
  namespace glfw = wux::video::glfw;
  if (glfw::isWindowOpen()) return;
  ASSERT_TRUE(glfw::init()) << "no display: run under xvfb-run";
  ASSERT_TRUE(glfw::openWindow(64, 64, 16, 0, 0, false));
}

}  // namespace qeltest
