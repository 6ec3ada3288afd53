// The game loop against a real window under Xvfb: window from the
// configuration, resize, key and mouse callbacks, error report and pacing
// driven by a fake clock.
#include "wux/system/gameloop.h"

#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/mesa_pin.h"
#include "tests/support/test_config.h"
#include "tests/support/xtest.h"
#include "tests/wux/file/temp_layout.h"
#include "wux/file/path.h"
#include "wux/system/config.h"
#include "wux/system/endrequests.h"
#include "wux/video/glfw.h"
#include "wux/video/screen.h"

namespace {

using wux::system::GameLoop;
namespace glfw = wux::video::glfw;

// Milliseconds and seconds that move only when the loop waits or a frame
// says it worked. The two are kept apart as far as waiting goes (a delay
// moves only the ticks) so that each mode's arithmetic shows on its own.
class FakeClock : public GameLoop::Clock {
 public:
  uint32_t ticks() override { return ms; }
  void delay(uint32_t m) override {
    delays.push_back(m);
    ms += m;
  }
  double time() override { return seconds; }
  void setTime(double s) override {
    setTimes.push_back(s);
    seconds = s;
  }
  void sleep(double s) override {
    sleeps.push_back(s);
    seconds += s;
    ms += uint32_t(s * 1000.0);
  }
  void work(double s) {
    seconds += s;
    ms += uint32_t(std::lround(s * 1000.0));
  }
  uint32_t ms = 1000;
  double seconds = 10.0;
  std::vector<uint32_t> delays;
  std::vector<double> setTimes;
  std::vector<double> sleeps;
};

TEST(GameLoopWindow, OpensFromTheConfigurationAndFollowsResizes) {
  qeltest::MapConfig config{{"window.size.x", "320"}, {"window.size.y", "200"}};
  GameLoop loop("QEL", &config);
  EXPECT_EQ(&GameLoop::instance(), &loop);
  EXPECT_EQ(loop.screen().width(), 320);
  EXPECT_EQ(loop.screen().height(), 200);
  EXPECT_FALSE(loop.screen().fullscreen());
  // The size callback ran once when installed.
  EXPECT_EQ(loop.screen().viewport(), (wux::video::Viewport{0, 0, 320, 200}));
  GLint depthBits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depthBits);
  EXPECT_GE(depthBits, 16);

  glfw::setWindowSize(800, 600);
  for (int i = 0; i < 200 && loop.screen().width() != 800; ++i) loop.screen().swap();
  EXPECT_EQ(loop.screen().width(), 800);
  EXPECT_EQ(loop.screen().height(), 600);
  EXPECT_EQ(loop.screen().viewport(), (wux::video::Viewport{0, 0, 800, 600}));
  EXPECT_NEAR(loop.screen().aspect(), 1.3333f, 1e-4f);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 800);
  EXPECT_EQ(viewport[3], 600);

  // Split screen changes the aspect, not the window size; a minimised window
  // (height 0) keeps the last aspect.
  loop.screen().viewport({0, 300, 800, 300});
  EXPECT_NEAR(loop.screen().aspect(), 800.0f / 300.0f, 1e-5f);
  loop.screen().onResize(800, 0);
  EXPECT_NEAR(loop.screen().aspect(), 800.0f / 300.0f, 1e-5f);
  EXPECT_EQ(loop.screen().width(), 800);
  EXPECT_TRUE(std::isfinite(loop.screen().aspect()));
}

// The loop never asks for a size the display cannot give (a configured one
// gives way to the default), so the screen is asked for it directly.
TEST(GameLoopWindow, AnImpossibleWindowIsReported) {
  wux::video::Screen screen(0, 0, false);
  try {
    screen.on(1, 0);
    ADD_FAILURE() << "window opened";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "couldn't open window!");
  }
  EXPECT_THROW(GameLoop::instance(), std::logic_error);
}

