// Input devices in a real window under Xvfb: the mouse and keyboard reach
// the mouse task through X events (XTest) and GLFW's own callbacks and
// polling; the joystick task runs over injected arrays; the cursor lands
// on the plane z = 0.7 along the camera's ray.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "qel/core/input.h"
#include "qel/core/wiring.h"
#include "tests/qel/core/animator_fixture.h"
#include "tests/support/xtest.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"
#include "wux/video/camera.h"
#include "wux/video/glfw.h"

namespace {

using namespace qeltest;
using qel::Input;
using qel::VirtualJoystick;
namespace glfw = wux::video::glfw;

using qeltest::XTest;

constexpr unsigned long XK_SPACE = 0x20;
constexpr unsigned long XK_C = 0x63;

class MouseTest : public AnimatorTest {
 protected:
  void SetUp() override {
    // No window manager: X delivers clicks and keys to the window under the
    // pointer, and an earlier test may have left the pointer off the window.
    x.moveTo(20, 20);
    AnimatorTest::SetUp();
    ASSERT_TRUE(x.ready()) << x.error();
    // Looking down at 45 degrees from (0, -10, 10).
    wux::video::Camera* camera = scene->camera();
    camera->position = Vector3(0.0f, -10.0f, 10.0f);
    Vector3 d(0.0f, 1.0f, -1.0f);
    d.normalize();
    camera->orientation()->lookat(d);
    camera->aspect = 320.0f / 240.0f;
    qel::assignMouse(*scene, &input);
  }
  void TearDown() override {
    // Leave nothing held for the next test.
    x.button(1, false);
    x.button(3, false);
    x.key(XK_SPACE, false);
    x.key(XK_C, false);
    settle([] { return true; });
  }

