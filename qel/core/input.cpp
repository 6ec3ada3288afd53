/*
 * Turns devices into Input records. assignMouse and assignJoystick each create a record and add a
 * task to the scene's second list. On every run that task reads its device and routes four
 * buttons, by input->state, either to input->buttons or to input->gui.buttons, clearing the other
 * set. Joysticks are read through VirtualJoystick::update, which maps physical buttons to virtual
 * ones, merges presses that sampleJoysticks latched between frames, and shapes the stick. The
 * file-scope buffers are sized at initialisation, and every device read goes through
 * joystickDevice.
 */
#include "qel/core/input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "qel/core/wiring.h"
#include "wux/system/config.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"
#include "wux/video/camera.h"
#include "wux/video/glfw.h"
#include "wux/video/screen.h"

namespace qel {

namespace glfw = wux::video::glfw;
using wux::base::curry;
using Buttons = VirtualJoystick::Buttons;

namespace {

constexpr int KEY_C = 67;
constexpr float CURSOR_HEIGHT = 0.7f;

JoystickDevice defaultDevice;
JoystickDevice& joystickDevice() {
  JoystickDevice* d = wiring().joystickDevice;
  // Falls back to the GLFW-backed default when the wiring installs no device.
  return d ? *d : defaultDevice;
}

// The one buffer of pushedButtonIndex: grows to the largest count seen.
std::vector<uint8_t> pushedBuffer;

// Per joystick and physical button: DOWN when the last read (an update or a
// sample) found it down, LATCHED when a sample since the last update saw it
// go down; sized when a VirtualJoystick of it is initialised (empty: nobody
// reads it, so it is not sampled). Only a button going down latches, so one
// held at an update and let go before the next is not pressed a frame longer.
// The sample buffer grows to the largest count among them.
constexpr uint8_t DOWN = 1, LATCHED = 2;
std::array<std::vector<uint8_t>, MAX_STICKS> sampledPresses;
std::vector<uint8_t> sampleBuffer;

constexpr std::array<std::string_view, VirtualJoystick::BUTTON_COUNT> BUTTON_NAMES = {
    "攻撃  決定", "ロマン技  取り消し",
    "回避",       "メニュー呼び出し",
    "照準モード", "上移動",
    "下移動",     "左移動",
    "右移動",
};

// Numbers 0 to MAX_STICKS-1 map directly to GLFW indices; any other gives -1, and the device
// methods then return 0 or false without calling GLFW.
int glfwIndex(uint32_t joystick) { return joystick < MAX_STICKS ? int(joystick) : -1; }

// Example: physical button 11 defaults to Buttons(11 % 9), which is evade.
Buttons defaultButton(size_t i) { return Buttons(i % VirtualJoystick::BUTTON_COUNT); }

// Writes the four buttons into the routed set and clears the other.
void route(bool* to, bool* other, const bool (&b)[4]) {
  // other is null only in guiPointer, where the game buttons are cleared separately before
  // routing.
  for (int i = 0; i < 4; ++i) {
    to[i] = b[i];
    if (other) other[i] = false;
  }
}

struct MouseRecord {
  wux::system::Scene* scene;
  Input* input;
  int32_t wheel;
};

void centrePointer(wux::system::Scene& scene) {
  auto& screen = scene.gameLoop->screen();
  glfw::setMousePos(screen.width() / 2, screen.height() / 2);
}

int32_t mouseTask(MouseRecord* r, int32_t) {
  Input* input = r->input;
  if (glfw::getKey(KEY_C) == glfw::PRESS) centrePointer(*r->scene);
  int mx = 0, my = 0;
  glfw::getMousePos(&mx, &my);
  auto& screen = r->scene->gameLoop->screen();
  const float hw = float(screen.width()) / 2.0f;
  const float hh = float(screen.height()) / 2.0f;

  int32_t wheel = glfw::getMouseWheel();
  // The third button is a change of the wheel counter since the last run, so any wheel movement
  // reads as one pressed frame.
  const bool b[4] = {
      glfw::getMouseButton(glfw::MOUSE_BUTTON_LEFT) == glfw::PRESS,
      glfw::getMouseButton(glfw::MOUSE_BUTTON_RIGHT) == glfw::PRESS,
      wheel != r->wheel,
      glfw::getKey(glfw::KEY_SPACE) == glfw::PRESS,
  };
  r->wheel = wheel;

  if (input->state == Input::State::guiPointer) {
    for (bool& x : input->buttons) x = false;
    // The pointer is measured from the window centre and divided by half the height, so x can pass
    // 1 on a wide window. Example: at (1280, 360) on 1280x720, x = 640 / 360 ≈ 1.78. The cursor
    // does not move in this state.
    input->gui.stick = Vector3((float(mx) - hw) / hh, (hh - float(my)) / hh, 0.0f);
    route(input->gui.buttons, nullptr, b);
    return 0;
  }
  // Screen y grows downward, so hh - my makes up positive; both axes are clamped to [-1, 1] before
  // the camera ray is cast.
  const float x = std::clamp((float(mx) - hw) / hw, -1.0f, 1.0f);
  const float y = std::clamp((hh - float(my)) / hh, -1.0f, 1.0f);
  // Without a camera the cursor keeps its last position.
  if (const wux::video::Camera* camera = r->scene->camera())
    input->cursor = getWorldCursorPosition(*camera, x, y);
  if (input->state == Input::State::game)
    route(input->buttons, input->gui.buttons, b);
  else
    route(input->gui.buttons, input->buttons, b);
  return 0;
}

struct JoystickRecord {
  wux::base::Delegate<Vector3()> origin;
  VirtualJoystick joystick;
  wux::system::GameLoop* loop;
  Input* input;
};

int32_t joystickTask(JoystickRecord* r, int32_t) {
  VirtualJoystick& j = r->joystick;
  Input* input = r->input;
  j.update();
  const double dt = r->loop->deltaTime();
  // Only the first four virtual buttons reach Input; aimMode and the move buttons act through the
  // cursor and the stick.
  const bool b[4] = {j.pressed[0], j.pressed[1], j.pressed[2], j.pressed[3]};
  if (input->state == Input::State::guiPointer) {
    input->gui.stick = Vector3(j.x, j.y, 0.0f);
    route(input->gui.buttons, nullptr, b);
    return 0;
  }
  // While aimMode is held, the cursor moves relatively at 10 units per second at full deflection.
  // Example: x = 0.5 for dt = 0.016 moves it by 0.08. Otherwise the cursor sits within 2.5 units
  // of origin().
  if (j.pressed[VirtualJoystick::aimMode]) {
    input->cursor.x += float(double(j.x) * dt * 10.0);
    input->cursor.y += float(double(j.y) * dt * 10.0);
  } else {
    const Vector3 o = r->origin();
    input->cursor.x = o.x + j.x * 2.5f;
    input->cursor.y = o.y + j.y * 2.5f;
  }
  input->cursor.z = CURSOR_HEIGHT;
  if (input->state == Input::State::game)
    route(input->buttons, input->gui.buttons, b);
  else
    route(input->gui.buttons, input->buttons, b);
  return 0;
}

}  // namespace

// ---- Devices ----

bool JoystickDevice::present(uint32_t j) {
  // glfwIndex is tested first so that an out-of-range number never reaches GLFW.
  return glfwIndex(j) >= 0 && glfw::getJoystickParam(glfwIndex(j), glfw::PRESENT) != 0;
}
int32_t JoystickDevice::axisCount(uint32_t j) {
  // A negative count from the driver reads as 0.
  return glfwIndex(j) < 0 ? 0 : std::max(0, glfw::getJoystickParam(glfwIndex(j), glfw::AXES));
}
int32_t JoystickDevice::buttonCount(uint32_t j) {
  return glfwIndex(j) < 0 ? 0 : std::max(0, glfw::getJoystickParam(glfwIndex(j), glfw::BUTTONS));
}
int32_t JoystickDevice::axes(uint32_t j, float* out, int32_t count) {
  return glfwIndex(j) < 0 ? 0 : glfw::getJoystickPos(glfwIndex(j), out, count);
}
int32_t JoystickDevice::buttons(uint32_t j, uint8_t* out, int32_t count) {
  return glfwIndex(j) < 0 ? 0 : glfw::getJoystickButtons(glfwIndex(j), out, count);
}

// ---- VirtualJoystick ----

void VirtualJoystick::initialize(uint32_t stick, std::span<const Buttons> configured) {
  joystick = stick;
  // A number from the configuration may be anything: past the last joystick
  // there is nothing to read. Counts are capped so a broken driver cannot
  // make us allocate wildly.
  const bool known = stick < MAX_STICKS;
  const auto buttonCount =
      known ? size_t(std::clamp(joystickDevice().buttonCount(stick), 0, 1024)) : 0;
  const auto axisCount = known ? size_t(std::clamp(joystickDevice().axisCount(stick), 0, 1024)) : 0;
  rawButtons.assign(buttonCount, 0);
  axes.assign(axisCount, 0.0f);
  // Only known sticks get a sample record; sampleBuffer only grows, since every joystick's samples
  // share it.
  if (known) {
    sampledPresses[stick].assign(buttonCount, 0);
    if (sampleBuffer.size() < buttonCount) sampleBuffer.resize(buttonCount);
  }
  // The map covers every physical button and every configured entry. Example: with 12 buttons and
  // 3 configured entries, buttons 3 to 11 take 3, 4, 5, 6, 7, 8, 0, 1, 2.
  const size_t n = std::max(buttonCount, configured.size());
  map.resize(n);
  for (size_t i = 0; i < n; ++i) {
    Buttons b = i < configured.size() ? configured[i] : defaultButton(i);
    map[i] = uint32_t(b) < BUTTON_COUNT ? b : defaultButton(i);
  }
}

void VirtualJoystick::update() {
  x = 0.0f;
  y = 0.0f;
  for (bool& p : pressed) p = false;

  const int32_t nb =
      joystickDevice().buttons(joystick, rawButtons.data(), int32_t(rawButtons.size()));
  // Taking map entries mod BUTTON_COUNT keeps the pressed index below 9 whatever map holds.
  for (int32_t i = 0; i < nb && size_t(i) < rawButtons.size() && size_t(i) < map.size(); ++i)
    if (rawButtons[size_t(i)] != 0) pressed[map[size_t(i)] % BUTTON_COUNT] = true;
  if (joystick < MAX_STICKS) {
    // Pressed and released again since the last update: one press now.
    std::vector<uint8_t>& seen = sampledPresses[joystick];
    for (size_t i = 0; i < seen.size(); ++i) {
      // A latched press counts even when the button is up again. The state is then rewritten from
      // this read alone, which clears LATCHED so that each press counts once.
      if ((seen[i] & LATCHED) != 0 && i < map.size()) pressed[map[i] % BUTTON_COUNT] = true;
      const bool down = int32_t(i) < nb && i < rawButtons.size() && rawButtons[i] != 0;
      seen[i] = down ? DOWN : 0;
    }
  }

  // Unless at least two axes are read, the stick stays at 0 and only the move buttons set it.
  if (axes.size() >= 2 && joystickDevice().axes(joystick, axes.data(), int32_t(axes.size())) >= 2) {
    x = axes[0];
    y = axes[1];
    const float r2 = x * x + y * y;
    // A radius over 1 is cut back to the unit circle, and a radius of 0.5 or less gives 0. In
    // between, both axes are scaled by (r - 0.5) / 0.5. Example: (0.45, 0.6) has r = 0.75 and k =
    // 0.5, giving (0.225, 0.3).
    if (r2 > 1.0f) {
      const float r = std::sqrt(r2);
      x /= r;
      y /= r;
    } else if (r2 > 0.25f) {
      const float k = (std::sqrt(r2) - 0.5f) / 0.5f;
      x *= k;
      y *= k;
    } else {
      x = 0.0f;
      y = 0.0f;
    }
  }

  // The move buttons add on top of the stick and the sum is normalised again. Example: stick (1,
  // 0) plus moveUp gives (1, 1), then about (0.707, 0.707).
  if (pressed[moveLeft]) x -= 1.0f;
  if (pressed[moveRight]) x += 1.0f;
  if (pressed[moveDown]) y -= 1.0f;
  if (pressed[moveUp]) y += 1.0f;
  const float r2 = x * x + y * y;
  if (r2 > 1.0f) {
    const float r = std::sqrt(r2);
    x /= r;
    y /= r;
  }
}

void sampleJoysticks() {
  for (uint32_t j = 0; j < MAX_STICKS; ++j) {
    std::vector<uint8_t>& seen = sampledPresses[j];
    // An empty record means no VirtualJoystick reads this stick, so it is not sampled.
    if (seen.empty()) continue;
    const int32_t count = int32_t(std::min(seen.size(), sampleBuffer.size()));
    const int32_t n = joystickDevice().buttons(j, sampleBuffer.data(), count);
    for (int32_t i = 0; i < n && i < count; ++i) {
      uint8_t& state = seen[size_t(i)];
      const bool down = sampleBuffer[size_t(i)] != 0;
      // Only a transition from up to down sets LATCHED, so a held button does not latch again;
      // LATCHED stays until update clears it.
      if (down && (state & DOWN) == 0) state |= LATCHED;
      state = uint8_t((state & LATCHED) | (down ? DOWN : 0));
    }
  }
}

// ---- Assignment ----

void assignMouse(wux::system::Scene& scene, Input* input) {
  // The pointer starts at the window centre and the current wheel counter is recorded, so the
  // first run sees neither as movement.
  centrePointer(scene);
  input->joystickDriven = false;
  auto record = wux::base::createStruct<MouseRecord>([&](MouseRecord* r) {
    r->scene = &scene;
    r->input = input;
    r->wheel = glfw::getMouseWheel();
  });
  scene.secondTasks.add(curry(&mouseTask, record), 100);
}

void assignJoystick(uint32_t joystick, wux::base::Delegate<Vector3()> origin,
                    wux::system::Scene& scene, Input* input) {
  auto map = getStickConfig(joystick, scene.gameLoop->config());
  auto record = wux::base::createStruct<JoystickRecord>([&](JoystickRecord* r) {
    r->origin = std::move(origin);
    // Sizing the sample record here makes sampleJoysticks read this joystick from now on.
    r->joystick.initialize(joystick, map);
    r->loop = scene.gameLoop;
    r->input = input;
  });
  input->joystickDriven = true;
  scene.gameLoop->addBetweenFrames(&sampleJoysticks);
  scene.secondTasks.add(curry(&joystickTask, record), 100);
}

Vector3 getWorldCursorPosition(const wux::video::Camera& camera, float x, float y) {
  Vector3 nearPoint, farPoint;
  camera.getRay(x, y, nearPoint, farPoint);
  // A level ray never reaches CURSOR_HEIGHT, and the division below would be by zero.
  if (nearPoint.z == farPoint.z) return Vector3(0.0f, 0.0f, CURSOR_HEIGHT);
  // s weights nearPoint against farPoint so that z comes out at CURSOR_HEIGHT. Example: with near
  // z = 10 and far z = -10, s = (-10 - 0.7) / (-20) = 0.535, and 10·0.535 + 0.465·(-10) = 0.7.
  const float s = (farPoint.z - CURSOR_HEIGHT) / (farPoint.z - nearPoint.z);
  return Vector3(nearPoint.x * s + (1.0f - s) * farPoint.x,
                 nearPoint.y * s + (1.0f - s) * farPoint.y, CURSOR_HEIGHT);
}

// ---- Queries and configuration ----

bool isStickPresent(uint32_t i) { return i < MAX_STICKS && joystickDevice().present(i); }

uint32_t numSticks() {
  uint32_t n = 0;
  for (uint32_t i = 0; i < MAX_STICKS; ++i)
    if (isStickPresent(i)) ++n;
  return n;
}

std::vector<uint32_t> stickIndices() {
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < MAX_STICKS; ++i)
    if (isStickPresent(i)) out.push_back(i);
  return out;
}

