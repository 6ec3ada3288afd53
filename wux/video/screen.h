// wux.video.screen: the one window with its OpenGL context. It keeps the
// window size, the current viewport and its aspect ratio, follows resizes,
// clears and swaps. Opened once per run by the game loop; the scene sets one
// viewport per camera. Main thread only. Opening raises "couldn't open
// window!"; a missing GLFW or GLU raises the binding's error naming it.
#pragma once

#include <cstdint>

namespace wux::video {

struct Viewport {
  int32_t x = 0;  // window pixels, origin at the lower left
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  friend bool operator==(const Viewport&, const Viewport&) = default;
};

class Screen {
 public:
  // Stores size and mode; opens nothing.
  Screen(int width, int height, bool fullscreen);
  virtual ~Screen();  // closes the window system

  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Opens the window: 16 depth bits, no stencil, fsaa samples when not 0.
  virtual void on(uint32_t vsync, uint32_t fsaa);

  struct Size {
    int32_t width;
    int32_t height;
  };
  // The largest window size the display allows: the largest width and the
  // largest height among the primary monitor's video modes (no bound when
  // it names none). Reaches the window system first, raising as on() does.
  static Size largestWindow();
  virtual void onResize(int width, int height);
  virtual void viewport(Viewport v);
  virtual Viewport viewport() const { return currentViewport; }
  // Depth writes are turned on first: a pass may have left them off.
  virtual void clear();
  virtual void setClearColor(float r, float g, float b);
  virtual void clearDepthBuffer();
  virtual float aspect() const { return aspectRatio; }
  virtual int width() const { return windowWidth; }
  virtual int height() const { return windowHeight; }
  virtual bool fullscreen() const { return fullscreenMode; }
  // Swaps, then delivers the pending window events.
  virtual void swap();

  // The window-size callback: forwards to the screen whose window is open.
  static void reshape(int width, int height);

 protected:
  Viewport currentViewport;
  int32_t windowWidth;
  int32_t windowHeight;
  float aspectRatio;
  bool fullscreenMode;
  bool opened = false;
};

}  // namespace wux::video