// Without a display the window system cannot start: one message naming the
// cause, and nothing from calls that could only fail after it.
TEST(GameLoopWindow, AMissingDisplayIsReportedOnceWithItsCause) {
  std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  ::unsetenv("DISPLAY");
  testing::internal::CaptureStderr();
  std::string message;
  try {
    GameLoop loop("QEL", nullptr);
  } catch (const std::exception& e) {
    message = e.what();
  }
  std::string printed = testing::internal::GetCapturedStderr();
  if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
  EXPECT_EQ(message.rfind("couldn't open window! (", 0), 0u) << message;
  EXPECT_NE(message.find("DISPLAY"), std::string::npos) << message;
  EXPECT_EQ(printed, "");
  EXPECT_THROW(GameLoop::instance(), std::logic_error);
}

struct KeyCase {
  const char* name;
  int glfw3Key;
  int glfw3Action;
  int key;  // as the handlers see it
  bool pressed;
  bool quits;
};

TEST(GameLoopInput, KeysReachHandlersInGlfw2TermsAndEscQuits) {
  const KeyCase cases[] = {
      {"escape press", GLFW_KEY_ESCAPE, GLFW_PRESS, glfw::KEY_ESC, true, true},
      {"escape release", GLFW_KEY_ESCAPE, GLFW_RELEASE, glfw::KEY_ESC, false, true},
      {"enter does not quit", GLFW_KEY_ENTER, GLFW_PRESS, glfw::KEY_ENTER, true, false},
      {"repeat counts as press", GLFW_KEY_P, GLFW_REPEAT, 'P', true, false},
      {"letter release", GLFW_KEY_A, GLFW_RELEASE, 'A', false, false},
      {"space", GLFW_KEY_SPACE, GLFW_PRESS, ' ', true, false},
      {"F1", GLFW_KEY_F1, GLFW_PRESS, 258, true, false},
      {"up", GLFW_KEY_UP, GLFW_PRESS, 283, true, false},
      {"down", GLFW_KEY_DOWN, GLFW_PRESS, 284, true, false},
      {"left", GLFW_KEY_LEFT, GLFW_PRESS, 285, true, false},
      {"right", GLFW_KEY_RIGHT, GLFW_PRESS, 286, true, false},
      {"tab", GLFW_KEY_TAB, GLFW_PRESS, 293, true, false},
      {"keypad enter", GLFW_KEY_KP_ENTER, GLFW_PRESS, 318, true, false},
      {"right control", GLFW_KEY_RIGHT_CONTROL, GLFW_PRESS, 290, true, false},
  };
  GameLoop loop("QEL", nullptr);
  std::vector<std::pair<int, bool>> seen;
  bool quitWhenFirstHandlerRan = true;
  loop.addOnKeyEvent([&](int key, bool pressed) {
    quitWhenFirstHandlerRan = loop.quitRequested;
    seen.emplace_back(key, pressed);
  });
  loop.addOnKeyEvent([&](int key, bool) { seen.emplace_back(-key, true); });
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    loop.quitRequested = false;
    glfw::deliverKey(c.glfw3Key, c.glfw3Action);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(c.key, c.pressed));
    EXPECT_EQ(seen[1].first, -c.key);       // registration order
    EXPECT_FALSE(quitWhenFirstHandlerRan);  // handlers run before the escape check
    EXPECT_EQ(loop.quitRequested, c.quits);
  }
  // A key GLFW 2 had no code for reaches nobody.
  seen.clear();
  glfw::deliverKey(GLFW_KEY_PRINT_SCREEN, GLFW_PRESS);
  EXPECT_TRUE(seen.empty());
}

TEST(GameLoopInput, KeyTranslationTable) {
  // Every GLFW 3 key lands on a distinct GLFW 2 code or is dropped, and the
  // way back finds the same key.
  std::vector<int> seen;
  for (int k = GLFW_KEY_SPACE; k <= GLFW_KEY_LAST; ++k) {
    int t = glfw::translateKey(k);
    if (t == glfw::KEY_UNKNOWN) continue;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), t), 0) << "key " << k;
    seen.push_back(t);
    EXPECT_EQ(glfw::untranslateKey(t), k);
  }
  EXPECT_EQ(glfw::translateKey(GLFW_KEY_PRINT_SCREEN), glfw::KEY_UNKNOWN);
  EXPECT_EQ(glfw::translateKey(GLFW_KEY_UNKNOWN), glfw::KEY_UNKNOWN);
  EXPECT_EQ(glfw::translateKey(GLFW_KEY_F25), glfw::KEY_F25);
  EXPECT_EQ(glfw::translateKey(GLFW_KEY_KP_9), glfw::KEY_KP_9);
}