std::string buttonConfigKey(uint32_t stick, uint32_t button) {
  return "pad" + std::to_string(stick) + ".button" + std::to_string(button);
}

std::vector<Buttons> getStickConfig(uint32_t stick, const wux::system::Config& config) {
  // The count is clamped as in initialize, so the map has one entry per physical button.
  const auto count =
      stick < MAX_STICKS ? size_t(std::clamp(joystickDevice().buttonCount(stick), 0, 1024)) : 0;
  std::vector<Buttons> map(count);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t value =
        config.get(buttonConfigKey(stick, uint32_t(i)), uint32_t(defaultButton(i)));
    map[i] = value < VirtualJoystick::BUTTON_COUNT ? Buttons(value) : defaultButton(i);
  }
  return map;
}

void setStickConfig(uint32_t stick, uint32_t button, Buttons value, wux::system::Config& config) {
  config.set(buttonConfigKey(stick, button), uint32_t(value));
}

int32_t pushedButtonIndex(uint32_t stick) {
  if (stick >= MAX_STICKS) return -1;
  const auto count = size_t(std::clamp(joystickDevice().buttonCount(stick), 0, 1024));
  // pushedBuffer only grows, so repeated polling allocates only when a joystick has more buttons
  // than any seen before.
  if (pushedBuffer.size() < count) pushedBuffer.resize(count);
  const int32_t n = joystickDevice().buttons(stick, pushedBuffer.data(), int32_t(count));
  for (int32_t i = 0; i < n; ++i)
    if (pushedBuffer[size_t(i)] != 0) return i;
  return -1;
}

std::string_view buttonName(Buttons b) {
  // A value outside the table gives an empty view instead of reading past its end.
  return uint32_t(b) < BUTTON_NAMES.size() ? BUTTON_NAMES[uint32_t(b)] : std::string_view();
}

}  // namespace qel
