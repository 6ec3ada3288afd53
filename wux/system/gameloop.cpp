#include "wux/system/gameloop.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "ovn/ovn.h"
#include "wux/audio/music.h"
#include "wux/file/path.h"
#include "wux/system/endrequests.h"
#include "wux/video/glfw.h"

namespace wux::system {

namespace glfw = wux::video::glfw;

namespace {
GameLoop* loopInstance = nullptr;
bool errorReported = false;
}  // namespace

uint32_t GameLoop::Clock::ticks() { return OVN_getTicks(); }
void GameLoop::Clock::delay(uint32_t milliseconds) { OVN_delay(milliseconds); }
double GameLoop::Clock::time() { return glfw::getTime(); }
void GameLoop::Clock::setTime(double seconds) { glfw::setTime(seconds); }
void GameLoop::Clock::sleep(double seconds) { glfw::sleep(seconds); }

GameLoop::GameLoop(std::string windowTitle, Config* config)
    : title(std::move(windowTitle)), endRequestsTaken(endRequests()) {
  if (config == nullptr) {
    ownConfig = std::make_unique<NullConfig>();
    config = ownConfig.get();
  }
  settings = config;
  wux::audio::Music::initialize();
  wux::audio::Music::setVolume(0.0f);  // the application sets the configured volume
  loopInstance = this;
  try {
    openWindow();
  } catch (...) {
    loopInstance = nullptr;
    throw;
  }
}

GameLoop::GameLoop(std::string windowTitle, Config* config, NoWindow)
    : title(std::move(windowTitle)), endRequestsTaken(endRequests()) {
  if (config == nullptr) {
    ownConfig = std::make_unique<NullConfig>();
    config = ownConfig.get();
  }
  settings = config;
  loopInstance = this;
}

void GameLoop::openWindow() {
  // A size the display cannot give would end the run in the window system.
  const wux::video::Screen::Size largest = wux::video::Screen::largestWindow();
  const int32_t width = settings->get("window.size.x", int32_t{640}, 1, largest.width);
  const int32_t height = settings->get("window.size.y", int32_t{480}, 1, largest.height);
  const bool fullscreen = settings->get("fullscreen", false);
  window = std::make_unique<wux::video::Screen>(width, height, fullscreen);
  // A negative rate, swap interval or sample count has no meaning.
  refreshRate = settings->get("refreshrate", int32_t{60}, 0, MAX_REFRESH_RATE);
  // A fixed step of vsync / refreshrate stays within MAX_STEP.
  const int32_t swaps =
      refreshRate == 0 ? MAX_SWAP_INTERVAL
                       : std::clamp(int32_t(refreshRate * MAX_STEP + 1e-9), 1, MAX_SWAP_INTERVAL);
  vsync = static_cast<uint32_t>(settings->get("vsync", int32_t{1}, 0, swaps));
  const int32_t fsaa = settings->get("fsaa", int32_t{0}, 0, MAX_SAMPLES);
  window->on(vsync, static_cast<uint32_t>(fsaa));

  context = &wux::video::GraphicContext::instance();
  context->initialize();  // a window made after an earlier one has a fresh context

  glfw::setWindowTitle(title.c_str());
  glfw::enable(glfw::KEY_REPEAT);
  glfw::setKeyCallback(key);
  glfw::setMouseButtonCallback(mouseButton);
}

GameLoop::~GameLoop() {
  font.reset();  // its textures need the window's context
  if (window) {
    glfw::setKeyCallback(nullptr);
    glfw::setMouseButtonCallback(nullptr);
    window.reset();
  }
  if (loopInstance == this) loopInstance = nullptr;
}

GameLoop& GameLoop::instance() {
  if (loopInstance == nullptr) throw std::logic_error("GameLoop: no game loop");
  return *loopInstance;
}

void GameLoop::addOnKeyEvent(KeyHandler handler) { keyHandlers.push_back(std::move(handler)); }
void GameLoop::addOnClickEvent(ClickHandler handler) {
  clickHandlers.push_back(std::move(handler));
}
void GameLoop::addOnUpdate(void (*function)()) { updateFunctions.push_back(function); }
void GameLoop::addBetweenFrames(void (*function)()) {
  if (function != nullptr &&
      std::find(betweenFrames.begin(), betweenFrames.end(), function) == betweenFrames.end())
    betweenFrames.push_back(function);
}
void GameLoop::quit() { quitRequested = true; }
void GameLoop::setTitle(std::string windowTitle) {
  title = std::move(windowTitle);
  if (window) glfw::setWindowTitle(title.c_str());
}
Config& GameLoop::config() { return *settings; }
wux::video::Screen& GameLoop::screen() {
  if (!window) throw std::logic_error("GameLoop: no window");
  return *window;
}
wux::video::GraphicContext& GameLoop::graphicContext() {
  if (context == nullptr) throw std::logic_error("GameLoop: no window");
  return *context;
}
void GameLoop::setClock(Clock* c) { clock = c != nullptr ? c : &realClock; }

std::unique_ptr<wux::video::Text> GameLoop::createText(std::string_view text,
                                                       wux::video::Color color) {
  if (!font)
    font = std::make_unique<wux::video::Font>(graphicContext(), screen(),
                                              wux::file::Path("$LIB/font.ttf"));
  return font->createText(text, color);
}

void GameLoop::runScene(Frame frame) {
  if (!window) throw std::logic_error("GameLoop: no window");
  uint32_t ticks = clock->ticks();
  double t0 = clock->time();
  int32_t result = 0;
  // A refresh rate with vsync 0 has no fixed step: it is measured instead.
  const bool fixedStep = refreshRate != 0 && vsync != 0;
  if (fixedStep) {
    time = 0.0;
    timeStep = double(vsync) / double(refreshRate);
  }
  takeEndRequests();  // one that came while no scene ran
  while (result >= 0 && !quitRequested) {
    advanceClock(t0, fixedStep);
    wux::audio::Music::update();
    // By index over the count at the start: a function may add others,
    // which run from the next frame on.
    for (size_t i = 0, n = updateFunctions.size(); i < n; ++i) updateFunctions[i]();
    result = frame(result);
    checkError();
    paceAndSwap(ticks);
    takeEndRequests();
  }
}

void GameLoop::runLastScene(Frame frame) {
  // The run stays ended however the scene ends, by a throw too.
  struct Ending {
    GameLoop& loop;
    bool quitting;
    ~Ending() {
      loop.inLastScene = false;
      loop.quitRequested = loop.quitRequested || quitting;
    }
  } ending{*this, quitRequested};
  quitRequested = false;
  inLastScene = true;
  // The requests that came while the run ended (a second one while the game
  // saved) are taken: only one made while the scene runs ends it.
  endRequestsTaken = endRequests();
  runScene(std::move(frame));
}

// The close box and the system's requests end the game as ESC does; only
// those that came since the last look count.
void GameLoop::takeEndRequests() {
  const uint32_t requests = endRequests();
  const bool closed = glfw::takeCloseRequest();
  if (requests == endRequestsTaken && !closed) return;
  endRequestsTaken = requests;
  quit();
}

void GameLoop::advanceClock(double& t0, bool fixedStep) {
  if (fixedStep) {
    time += timeStep;
    return;
  }
  constexpr double MIN_STEP = 1.0 / 60.0;
  double now = clock->time();
  timeStep = now - t0;
  if (timeStep > 11.0 / 300.0) {
    // A long frame (a load, a breakpoint) counts as one slow frame.
    timeStep = MAX_STEP;
    now = t0 + MAX_STEP;
    clock->setTime(now);
  } else if (timeStep < MIN_STEP) {
    clock->sleep(MIN_STEP - timeStep);
    timeStep = MIN_STEP;
    now = t0 + MIN_STEP;
  }
  time = now;
  t0 = now;
}

void GameLoop::paceAndSwap(uint32_t& ticks) {
  if (!drawing) {
    runBetweenFrames();
    glfw::pollEvents();  // what the swap would have done besides
    return;
  }
  uint32_t budget = 0;
  if (refreshRate == 30) budget = 32;
  if (refreshRate == 60) budget = 15;
  if (budget == 0) {
    runBetweenFrames();
    window->swap();
    return;
  }
  // Unsigned on purpose: an overrun wraps to a large value and waits not.
  const uint32_t remaining = ticks + budget - clock->ticks();
  if (remaining > 0 && remaining < budget + 1)
    wait(remaining);
  else
    runBetweenFrames();
  window->swap();
  ticks = clock->ticks();
}

void GameLoop::wait(uint32_t milliseconds) {
  // Sliced only for those who sample between frames: the slices add up to
  // the wait, whatever the clock does meanwhile.
  if (betweenFrames.empty()) {
    clock->delay(milliseconds);
    return;
  }
  while (milliseconds > 0) {
    const uint32_t slice = std::min(milliseconds, WAIT_SLICE);
    clock->delay(slice);
    milliseconds -= slice;
    runBetweenFrames();
  }
}

void GameLoop::runBetweenFrames() {
  for (void (*function)() : betweenFrames) function();
}

void GameLoop::key(int k, int action) {
  if (loopInstance != nullptr) loopInstance->onKeyEvent(k, action);
}

void GameLoop::mouseButton(int button, int action) {
  if (loopInstance != nullptr) loopInstance->onMouseButtonEvent(button, action);
}

void GameLoop::onKeyEvent(int k, int action) {
  const bool pressed = action == glfw::PRESS;
  // A handler may register handlers (menus opening menus): walk by index over
  // the count at the start, and call a copy, as adding may move the list.
  for (size_t i = 0, n = keyHandlers.size(); i < n; ++i) {
    const KeyHandler handler = keyHandlers[i];
    handler(k, pressed);
  }
  // In the last scene only a new press counts: the release of the ESC that
  // ended the game would end it at once.
  if (k == glfw::KEY_ESC && (pressed || !inLastScene)) quit();
}

void GameLoop::onMouseButtonEvent(int button, int action) {
  if (action != glfw::PRESS) return;
  for (size_t i = 0, n = clickHandlers.size(); i < n; ++i) {
    const ClickHandler handler = clickHandlers[i];
    handler(button);
  }
}

void GameLoop::checkError() {
  const GLenum error = glGetError();
  if (error == GL_NO_ERROR || errorReported) return;
  errorReported = true;
  std::printf("%s: OpenGL error: 0x%04X\n", title.c_str(), unsigned(error));
  std::fflush(stdout);
}

FPSCounter::FPSCounter() : FPSCounter(glfw::getTime()) {}

FPSCounter::FPSCounter(double now) {
  for (uint32_t i = 0; i < stamps.size(); ++i)
    stamps[i] = float(now - double(stamps.size() - i) / 60.0);
}

void FPSCounter::update(double t) {
  stamps[index] = float(t);
  index = (index + 1) % stamps.size();
}

float FPSCounter::fps() const {
  // The newest stamp is just behind the index, the oldest at it.
  const float newest = stamps[(index + stamps.size() - 1) % stamps.size()];
  const float oldest = stamps[index];
  return float(stamps.size()) / (newest - oldest);
}

}  // namespace wux::system