TEST(GameLoopInput, MouseButtonsCallClickHandlersOnPressOnly) {
  GameLoop loop("QEL", nullptr);
  std::vector<int> clicks;
  loop.addOnClickEvent([&](int button) { clicks.push_back(button); });
  glfw::deliverMouseButton(GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS);
  glfw::deliverMouseButton(GLFW_MOUSE_BUTTON_RIGHT, GLFW_RELEASE);
  glfw::deliverMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
  EXPECT_EQ(clicks, (std::vector<int>{glfw::MOUSE_BUTTON_RIGHT, glfw::MOUSE_BUTTON_LEFT}));
}

// Menus open menus from inside handlers: a handler that registers another
// grows the list being walked. The new one takes part from the next event on.
TEST(GameLoopInput, HandlersRegisteredByHandlersRunFromTheNextEventOn) {
  GameLoop loop("QEL", nullptr);
  std::vector<std::string> seen;
  // A bound record of some size, so that the copy a moved list leaves
  // behind is what a stale walk would read.
  std::string name(64, 'k');
  loop.addOnKeyEvent([&, name](int, bool) {
    seen.push_back(name.substr(0, 1));
    for (int i = 0; i < 8; ++i) loop.addOnKeyEvent([&](int, bool) { seen.push_back("k+"); });
  });
  loop.addOnClickEvent([&, name](int) {
    seen.push_back("c");
    for (int i = 0; i < 8; ++i) loop.addOnClickEvent([&](int) { seen.push_back("c+"); });
  });
  glfw::deliverKey(GLFW_KEY_A, GLFW_PRESS);
  glfw::deliverMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
  EXPECT_EQ(seen, (std::vector<std::string>{"k", "c"}));
  seen.clear();
  glfw::deliverKey(GLFW_KEY_A, GLFW_PRESS);
  EXPECT_EQ(seen.size(), 1u + 8u);
  seen.clear();
  glfw::deliverMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
  EXPECT_EQ(seen.size(), 1u + 8u);
}

TEST(GameLoopRun, UpdateFunctionsAddedByUpdateFunctionsRunFromTheNextFrame) {
  static std::vector<int>* log;
  static GameLoop* running;
  std::vector<int> events;
  log = &events;
  GameLoop loop("QEL", nullptr);
  running = &loop;
  FakeClock clock;
  loop.setClock(&clock);
  loop.addOnUpdate([] {
    log->push_back(1);
    for (int i = 0; i < 8; ++i) running->addOnUpdate([] { log->push_back(2); });
  });
  int n = 0;
  loop.runScene([&](int32_t) {
    events.push_back(0);
    return ++n < 2 ? 0 : -1;
  });
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[0], 1);
  EXPECT_EQ(events[1], 0) << "none added in the first frame ran in it";
  EXPECT_EQ(std::count(events.begin(), events.end(), 2), 8);
}

TEST(GameLoopRun, EscapeEndsTheSceneAfterItsFrameAndLaterScenesRunNoFrame) {
  GameLoop loop("QEL", nullptr);
  FakeClock clock;
  loop.setClock(&clock);
  int frames = 0;
  loop.runScene([&](int32_t) {
    if (++frames == 2) glfw::deliverKey(GLFW_KEY_ESCAPE, GLFW_RELEASE);
    return 0;
  });
  EXPECT_EQ(frames, 2);
  loop.runScene([&](int32_t) { return ++frames; });
  EXPECT_EQ(frames, 2);
}

