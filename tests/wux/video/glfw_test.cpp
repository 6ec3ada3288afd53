/*
 * Checks the loader for the GLFW library: error messages name every library tried and any missing
 * symbol. Also checks that queries made before a window opens return neutral values instead of
 * failing.
 */
#include "wux/video/glfw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

namespace glfw = wux::video::glfw;

TEST(GlfwBinding, MissingLibrariesAndSymbolsAreNamed) {
  try {
    // Names are tried in order. The error lists all of them, separated by commas.
    glfw::openLibrary({"libqel-missing.so.3", "libqel-missing.so"});
    ADD_FAILURE() << "opened a library that does not exist";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "couldn't load libqel-missing.so.3, libqel-missing.so");
  }
  // A missing first name falls through to the next one, which loads.
  void* libc = glfw::openLibrary({"libqel-missing.so", "libc.so.6"});
  ASSERT_NE(libc, nullptr);
  EXPECT_NE(glfw::findSymbol(libc, "libc", "malloc"), nullptr);
  try {
    glfw::findSymbol(libc, "libc", "glfwNoSuchCall");
    ADD_FAILURE() << "found a symbol that does not exist";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "libc: missing symbol glfwNoSuchCall");
  }
}

TEST(GlfwBinding, NothingHappensWithoutAWindow) {
  // Queries before a window exists answer "nothing" instead of crashing.
  EXPECT_FALSE(glfw::isWindowOpen());
  EXPECT_EQ(glfw::getKey(glfw::KEY_ESC), glfw::RELEASE);
  EXPECT_EQ(glfw::getMouseButton(glfw::MOUSE_BUTTON_LEFT), glfw::RELEASE);
  int x = 7, y = 7;
  glfw::getMousePos(&x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  float axes[4];
  unsigned char buttons[4];
  // −1 and MAX_JOYSTICKS lie outside the valid range, and 0 has no window behind it. Each of them
  // reports nothing.
  for (int joystick : {-1, 0, glfw::MAX_JOYSTICKS}) {
    EXPECT_EQ(glfw::getJoystickParam(joystick, glfw::PRESENT), 0);
    EXPECT_EQ(glfw::getJoystickPos(joystick, axes, 4), 0);
    EXPECT_EQ(glfw::getJoystickButtons(joystick, buttons, 4), 0);
  }
  glfw::swapBuffers();
  // Negative and NaN durations must return.
  glfw::sleep(-1.0);
  glfw::sleep(std::nan(""));
}

}  // namespace