  // Polls window events until the condition holds (bounded), then runs a frame.
  bool settle(const std::function<bool()>& done) {
    bool ok = false;
    for (int i = 0; i < 100 && !ok; ++i) {
      glfw::pollEvents();
      ok = done();
      if (!ok) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    frame();
    return ok;
  }
  static bool held(int button) { return glfw::getMouseButton(button) == glfw::PRESS; }

  XTest x;
  Input input;
};

void expectNear(const Vector3& a, const Vector3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(MouseTest, PointerStartsCentredAndAimsWhereTheViewCrossesTheCursorPlane) {
  int mx = -1, my = -1;
  glfw::getMousePos(&mx, &my);
  EXPECT_EQ(mx, 160);
  EXPECT_EQ(my, 120);
  EXPECT_FALSE(input.joystickDriven);
  frame();
  // The centre ray from (0, -10, 10) down at 45 degrees meets z = 0.7 at y = -0.7.
  expectNear(input.cursor, Vector3(0.0f, -0.7f, 0.7f));

  glfw::setMousePos(0, 0);  // top left corner: the ray through (-1, 1)
  settle([] { return true; });
  expectNear(input.cursor, qel::getWorldCursorPosition(*scene->camera(), -1.0f, 1.0f));
  glfw::setMousePos(-200, 500);  // outside the window: clamped to (-1, -1)
  settle([] { return true; });
  expectNear(input.cursor, qel::getWorldCursorPosition(*scene->camera(), -1.0f, -1.0f));
}

TEST_F(MouseTest, ButtonsAndSpaceRouteByInputState) {
  x.button(1, true);
  ASSERT_TRUE(settle([] { return held(glfw::MOUSE_BUTTON_LEFT); }));
  EXPECT_TRUE(input.buttons[qel::Input::attack]);
  EXPECT_FALSE(input.buttons[qel::Input::special]);
  EXPECT_FALSE(input.gui.buttons[qel::Input::attack]);

  x.button(3, true);
  x.key(XK_SPACE, true);
  ASSERT_TRUE(settle([] {
    return held(glfw::MOUSE_BUTTON_RIGHT) && glfw::getKey(glfw::KEY_SPACE) == glfw::PRESS;
  }));
  EXPECT_TRUE(input.buttons[qel::Input::special]);
  EXPECT_TRUE(input.buttons[qel::Input::menu]);

  input.state = qel::Input::State::guiButtons;  // GUI buttons, cursor still moving
  glfw::setMousePos(160, 0);
  settle([] { return true; });
  EXPECT_TRUE(input.gui.buttons[qel::Input::attack]);
  EXPECT_TRUE(input.gui.buttons[qel::Input::special]);
  EXPECT_TRUE(input.gui.buttons[qel::Input::menu]);
  for (bool b : input.buttons) EXPECT_FALSE(b);
  expectNear(input.cursor, qel::getWorldCursorPosition(*scene->camera(), 0.0f, 1.0f));

  input.state =
      qel::Input::State::guiPointer;  // the pointer becomes the GUI stick, in half heights
  Vector3 kept = input.cursor;
  glfw::setMousePos(320, 240);
  settle([] { return true; });
  EXPECT_NEAR(input.gui.stick.x, 4.0f / 3.0f, 1e-5f);
  EXPECT_NEAR(input.gui.stick.y, -1.0f, 1e-5f);
  EXPECT_EQ(input.gui.stick.z, 0.0f);
  EXPECT_EQ(input.cursor, kept);
  EXPECT_TRUE(input.gui.buttons[qel::Input::attack]);

  x.button(1, false);
  x.button(3, false);
  x.key(XK_SPACE, false);
  ASSERT_TRUE(
      settle([] { return !held(glfw::MOUSE_BUTTON_LEFT) && !held(glfw::MOUSE_BUTTON_RIGHT); }));
  for (bool b : input.gui.buttons) EXPECT_FALSE(b);
}

TEST_F(MouseTest, WheelMovementIsButtonTwoForOneFrame) {
  frame();
  EXPECT_FALSE(input.buttons[qel::Input::evade]);
  int before = glfw::getMouseWheel();
  for (int i = 0; i < 2; ++i) {  // two steps up within one frame
    x.button(4, true);
    x.button(4, false);
  }
  ASSERT_TRUE(settle([&] { return glfw::getMouseWheel() == before + 2; }));
  EXPECT_TRUE(input.buttons[qel::Input::evade]);
  frame();
  EXPECT_FALSE(input.buttons[qel::Input::evade]) << "a wheel held still clears it";
  x.button(5, true);
  x.button(5, false);
  ASSERT_TRUE(settle([&] { return glfw::getMouseWheel() == before + 1; }));
  EXPECT_TRUE(input.buttons[qel::Input::evade]) << "either direction";
}

// What the window system delivered in the last poll: (GLFW 2 code, action).
std::vector<std::pair<int, int>> delivered;
void onKey(int key, int action) {
  delivered.emplace_back(key, action);
  wux::system::GameLoop::key(key, action);
}
void onMouseButton(int button, int action) {
  delivered.emplace_back(button, action);
  wux::system::GameLoop::mouseButton(button, action);
}

// A press and release that both fall between two frames (a touchpad tap, a
// quick click or key) count as one press in the next frame; a held button
// reads as held for as long as it is held, and up after its release.
TEST_F(MouseTest, AQuickPressBetweenFramesIsOnePressAndAHeldOneStaysHeld) {
  struct Case {
    const char* device;
    bool key;
    unsigned long code;  // X button or key symbol
    int glfwCode;
    Input::Button button;
  } cases[] = {
      {"left mouse button", false, 1, glfw::MOUSE_BUTTON_LEFT, Input::attack},
      {"right mouse button", false, 3, glfw::MOUSE_BUTTON_RIGHT, Input::special},
      {"space bar", true, XK_SPACE, glfw::KEY_SPACE, Input::menu},
  };
  glfw::setKeyCallback(onKey);
  glfw::setMouseButtonCallback(onMouseButton);
  auto send = [&](const Case& c, bool down) {
    if (c.key)
      x.key(c.code, down);
    else
      x.button(unsigned(c.code), down);
  };
  // Polls the window's events, as the buffer swap between two frames does,
  // until one poll brought something of the case's (bounded); true when it
  // brought the press and the release together.
  auto betweenFrames = [](const Case& c) {
    for (int i = 0; i < 200; ++i) {
      delivered.clear();
      glfw::pollEvents();
      bool press = false, release = false;
      for (auto [code, action] : delivered) {
        if (code != c.glfwCode) continue;
        (action == glfw::PRESS ? press : release) = true;
      }
      if (press || release) return press && release;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    frame();
    ASSERT_FALSE(input.buttons[c.button]);
    // The X server may hand the two over in separate polls: then it was no
    // press between two frames, and the pair is sent again.
    bool together = false;
    for (int attempt = 0; attempt < 10 && !together; ++attempt) {
      send(c, true);
      send(c, false);
      together = betweenFrames(c);
      if (!together) {
        betweenFrames(c);  // the release
        frame();
      }
    }
    ASSERT_TRUE(together) << "the X server never delivered a press with its release";
    frame();
    EXPECT_TRUE(input.buttons[c.button]) << "pressed and released between two frames";
    glfw::pollEvents();
    frame();
    EXPECT_FALSE(input.buttons[c.button]) << "one press, one frame";

    send(c, true);
    betweenFrames(c);
    for (int i = 0; i < 3; ++i) {
      frame();
      EXPECT_TRUE(input.buttons[c.button]) << "held, frame " << i;
      glfw::pollEvents();
    }
    send(c, false);
    betweenFrames(c);
    frame();
    EXPECT_FALSE(input.buttons[c.button]) << "released";
  }
  glfw::setKeyCallback(wux::system::GameLoop::key);
  glfw::setMouseButtonCallback(wux::system::GameLoop::mouseButton);
}

TEST_F(MouseTest, HoldingCRecentresThePointer) {
  glfw::setMousePos(10, 20);
  x.key(XK_C, true);
  ASSERT_TRUE(settle([] { return glfw::getKey('C') == glfw::PRESS; }));
  int mx = -1, my = -1;
  glfw::getMousePos(&mx, &my);
  EXPECT_EQ(mx, 160);
  EXPECT_EQ(my, 120);
}

TEST(CursorPlaneTest, RayMeetsHeightPointSevenOrFallsBackWhenLevel) {
  wux::video::Camera camera;
  camera.position = Vector3(1.0f, 2.0f, 5.0f);
  camera.orientation()->lookat(Vector3(0.0f, 0.0f, -1.0f));  // straight down
  expectNear(qel::getWorldCursorPosition(camera, 0.0f, 0.0f), Vector3(1.0f, 2.0f, 0.7f));

  camera.position = Vector3(0.0f, 0.0f, 3.0f);  // looking level: the ray never changes height
  *camera.orientation() = wux::math::Orientation();
  EXPECT_EQ(qel::getWorldCursorPosition(camera, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.7f));
}

// Joysticks injected in GLFW 2 terms, where pushing the stick up gives +1
// on axis 1 (wux.video.glfw turns GLFW 3's opposite sign around).
struct FakePad : qel::JoystickDevice {
  bool present(uint32_t j) override { return j == 0; }
  int32_t axisCount(uint32_t j) override { return j == 0 ? 2 : 0; }
  int32_t buttonCount(uint32_t j) override { return j == 0 ? 9 : 0; }
  int32_t axes(uint32_t j, float* out, int32_t count) override {
    if (j != 0 || count < 2) return 0;
    out[0] = stick[0];
    out[1] = stick[1];
    return 2;
  }
  int32_t buttons(uint32_t j, uint8_t* out, int32_t count) override {
    if (j != 0) return 0;
    for (int32_t i = 0; i < count && i < 9; ++i) out[i] = held[i];
    return std::min(count, 9);
  }
  float stick[2] = {0.0f, 0.0f};
  uint8_t held[9] = {};
};

class JoystickTaskTest : public AnimatorTest {
 protected:
  void SetUp() override {
    AnimatorTest::SetUp();
    qel::wire({.joystickDevice = &pad});
    qel::assignJoystick(
        0, [this]() { return origin; }, *scene, &input);
  }
  void TearDown() override { qel::wire({}); }
  FakePad pad;
  Input input;
  Vector3 origin{3.0f, 4.0f, 0.0f};
};

TEST_F(JoystickTaskTest, StickUpAimsForwardAroundTheOrigin) {
  EXPECT_TRUE(input.joystickDriven);
  pad.stick[1] = 1.0f;  // pushed up
  frame();
  expectNear(input.cursor, Vector3(3.0f, 6.5f, 0.7f));
  origin = Vector3(-1.0f, 0.0f, 0.0f);  // asked again every frame
  pad.stick[0] = 1.0f;
  pad.stick[1] = 0.0f;
  frame();
  expectNear(input.cursor, Vector3(1.5f, 0.0f, 0.7f));
}

// A joystick is read as it stands: a press counts when some read sees it.
// The loop reads the joysticks also while it waits between frames (as
// sampleJoysticks here), so a press that a wait saw and that is up again by
// the next frame counts as one press in that frame; a press and release
// that both fall between two reads leave nothing to see.
TEST_F(JoystickTaskTest, APressSeenBetweenFramesIsOnePressAndAHeldOneStaysHeld) {
  struct Case {
    const char* what;
    std::vector<uint8_t> heldAtSamples;  // between the first and second frame
    bool heldAtFrames;                   // at the second and third frame
    bool second, third;                  // attack in the second and third frame
    bool heldAtFirst = false;            // at the first frame
  } cases[] = {
      {"pressed and released during the wait", {0, 1, 0}, false, true, false},
      {"held through the wait and the frames", {1, 1, 1}, true, true, true},
      {"released during the wait, pressed again by the frame", {1, 0}, true, true, true},
      // A scripted confirm held for some frames is not one frame longer.
      {"held at the first frame, let go by the second", {1, 1}, false, false, false, true},
  };
  ASSERT_GE(pad.buttonCount(0), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pad.held[VirtualJoystick::attack] = 0;
    frame();
    pad.held[VirtualJoystick::attack] = c.heldAtFirst ? 1 : 0;
    frame();
    ASSERT_EQ(input.buttons[Input::attack], c.heldAtFirst);
    for (uint8_t held : c.heldAtSamples) {
      pad.held[VirtualJoystick::attack] = held;
      qel::sampleJoysticks();
    }
    pad.held[VirtualJoystick::attack] = c.heldAtFrames ? 1 : 0;
    frame();
    EXPECT_EQ(input.buttons[Input::attack], c.second);
    qel::sampleJoysticks();
    frame();
    EXPECT_EQ(input.buttons[Input::attack], c.third);
  }
}

TEST_F(JoystickTaskTest, AimModeMovesTheCursorAndButtonsRouteByState) {
  frame();
  Vector3 start = input.cursor;
  pad.held[VirtualJoystick::aimMode] = 1;
  pad.held[VirtualJoystick::attack] = 1;
  pad.stick[1] = 1.0f;
  loop->step = 0.5;
  frame();
  expectNear(input.cursor, Vector3(start.x, start.y + 5.0f, 0.7f));
  EXPECT_TRUE(input.buttons[qel::Input::attack]);
  EXPECT_FALSE(input.gui.buttons[qel::Input::attack]);

  input.state = qel::Input::State::guiButtons;
  frame();
  EXPECT_TRUE(input.gui.buttons[qel::Input::attack]);
  EXPECT_FALSE(input.buttons[qel::Input::attack]);

  input.buttons[qel::Input::evade] = true;  // guiPointer leaves the game buttons as they are
  input.state = qel::Input::State::guiPointer;
  pad.held[VirtualJoystick::aimMode] = 0;
  pad.held[VirtualJoystick::menu] = 1;
  Vector3 kept = input.cursor;
  frame();
  EXPECT_EQ(input.gui.stick, Vector3(0.0f, 1.0f, 0.0f));
  EXPECT_TRUE(input.gui.buttons[qel::Input::menu]);
  EXPECT_TRUE(input.buttons[qel::Input::evade]);
  EXPECT_EQ(input.cursor, kept);
}

}  // namespace