// The system's requests to end (a signal) quit the scene after the frame in
// which they arrived, as ESC does; one that came between scenes quits the
// next before its first frame. The last scene of an ending run runs after
// the quit, is not ended by the release of the ESC that quit, nor by a
// request that came before it began (a second one while the game saved),
// and ends on a new press or a new request; the quit stays set afterwards.
TEST(GameLoopRun, EndRequestsQuitAsEscapeAndTheLastSceneRunsAfterTheQuit) {
  GameLoop loop("QEL", nullptr);
  FakeClock clock;
  loop.setClock(&clock);
  int frames = 0;
  loop.runScene([&](int32_t) {
    if (++frames == 3) wux::system::requestEnd();
    return frames < 10 ? 0 : -1;
  });
  EXPECT_EQ(frames, 3);
  EXPECT_TRUE(loop.quitRequested);

  const auto request = [] { wux::system::requestEnd(); };
  const auto nothing = [] {};
  struct Case {
    const char* name;
    std::function<void()> before;  // between the scenes, as the game saves
    std::function<void()> ask;     // in frame 5 of the last scene
    int frames;                    // the last scene's frames
  } cases[] = {
      {"the release of the ESC that quit", nothing,
       [] { glfw::deliverKey(GLFW_KEY_ESCAPE, GLFW_RELEASE); }, 10},
      {"ESC pressed anew", nothing, [] { glfw::deliverKey(GLFW_KEY_ESCAPE, GLFW_PRESS); }, 5},
      {"an end request", nothing, request, 5},
      {"nothing", nothing, nothing, 10},
      {"an end request as the game saved", request, nothing, 10},
      {"one as the game saved, one in the scene", request, request, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    int last = 0;
    loop.runLastScene([&](int32_t) {
      if (++last == 5) c.ask();
      return last < 10 ? 0 : -1;
    });
    EXPECT_EQ(last, c.frames);
    EXPECT_TRUE(loop.quitRequested);
  }
}

TEST(GameLoopRun, AnEndRequestBetweenScenesQuitsTheNextBeforeItsFirstFrame) {
  GameLoop loop("QEL", nullptr);
  FakeClock clock;
  loop.setClock(&clock);
  wux::system::requestEnd();
  int frames = 0;
  loop.runScene([&](int32_t) { return ++frames < 5 ? 0 : -1; });
  EXPECT_EQ(frames, 0);
  EXPECT_TRUE(loop.quitRequested);
}

TEST(GameLoopRun, UpdateFunctionsRunBeforeEachFrame) {
  static std::vector<int>* log;
  std::vector<int> events;
  log = &events;
  GameLoop loop("QEL", nullptr);
  FakeClock clock;
  loop.setClock(&clock);
  loop.addOnUpdate([] { log->push_back(1); });
  loop.addOnUpdate([] { log->push_back(2); });
  int n = 0;
  loop.runScene([&](int32_t) {
    events.push_back(0);
    return ++n < 2 ? 0 : -1;
  });
  EXPECT_EQ(events, (std::vector<int>{1, 2, 0, 1, 2, 0}));
}

struct FixedCase {
  int refreshRate;
  int vsync;
  double step;
  std::vector<uint32_t> delays;  // per frame, with no work in the frames
};

TEST(GameLoopPacing, FixedModes) {
  const FixedCase cases[] = {
      {60, 1, 1.0 / 60, {15, 15, 15}},
      {30, 1, 1.0 / 30, {32, 32, 32}},
      {60, 2, 1.0 / 30, {15, 15, 15}},
      {75, 1, 1.0 / 75, {}},
  };
  for (const FixedCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.refreshRate << " Hz, vsync " << c.vsync);
    qeltest::MapConfig config{{"refreshrate", std::to_string(c.refreshRate)},
                              {"vsync", std::to_string(c.vsync)}};
    GameLoop loop("QEL", &config);
    FakeClock clock;
    loop.setClock(&clock);
    std::vector<double> times, steps;
    std::vector<int32_t> states;
    const int32_t results[] = {0, 0, -1};
    loop.runScene([&](int32_t state) {
      states.push_back(state);
      times.push_back(loop.currentTime());
      steps.push_back(loop.deltaTime());
      return results[states.size() - 1];
    });
    ASSERT_EQ(times.size(), 3u);
    EXPECT_EQ(states, (std::vector<int32_t>{0, 0, 0}));
    for (int i = 0; i < 3; ++i) {
      EXPECT_DOUBLE_EQ(steps[i], c.step);
      EXPECT_NEAR(times[i], c.step * (i + 1), 1e-12);
    }
    EXPECT_EQ(clock.delays, c.delays);
    EXPECT_TRUE(clock.sleeps.empty());

    // The clock starts again at 0 in the next scene.
    int frames = 0;
    loop.runScene([&](int32_t) {
      times.push_back(loop.currentTime());
      return ++frames < 2 ? 0 : -1;
    });
    EXPECT_NEAR(times[3], c.step, 1e-12);
  }
}

