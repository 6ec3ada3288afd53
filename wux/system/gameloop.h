// wux.system.gameloop: the process-wide game loop. It owns the window, the
// configuration it was given (or a NullConfig), the graphic context and the
// game clock, and runs one scene at a time: each frame it sets the clock,
// keeps the music stream going, calls the scene, reports the first OpenGL
// error of the run, paces and swaps. Key and mouse events arrive inside the
// swap and go to the registered handlers. Single-threaded; a frame allocates
// nothing. Failures of the window or the scene propagate as exceptions.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "wux/base/curry.h"
#include "wux/base/tasklist.h"
#include "wux/system/config.h"
#include "wux/video/context.h"
#include "wux/video/font.h"
#include "wux/video/screen.h"

namespace wux::system {

using wux::base::Delegate;
using wux::base::Task;
using wux::base::TaskList;

class GameLoop {
 public:
  using KeyHandler = Delegate<void(int key, bool pressed)>;
  using ClickHandler = Delegate<void(int button)>;
  using Frame = Delegate<int32_t(int32_t)>;

  // Where the loop reads time and waits: the audio library's millisecond
  // ticks and delay, and the window system's clock and sleep. Replaced in
  // tests to drive the pacing without real time passing.
  class Clock {
   public:
    virtual ~Clock() = default;
    virtual uint32_t ticks();
    virtual void delay(uint32_t milliseconds);
    virtual double time();
    virtual void setTime(double seconds);
    virtual void sleep(double seconds);
  };

  // Starts the audio library, becomes the instance and opens the window from
  // "window.size.x", "window.size.y", "fullscreen", "refreshrate", "vsync"
  // and "fsaa". The config stays the caller's; none means a NullConfig.
  explicit GameLoop(std::string title, Config* config = nullptr);
  virtual ~GameLoop();

  GameLoop(const GameLoop&) = delete;
  GameLoop& operator=(const GameLoop&) = delete;

  // The loop made last; only valid while it lives.
  static GameLoop& instance();

  // A handler or update function may register others (a menu opening a
  // menu); they take part from the next event or frame on.
  virtual void addOnKeyEvent(KeyHandler handler);
  virtual void addOnClickEvent(ClickHandler handler);
  virtual void addOnUpdate(void (*function)());
  // Functions the loop calls while it waits for the next frame: after every
  // WAIT_SLICE of the wait, or once before the swap when the frame has no
  // wait. For devices read as states (joysticks), so that a press shorter
  // than a frame can still be seen. Adding one already there does nothing.
  void addBetweenFrames(void (*function)());
  static constexpr uint32_t WAIT_SLICE = 8;  // milliseconds
  // Calls frame once per frame until it returns a negative value or quit()
  // was called; returns at once when quit() was called before. The window's
  // close box and the system's end requests (wux/system/endrequests.h), read
  // after every frame, quit as ESC does.
  virtual void runScene(Frame frame);
  // The last scene of a run that is ending: runs frame as runScene does,
  // also after quit(), until frame returns a negative value or the player
  // asks again (ESC pressed, the close box, an end request made once the
  // scene has begun: one that came while the run ended, as the game saved,
  // does not count); quitRequested is set again afterwards. For what the
  // player must see before the window closes (a save that failed).
  void runLastScene(Frame frame);
  virtual void quit();
  // Retitles the open window (also the title the OpenGL error line names).
  void setTitle(std::string windowTitle);
  virtual Config& config();
  virtual wux::video::Screen& screen();
  virtual wux::video::GraphicContext& graphicContext();
  virtual double currentTime() const { return time; }
  virtual double deltaTime() const { return timeStep; }
  // A text rendered once in the game's font ("$LIB/font.ttf", made on the
  // first call at the window's height of that moment).
  virtual std::unique_ptr<wux::video::Text> createText(std::string_view text,
                                                       wux::video::Color color);

  // Window-system callbacks, forwarded to the instance.
  static void key(int key, int action);
  static void mouseButton(int button, int action);
  void onKeyEvent(int key, int action);
  void onMouseButtonEvent(int button, int action);
  // Prints the first OpenGL error of the process; later ones are dropped.
  void checkError();

  // The clock stays the caller's; null restores the real one.
  void setClock(Clock* clock);

  // The largest settings the loop uses: a refresh rate beyond any display;
  // a swap every fourth retrace (30 frames a second at 120 Hz), and with a
  // refresh rate no more swaps than keep the fixed step vsync / refreshrate
  // within the longest step the clock ever takes (MAX_STEP), one at least;
  // the most samples a window system offers. Past them the setting's
  // default takes its place.
  static constexpr int32_t MAX_REFRESH_RATE = 1000;
  static constexpr int32_t MAX_SWAP_INTERVAL = 4;
  static constexpr int32_t MAX_SAMPLES = 32;
  static constexpr double MAX_STEP = 1.0 / 30.0;

  uint32_t vsync = 1;
  int32_t refreshRate = 60;
  bool quitRequested = false;
  // False: frames run their tasks and cameras as ever but draw and show
  // nothing (the window keeps the last frame shown). For runs that read no
  // picture back; the frame before a picture is read must be drawn.
  bool drawing = true;

 protected:
  // A loop that opens no window and starts no audio, for running scenes'
  // logic without a display (behaviour tests, benchmarks): screen(),
  // graphicContext(), createText() and runScene() throw std::logic_error on it.
  struct NoWindow {};
  GameLoop(std::string title, Config* config, NoWindow);

 private:
  void openWindow();
  void advanceClock(double& t0, bool fixedStep);
  void paceAndSwap(uint32_t& ticks);
  void wait(uint32_t milliseconds);
  void runBetweenFrames();
  void takeEndRequests();

  std::string title;
  std::unique_ptr<Config> ownConfig;
  Config* settings;
  std::unique_ptr<wux::video::Screen> window;
  wux::video::GraphicContext* context = nullptr;
  std::vector<ClickHandler> clickHandlers;
  std::vector<KeyHandler> keyHandlers;
  std::vector<void (*)()> updateFunctions;
  std::vector<void (*)()> betweenFrames;
  Clock realClock;
  Clock* clock = &realClock;
  double time = 0.0;
  double timeStep = 0.0;
  std::unique_ptr<wux::video::Font> font;
  uint32_t endRequestsTaken = 0;
  bool inLastScene = false;
};

// Frames per second over the last 128 frames. Nothing in the game makes one;
// it is there for measuring.
class FPSCounter {
 public:
  // The ring starts as if 128 frames had run at 60 per second up to now
  // (the window system's clock unless given).
  FPSCounter();
  explicit FPSCounter(double now);
  void update(double t);
  float fps() const;

 private:
  std::array<float, 128> stamps;
  uint32_t index = 0;
};

}  // namespace wux::system
