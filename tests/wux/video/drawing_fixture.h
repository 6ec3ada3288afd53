// A small window under Xvfb for drawing tests: opened once per test process,
// a 64 × 64 viewport cleared to black before each test, an orthographic
// projection of the cube −2..2 (so one world unit is 16 pixels, the origin at
// the viewport's centre, +x right, +y up) and pixels read back from the
// buffer drawn into.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "wux/math/matrix.h"
#include "wux/video/color.h"
#include "wux/video/context.h"
#include "wux/video/glfw.h"

namespace wux::video::testing {

class DrawingTest : public ::testing::Test {
 public:
  static constexpr int SIZE = 64;

 protected:
  static void SetUpTestSuite() {
    static bool opened = false;
    if (opened) return;
    glfw::load();
    ASSERT_TRUE(glfw::init()) << "no display: run under xvfb-run";
    ASSERT_TRUE(glfw::openWindow(SIZE, SIZE, 16, 0, 0, false)) << "couldn't open a window";
    opened = true;
  }

  void SetUp() override {
    context = &GraphicContext::instance();
    glViewport(0, 0, SIZE, SIZE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    context->state({true, false, false, LAYER_MIDDLE});
    wux::math::Matrix projection;
    projection.ortho(wux::math::Vector3(-2, -2, -2), wux::math::Vector3(2, 2, 2));
    context->projectionMatrix(&projection);
    context->viewMatrix(&wux::math::IDENTITY_MATRIX);
  }

  // The pixel at (x, y), counted from the bottom left.
  static Color pixel(int x, int y) {
    glFinish();
    Color c;
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &c);
    return c;
  }

  // The pixel under a world point of the default projection (z ignored).
  static Color pixelAt(float x, float y) { return pixel(toPixel(x), toPixel(y)); }
  static int toPixel(float world) { return static_cast<int>((world + 2.0f) / 4.0f * SIZE); }

  static std::string describe(Color c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
           ", " + std::to_string(c.a) + ")";
  }

  static bool near(Color a, Color b, int tolerance = 8) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
  }

  GraphicContext* context = nullptr;
};

}  // namespace wux::video::testing