// Settings past what the loop can use give way to their defaults with the
// usual line: a refresh rate beyond any display, a swap interval past four
// retraces or past a fixed step of 1/30 s, more samples than a window system
// offers. Up to those bounds a setting stands.
TEST(GameLoopPacing, SettingsPastTheirBoundsTakeTheDefault) {
  struct Case {
    std::string settings;
    int32_t refreshRate;
    uint32_t vsync;
    std::string fsaa;    // as the configuration then holds it
    std::string errors;  // after the file's name
  } cases[] = {
      {"vsync 1000000\nfsaa 33\n", 60, 1, "0",
       "vsync \"1000000\" cannot be used; the default 1 takes its place\n$HOME/config.txt: fsaa "
       "\"33\" cannot be used; the default 0 takes its place"},
      {"refreshrate 60\nvsync 3\nfsaa 32\n", 60, 1, "32",
       "vsync \"3\" cannot be used; the default 1 takes its place"},
      {"refreshrate 120\nvsync 4\n", 120, 4, "", ""},
      {"refreshrate 1000\nvsync 5\n", 1000, 1, "",
       "vsync \"5\" cannot be used; the default 1 takes its place"},
      {"refreshrate 0\nvsync 5\n", 0, 1, "", "vsync \"5\" cannot be used; the default 1 takes its place"},
      {"refreshrate 2147483647\nvsync 2\n", 60, 2, "",
       "refreshrate \"2147483647\" cannot be used; the default 60 takes its place"},
  };
  qeltest::TempLayout layout;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    qeltest::TempLayout::put(layout.home / "config.txt", c.settings);
    wux::system::ConfigFile config(wux::file::Path("$HOME/config.txt"));
    testing::internal::CaptureStderr();
    std::optional<GameLoop> loop;
    loop.emplace("QEL", &config);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              c.errors.empty() ? "" : "$HOME/config.txt: " + c.errors + "\n");
    EXPECT_EQ(loop->refreshRate, c.refreshRate);
    EXPECT_EQ(loop->vsync, c.vsync);
    EXPECT_EQ(config.get("fsaa", ""), c.fsaa);
    FakeClock clock;
    loop->setClock(&clock);
    loop->runScene([](int32_t) { return -1; });
    EXPECT_LE(loop->deltaTime(), 1.0 / 20 + 1e-12);
  }
}

TEST(GameLoopPacing, AFrameThatOverranDoesNotWait) {
  for (int rate : {60, 30}) {
    SCOPED_TRACE(rate);
    qeltest::MapConfig config{{"refreshrate", std::to_string(rate)}};
    GameLoop loop("QEL", &config);
    FakeClock clock;
    loop.setClock(&clock);
    const double work[] = {0.040, 0.010, 0.0};
    int n = 0;
    loop.runScene([&](int32_t) {
      clock.work(work[n]);
      return ++n < 3 ? 0 : -1;
    });
    const uint32_t budget = rate == 60 ? 15 : 32;
    // 40 ms: no wait; 10 ms: the rest of the budget; nothing: all of it.
    EXPECT_EQ(clock.delays, (std::vector<uint32_t>{budget - 10, budget}));
  }
}

