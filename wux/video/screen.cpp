/*
 * Wraps GLFW window setup and the GL viewport, clear and swap calls. A file-scope pointer names
 * the screen whose window is open, so the static size callback, which receives no object, can
 * reach it; on() sets it and the destructor clears it. Resizes flow from reshape to onResize to
 * viewport, which records the viewport, updates the aspect and sets both the GL viewport and
 * scissor box.
 */
#include "wux/video/screen.h"

#include <GL/gl.h>

#include <stdexcept>
#include <string>

#include "wux/video/glfw.h"

namespace wux::video {

namespace {
Screen* currentScreen = nullptr;
}

Screen::Screen(int width, int height, bool fullscreen)
    : windowWidth(width),
      windowHeight(height),
      aspectRatio(float(width) / float(height)),
      fullscreenMode(fullscreen) {}

Screen::~Screen() {
  // Cleared only when it points here, so destroying some other screen leaves the callback target
  // in place.
  if (currentScreen == this) currentScreen = nullptr;
  // opened is set before openWindow, so a failed open still terminates the window system.
  if (opened) glfw::terminate();
}

namespace {

void reachWindowSystem() {
  glfw::load();
  // Without a window system every later call fails too: stop at the cause.
  if (!glfw::init()) throw std::runtime_error("couldn't open window! (" + glfw::initError() + ")");
}

}  // namespace

Screen::Size Screen::largestWindow() {
  reachWindowSystem();
  // INT32_MAX on both sides stands for no bound when no mode is reported or a reported side is
  // zero.
  Size size{INT32_MAX, INT32_MAX};
  int width = 0, height = 0;
  if (glfw::largestVideoMode(&width, &height) && width > 0 && height > 0) size = {width, height};
  return size;
}

void Screen::on(uint32_t vsync, uint32_t fsaa) {
  reachWindowSystem();
  opened = true;
  if (!glfw::openWindow(windowWidth, windowHeight, 16, 0, int(fsaa), fullscreenMode))
    throw std::runtime_error("couldn't open window!");
  glfw::swapInterval(int(vsync));
  currentScreen = this;
  glfw::setWindowSizeCallback(reshape);
}

void Screen::reshape(int width, int height) {
  if (currentScreen != nullptr) currentScreen->onResize(width, height);
}

void Screen::onResize(int width, int height) {
  windowWidth = width;
  windowHeight = height;
  viewport(Viewport{0, 0, width, height});
}

void Screen::viewport(Viewport v) {
  currentViewport = v;
  // A minimised window reports a height of 0: keep the last aspect rather
  // than divide by zero.
  if (v.height > 0) aspectRatio = float(v.width) / float(v.height);
  // Negative sizes go to GL as 0; the stored viewport keeps them as given.
  glViewport(v.x, v.y, v.width < 0 ? 0 : v.width, v.height < 0 ? 0 : v.height);
  glScissor(v.x, v.y, v.width < 0 ? 0 : v.width, v.height < 0 ? 0 : v.height);
}

void Screen::clear() {
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Screen::setClearColor(float r, float g, float b) { glClearColor(r, g, b, 1.0f); }

void Screen::clearDepthBuffer() {
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
}

void Screen::swap() { glfw::swapBuffers(); }

}  // namespace wux::video
