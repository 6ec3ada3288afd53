// qel.input: one Input record per player, filled each frame by a device
// task: the machine's mouse and keyboard, or one joystick through a
// VirtualJoystick that maps its physical buttons onto nine virtual buttons
// and shapes its stick. Animators read an Input and never a device. Also
// the joystick queries and the "pad%s.button%s" button map of the settings.
// The application owns the Input records; each device task lives in its
// scene's second task list (priority 100) until the scene ends. Devices are
// read through wux.video.glfw in GLFW 2 terms (stick up is +y); a
// JoystickDevice stands between them so tests can inject axes and buttons.
// Configured values are untrusted: button values outside 0..8 and joystick
// numbers outside 0..15 never index anything. Per frame nothing allocates.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "wux/base/curry.h"
#include "wux/math/vector.h"

namespace wux::system {
class Config;
class Scene;
}  // namespace wux::system
namespace wux::video {
class Camera;
}

namespace qel {

using wux::math::Vector3;

struct Input {
  // Where a device routes the buttons and the pointer.
  enum class State : int32_t {
    game = 0,        // buttons to the game, the cursor moves
    guiButtons = 1,  // buttons to the GUI, the cursor still moves
    guiPointer = 2,  // buttons and pointer to the GUI, the cursor stays
  };
  // The indices of buttons and gui.buttons (in the GUI: confirm, cancel, -, -).
  enum Button : uint32_t { attack = 0, special = 1, evade = 2, menu = 3 };
  static constexpr uint32_t BUTTON_COUNT = 4;

  struct GUI {
    Vector3 stick{0.0f, 0.0f, 0.0f};  // z always 0
    bool buttons[BUTTON_COUNT] = {};
  };

  bool buttons[BUTTON_COUNT] = {};
  Vector3 cursor{0.0f, 0.0f, 0.7f};
  State state = State::game;
  GUI gui;
  bool joystickDriven = false;
};

// Where joysticks are read; the default asks wux.video.glfw.
class JoystickDevice {
 public:
  virtual ~JoystickDevice() = default;
  virtual bool present(uint32_t joystick);
  virtual int32_t axisCount(uint32_t joystick);
  virtual int32_t buttonCount(uint32_t joystick);
  // Fill at most count entries, return how many were filled. Axes in GLFW 2
  // terms: axis 1 is positive with the stick pushed up.
  virtual int32_t axes(uint32_t joystick, float* out, int32_t count);
  virtual int32_t buttons(uint32_t joystick, uint8_t* out, int32_t count);
};
// The program's device is the wiring's joystickDevice (qel/core/wiring.h).

constexpr uint32_t MAX_STICKS = 16;

struct VirtualJoystick {
  enum Buttons : uint32_t {
    attack,
    special,
    evade,
    menu,
    aimMode,
    moveUp,
    moveDown,
    moveLeft,
    moveRight
  };
  static constexpr uint32_t BUTTON_COUNT = 9;

  // Sizes the arrays to the joystick; a map shorter than its buttons is
  // completed with i mod 9, and an entry outside 0..8 becomes i mod 9.
  void initialize(uint32_t joystick, std::span<const Buttons> map);
  // Reads the device: the virtual buttons and the shaped stick. A physical
  // button that a sample since the last update saw pressed counts as
  // pressed, also when it is up again by now.
  void update();

  float x = 0.0f;
  float y = 0.0f;
  bool pressed[BUTTON_COUNT] = {};
  uint32_t joystick = 0;
  std::vector<Buttons> map;
  std::vector<uint8_t> rawButtons;
  std::vector<float> axes;
};

// Reads the buttons of every joystick that a VirtualJoystick reads and keeps
// the presses for its next update. A joystick is read as it stands when
// asked, so a press and release that both fall between two reads are lost;
// the game loop calls this while it waits between frames (assignJoystick
// registers it), so a press shorter than a frame is still seen once.
void sampleJoysticks();
// Drives input from the mouse and keyboard of the scene's window.
void assignMouse(wux::system::Scene& scene, Input* input);
// Drives input from a joystick; the cursor is placed around origin().
void assignJoystick(uint32_t joystick, wux::base::Delegate<Vector3()> origin,
                    wux::system::Scene& scene, Input* input);
// The point at height 0.7 on the camera's ray through (x, y) in [-1, 1];
// (0, 0, 0.7) when the ray runs level.
Vector3 getWorldCursorPosition(const wux::video::Camera& camera, float x, float y);

uint32_t numSticks();
bool isStickPresent(uint32_t i);
std::vector<uint32_t> stickIndices();
// "pad<stick>.button<button>".
std::string buttonConfigKey(uint32_t stick, uint32_t button);
// One entry per physical button: the configured virtual button, i mod 9
// when none is configured or the value is outside 0..8.
std::vector<VirtualJoystick::Buttons> getStickConfig(uint32_t stick,
                                                     const wux::system::Config& config);
void setStickConfig(uint32_t stick, uint32_t button, VirtualJoystick::Buttons value,
                    wux::system::Config& config);
// The lowest-numbered physical button held, or -1.
int32_t pushedButtonIndex(uint32_t stick);
// Display name; empty for a value outside the nine.
std::string_view buttonName(VirtualJoystick::Buttons b);

}  // namespace qel