// Devices read as states are sampled while the loop waits: after every
// slice of the wait, the slices adding up to the wait the frame had; a frame
// without a wait still samples once before its swap.
TEST(GameLoopPacing, BetweenFramesFunctionsRunThroughTheWait) {
  static std::vector<uint32_t>* samples;  // the clock's ticks at each call
  static FakeClock* ticking;
  struct Case {
    int rate;
    double work;  // per frame
    std::vector<uint32_t> delays;
  } cases[] = {
      {60, 0.0, {8, 7}},
      {30, 0.004, {8, 8, 8, 4}},
      {60, 0.020, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, work " << c.work);
    qeltest::MapConfig config{{"refreshrate", std::to_string(c.rate)}};
    GameLoop loop("QEL", &config);
    FakeClock clock;
    ticking = &clock;
    std::vector<uint32_t> seen;
    samples = &seen;
    loop.setClock(&clock);
    void (*sample)() = [] { samples->push_back(ticking->ms); };
    loop.addBetweenFrames(sample);
    loop.addBetweenFrames(sample);  // the same function: called once
    uint32_t frameEnd = 0;
    loop.runScene([&](int32_t) {
      clock.work(c.work);
      frameEnd = clock.ms;
      return -1;
    });
    EXPECT_EQ(clock.delays, c.delays);
    std::vector<uint32_t> expected;
    uint32_t at = frameEnd;
    for (uint32_t d : c.delays) expected.push_back(at += d);
    if (c.delays.empty()) expected.push_back(frameEnd);
    EXPECT_EQ(seen, expected);
  }
}

TEST(GameLoopPacing, MeasuredStepIsClampedAndTheClockKeptInStep) {
  // Refresh rate 0 measures; a refresh rate with vsync 0 measures too rather
  // than leaving the clock without a step.
  for (auto [rate, vsync] : {std::pair{0, 1}, std::pair{60, 0}, std::pair{30, 0}}) {
    SCOPED_TRACE(testing::Message() << rate << " Hz, vsync " << vsync);
    qeltest::MapConfig config{{"refreshrate", std::to_string(rate)},
                              {"vsync", std::to_string(vsync)}};
    GameLoop loop("QEL", &config);
    FakeClock clock;
    loop.setClock(&clock);
    // Work done by the frame before each clock reading: the first reading
    // follows runScene's own at once, so its frame is measured at 0.
    const double work[] = {0.050, 0.005, 0.020, 0.0};
    std::vector<double> steps, times;
    int n = 0;
    loop.runScene([&](int32_t) {
      steps.push_back(loop.deltaTime());
      times.push_back(loop.currentTime());
      clock.work(work[n]);
      clock.delays.clear();  // pacing waits are checked elsewhere
      return ++n < 4 ? 0 : -1;
    });
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_DOUBLE_EQ(steps[0], 1.0 / 60);  // measured 0: slept up to 1/60
    EXPECT_DOUBLE_EQ(steps[1], 1.0 / 30);  // measured 50 ms: clamped
    EXPECT_DOUBLE_EQ(steps[2], 1.0 / 60);  // measured 5 ms: slept the rest
    EXPECT_NEAR(steps[3], 0.020, 1e-9);    // within bounds: as measured
    EXPECT_NEAR(times[0], 10.0 + 1.0 / 60, 1e-9);
    EXPECT_NEAR(times[1], times[0] + 1.0 / 30, 1e-9);
    ASSERT_EQ(clock.setTimes.size(), 1u);
    EXPECT_NEAR(clock.setTimes[0], times[1], 1e-12);
    ASSERT_GE(clock.sleeps.size(), 2u);
    EXPECT_NEAR(clock.sleeps[1], 1.0 / 60 - 0.005, 1e-9);
  }
}

TEST(GameLoopRun, OnlyTheFirstOpenGlErrorIsPrinted) {
  GameLoop loop("Errors", nullptr);
  FakeClock clock;
  loop.setClock(&clock);
  testing::internal::CaptureStdout();
  int n = 0;
  loop.runScene([&](int32_t) {
    glEnable(0xFFFF);  // GL_INVALID_ENUM
    return ++n < 2 ? 0 : -1;
  });
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "Errors: OpenGL error: 0x0500\n");
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));  // later errors are read and dropped
}

TEST(FPSCounter, StartsAtSixtyAndFollowsStamps) {
  wux::system::FPSCounter counter(100.0);
  EXPECT_NEAR(counter.fps(), 128.0f / (127.0f / 60.0f), 0.05f);
  for (int i = 1; i <= 128; ++i) counter.update(100.0 + i / 30.0);
  EXPECT_NEAR(counter.fps(), 128.0f / (127.0f / 30.0f), 0.05f);
}

}  // namespace

namespace {

TEST(GameLoopText, TextsUseTheDataFolderFontMadeOnce) {
  namespace fs = std::filesystem;
  const fs::path lib = fs::path(QEL_TEST_BINARY_DIR) / ("lib-" + std::to_string(getpid()));
  fs::create_directories(lib);
  struct Cleanup {
    fs::path dir;
    ~Cleanup() {
      wux::file::Path::resetRoots();
      fs::remove_all(dir);
    }
  } cleanup{lib};
  wux::file::Path::initialize((lib / "qel").string());
  GameLoop loop("QEL", nullptr);
  try {
    loop.createText("A", wux::video::RED);
    ADD_FAILURE() << "a missing font made a text";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("$LIB/font.ttf"), std::string::npos) << e.what();
  }
  fs::create_symlink("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", lib / "font.ttf");
  auto wide = loop.createText("AAAA", wux::video::RED);
  auto narrow = loop.createText("A", wux::video::RED);
  ASSERT_TRUE(wide && narrow);
  EXPECT_GT(narrow->width, 0.0f);
  EXPECT_GT(wide->width, 3 * narrow->width);
  // Screen units: 480 pixels are 2 units, so a 16-pixel font is under 0.1 high.
  EXPECT_GT(narrow->height, 0.0f);
  EXPECT_LT(narrow->height, 0.15f);
}

}  // namespace

// Keys typed on the X server itself (XTest), arriving through GLFW's own
// callbacks inside the swap.
namespace {

TEST(GameLoopInput, RealKeyEventsArriveInsideTheSwap) {
  qeltest::XTest x;
  ASSERT_TRUE(x.ready()) << x.error();
  GameLoop loop("QEL", nullptr);
  std::vector<std::pair<int, bool>> seen;
  loop.addOnKeyEvent([&](int key, bool pressed) { seen.emplace_back(key, pressed); });
  // No window manager: keys go to the window under the pointer.
  x.moveTo(20, 20);
  for (int i = 0; i < 20; ++i) loop.screen().swap();

  auto typeAndWait = [&](unsigned long keysym, bool press, size_t count) {
    x.key(keysym, press);
    for (int i = 0; i < 500 && seen.size() < count; ++i) {
      loop.screen().swap();
      usleep(1000);
    }
  };
  typeAndWait(0xff0d /* Return */, true, 1);
  typeAndWait(0xff0d, false, 2);
  ASSERT_EQ(seen.size(), 2u) << "the window never got the keyboard";
  EXPECT_EQ(seen[0], std::make_pair(int(glfw::KEY_ENTER), true));
  EXPECT_EQ(seen[1], std::make_pair(int(glfw::KEY_ENTER), false));
  EXPECT_FALSE(loop.quitRequested);  // Enter is 257 in GLFW 3 terms, and must not quit

  typeAndWait('p', true, 3);
  typeAndWait('p', false, 4);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[2], std::make_pair(int('P'), true));  // printable keys as upper case

  typeAndWait(0xff1b /* Escape */, true, 5);
  typeAndWait(0xff1b, false, 6);
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[4], std::make_pair(int(glfw::KEY_ESC), true));
  EXPECT_TRUE(loop.quitRequested);
}

}  // namespace

// The pointer as the window's motion events place it. Reading it sends
// nothing to the X server: a frame that reads it never waits for the
// server's answer (which, while the server copies out the last frame, takes
// milliseconds).
namespace {

TEST(GameLoopInput, ThePointerComesFromTheWindowsEventsWithoutAskingTheDisplay) {
  qeltest::XTest x;
  ASSERT_TRUE(x.ready()) << x.error();
  GameLoop loop("QEL", nullptr);  // at the top left of the screen: no window manager
  int mx = -1, my = -1;
  const auto moveAndFind = [&](int px, int py) {
    for (int i = 0; i < 500 && !(mx == px && my == py); ++i) {
      // Sent again now and then: the server may carry out GLFW's warp,
      // sent on GLFW's own connection, after a move sent on this one.
      if (i % 100 == 0) x.moveTo(px, py);
      loop.screen().swap();
      glfw::getMousePos(&mx, &my);
      usleep(1000);
    }
    EXPECT_EQ(mx, px);
    EXPECT_EQ(my, py);
  };
  moveAndFind(30, 40);
  moveAndFind(200, 100);
  glfw::setMousePos(300, 200);  // GLFW reports no motion for its own warp
  glfw::getMousePos(&mx, &my);
  EXPECT_EQ(mx, 300);
  EXPECT_EQ(my, 200);
  // Nor for a later move of the player's that ends on the warp's spot: the
  // pointer is still found there.
  moveAndFind(30, 40);
  moveAndFind(300, 200);
  // Within a tenth of a second, however few frames pass: a game slowed to a
  // few frames a second would go on walking toward where it last found the
  // pointer for seconds.
  glfw::setMousePos(300, 200);
  moveAndFind(30, 40);
  x.moveTo(300, 200);
  for (int i = 0; i < 3 && !(mx == 300 && my == 200); ++i) {
    usleep(120000);
    loop.screen().swap();
    glfw::getMousePos(&mx, &my);
  }
  EXPECT_EQ(mx, 300);
  EXPECT_EQ(my, 200);

  // GLFW's own connection numbers every request it sends.
  void* glfwLibrary = dlopen("libglfw.so.3", RTLD_NOW | RTLD_NOLOAD);
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(glfwLibrary, nullptr);
  ASSERT_NE(x11, nullptr);
  auto display = reinterpret_cast<void* (*)()>(dlsym(glfwLibrary, "glfwGetX11Display"));
  auto nextRequest = reinterpret_cast<unsigned long (*)(void*)>(dlsym(x11, "XNextRequest"));
  ASSERT_NE(display, nullptr);
  ASSERT_NE(nextRequest, nullptr);
  const unsigned long before = nextRequest(display());
  for (int i = 0; i < 10; ++i) glfw::getMousePos(&mx, &my);
  EXPECT_EQ(nextRequest(display()), before);
  dlclose(x11);
  dlclose(glfwLibrary);
}

// A window moved under a still pointer: no motion comes, yet the pointer now
// lies elsewhere in the window, and a game walking toward it must not walk on
// for the polls until it would ask anyway. It is found as soon as a poll sees
// the move.
TEST(GameLoopInput, ThePointerIsFoundAnewWhenTheWindowMovesUnderIt) {
  qeltest::XTest x;
  ASSERT_TRUE(x.ready()) << x.error();
  GameLoop loop("QEL", nullptr);  // at the top left of the screen: no window manager
  void* glfwLibrary = dlopen("libglfw.so.3", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(glfwLibrary, nullptr);
  auto current =
      reinterpret_cast<decltype(&glfwGetCurrentContext)>(dlsym(glfwLibrary, "glfwGetCurrentContext"));
  auto moveWindow =
      reinterpret_cast<decltype(&glfwSetWindowPos)>(dlsym(glfwLibrary, "glfwSetWindowPos"));
  ASSERT_NE(current, nullptr);
  ASSERT_NE(moveWindow, nullptr);
  ASSERT_NE(current(), nullptr);

  int mx = -1, my = -1;
  for (int i = 0; i < 500 && !(mx == 100 && my == 100); ++i) {
    if (i % 100 == 0) x.moveTo(100, 100);
    loop.screen().swap();
    glfw::getMousePos(&mx, &my);
    usleep(1000);
  }
  ASSERT_EQ(mx, 100);
  ASSERT_EQ(my, 100);
  loop.screen().swap();  // a poll without news

  moveWindow(current(), 40, 30);
  for (int i = 0; i < 5 && !(mx == 60 && my == 70); ++i) {
    usleep(20000);  // the server's notice of the move arrives
    loop.screen().swap();
    glfw::getMousePos(&mx, &my);
  }
  EXPECT_EQ(mx, 60);
  EXPECT_EQ(my, 70);
  moveWindow(current(), 0, 0);
  dlclose(glfwLibrary);
}

}  // namespace
