// Joysticks from injected axis and button arrays: the dead zone and
// scaling of the stick, the direction buttons, the button map with its
// configuration keys, and values a hand-edited configuration may hold.
#include "qel/core/input.h"
#include "qel/core/wiring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "wux/file/path.h"
#include "wux/system/config.h"

namespace qeltest {

// Joysticks whose buttons and axes the test sets, in GLFW 2 terms.
struct FakeJoysticks : qel::JoystickDevice {
  struct Stick {
    std::vector<uint8_t> buttons;
    std::vector<float> axes;
  };
  // Only indices that a test has put into sticks count as present.
  bool present(uint32_t j) override { return sticks.count(j) != 0; }
  // The presence check must come first: operator[] on the map would insert an empty stick for an
  // absent index, and from then on present() would report that index as present.
  int32_t axisCount(uint32_t j) override { return present(j) ? int32_t(sticks[j].axes.size()) : 0; }
  int32_t buttonCount(uint32_t j) override {
    return present(j) ? int32_t(sticks[j].buttons.size()) : 0;
  }
  // Copies at most count values and never more than the stick has. For an absent index, n is 0, so
  // sticks[j] is never touched.
  int32_t axes(uint32_t j, float* out, int32_t count) override {
    int32_t n = std::min(count, axisCount(j));
    for (int32_t i = 0; i < n; ++i) out[i] = sticks[j].axes[size_t(i)];
    return n;
  }
  int32_t buttons(uint32_t j, uint8_t* out, int32_t count) override {
    int32_t n = std::min(count, buttonCount(j));
    for (int32_t i = 0; i < n; ++i) out[i] = sticks[j].buttons[size_t(i)];
    return n;
  }
  std::map<uint32_t, Stick> sticks;
};

}  // namespace qeltest

namespace {

using qel::VirtualJoystick;
using qeltest::FakeJoysticks;
using B = VirtualJoystick::Buttons;

class JoystickTest : public testing::Test {
 protected:
  // Every joystick query in these tests goes to device. The destructor passes an empty wiring
  // before the member device is destroyed.
  JoystickTest() { qel::wire({.joystickDevice = &device}); }
  ~JoystickTest() override { qel::wire({}); }
  FakeJoysticks device;
};

TEST_F(JoystickTest, StickShapingDeadZoneAndDirectionButtons) {
  struct Case {
    float ax, ay;
    std::vector<int> held;  // physical buttons, mapped i mod 9
    float x, y;
  } cases[] = {
      {0.3f, 0.3f, {}, 0.0f, 0.0f},  // r² 0.18: inside the dead zone
      {0.5f, 0.0f, {}, 0.0f, 0.0f},  // r² 0.25 exactly: still dead
      {0.6f, 0.0f, {}, 0.12f, 0.0f},
      {0.0f, -0.8f, {}, 0.0f, -0.48f},
      {0.9f, 0.9f, {}, 0.70710678f, 0.70710678f},
      {0.0f, 0.0f, {5, 8}, 0.70710678f, 0.70710678f},  // up and right
      {0.0f, 0.0f, {7}, -1.0f, 0.0f},                  // left
      {0.0f, 0.0f, {6}, 0.0f, -1.0f},                  // down
      {0.6f, 0.0f, {7}, -0.88f, 0.0f},                 // the d-pad adds to the stick
      {1.0f, 0.0f, {5}, 0.70710678f, 0.70710678f},
  };
  for (const auto& c : cases) {
    // With nine buttons, the default i mod 9 map makes physical button i virtual button i. The
    // third axis does not enter the expected values.
    device.sticks[0] = {std::vector<uint8_t>(9, 0), {c.ax, c.ay, 0.25f}};
    for (int b : c.held) device.sticks[0].buttons[size_t(b)] = 1;
    VirtualJoystick j;
    j.initialize(0, {});
    j.update();
    EXPECT_NEAR(j.x, c.x, 1e-5f) << c.ax << "," << c.ay;
    EXPECT_NEAR(j.y, c.y, 1e-5f) << c.ax << "," << c.ay;
  }
}

TEST_F(JoystickTest, ButtonsMapOntoVirtualButtons) {
  device.sticks[0] = {std::vector<uint8_t>(12, 0), {}};
  VirtualJoystick j;
  const B configured[] = {B::evade, B::evade, B::attack, B::menu};
  // The four configured entries fill the start of the map. The other eight physical buttons fall
  // back to i mod 9.
  j.initialize(0, configured);
  // A short map is completed with i mod 9.
  EXPECT_EQ(j.map, (std::vector<B>{B::evade, B::evade, B::attack, B::menu, B(4), B(5), B(6), B(7),
                                   B(8), B(0), B(1), B(2)}));
  device.sticks[0].buttons[1] = 1;   // evade
  device.sticks[0].buttons[10] = 1;  // 10 mod 9 = special
  j.update();
  // Physical 1 maps to evade, virtual 2 (setStickConfig below stores evade as "2"). Physical 10
  // maps to B(1), so virtual 1 and 2 are pressed.
  bool expected[9] = {false, true, true, false, false, false, false, false, false};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(j.pressed[i], expected[i]) << i;
  EXPECT_EQ(j.x, 0.0f) << "no axes: the d-pad alone";

  // A value outside the nine never indexes past them.
  const B broken[] = {B(42), B(9), B::menu};
  j.initialize(0, broken);
  EXPECT_EQ(j.map[0], B(0));
  EXPECT_EQ(j.map[1], B(1));
  EXPECT_EQ(j.map[2], B::menu);
  // With all twelve held, every one of the nine virtual buttons reads pressed.
  device.sticks[0].buttons.assign(12, 1);
  j.update();
  for (bool p : j.pressed) EXPECT_TRUE(p);
}

TEST_F(JoystickTest, AbsentAndOutOfRangeJoysticksReadNothing) {
  // The fake reports stick 20 as present, so reading nothing from it shows that the index range is
  // checked before the device is asked.
  device.sticks[20] = {std::vector<uint8_t>(4, 1),
                       {1.0f, 1.0f}};  // a device the GLFW range never has
  for (uint32_t stick : {3u, 20u, 0xFFFFFFFFu}) {
    VirtualJoystick j;
    j.initialize(stick, {});
    j.update();
    EXPECT_TRUE(j.rawButtons.empty());
    EXPECT_TRUE(j.axes.empty());
    for (bool p : j.pressed) EXPECT_FALSE(p);
    EXPECT_EQ(j.x, 0.0f);
    EXPECT_FALSE(qel::isStickPresent(stick));
    EXPECT_EQ(qel::pushedButtonIndex(stick), -1);
  }
}

TEST_F(JoystickTest, PresenceQueriesAndPushedButton) {
  device.sticks[1] = {std::vector<uint8_t>(8, 0), {}};
  device.sticks[4] = {std::vector<uint8_t>(3, 0), {}};
  EXPECT_EQ(qel::numSticks(), 2u);
  EXPECT_EQ(qel::stickIndices(), (std::vector<uint32_t>{1, 4}));
  EXPECT_EQ(qel::pushedButtonIndex(1), -1);
  device.sticks[1].buttons[5] = 1;
  device.sticks[1].buttons[2] = 1;
  // Buttons 5 and 2 are both held, and the lowest held index is returned.
  EXPECT_EQ(qel::pushedButtonIndex(1), 2);
  device.sticks[4].buttons[2] = 1;
  EXPECT_EQ(qel::pushedButtonIndex(4), 2)
      << "the shared buffer does not leak another stick's buttons";
  EXPECT_EQ(qel::buttonName(B::attack), "攻撃  決定");
  EXPECT_EQ(qel::buttonName(B::moveRight), "右移動");
  // A button outside the nine has an empty name.
  EXPECT_EQ(qel::buttonName(B(9)), "");
}

class PadConfigTest : public JoystickTest {
 protected:
  // The file is named after the current test, so tests do not share files. Binary mode writes each
  // "\n" unchanged.
  wux::file::Path write(const std::string& text) {
    std::string name = std::string(QEL_TEST_BINARY_DIR) + "/pad_config_" +
                       testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
    std::ofstream(name, std::ios::binary) << text;
    return wux::file::Path(name);
  }
};

TEST_F(PadConfigTest, ConfiguredButtonsWithDefaultsAndOutOfRangeValues) {
  EXPECT_EQ(qel::buttonConfigKey(0, 3), "pad0.button3");
  EXPECT_EQ(qel::buttonConfigKey(12, 10), "pad12.button10");
  device.sticks[2] = {std::vector<uint8_t>(11, 0), {}};
  wux::system::ConfigFile config(
      write("pad2.button0 4\npad2.button1 8\npad2.button2 9\npad2.button3 4294967295\n"
            "pad2.button10 0\npad1.button4 7\n"));
  // Stick 2 has 11 buttons, so it gets 11 entries. Values 4, 8 and 0 are kept. Out-of-range 9 and
  // 4294967295 give the defaults 2 and 3, and unset buttons give i mod 9, so button 9 is 0. The
  // pad1 line does not touch stick 2.
  EXPECT_EQ(qel::getStickConfig(2, config),
            (std::vector<B>{B(4), B(8), B(2), B(3), B(4), B(5), B(6), B(7), B(8), B(0), B(0)}));
  EXPECT_TRUE(qel::getStickConfig(1, config).empty()) << "stick 1 is not present";
  EXPECT_TRUE(qel::getStickConfig(99, config).empty());

  // The button is stored under its config key as its number in text, and reading the config back
  // returns it.
  qel::setStickConfig(2, 5, B::evade, config);
  EXPECT_EQ(config.get("pad2.button5", std::string_view("")), "2");
  EXPECT_EQ(qel::getStickConfig(2, config)[5], B::evade);
}

TEST_F(PadConfigTest, UnreadableValueGivesTheDefaultButtonWithOneLine) {
  device.sticks[0] = {std::vector<uint8_t>(2, 0), {}};
  wux::file::Path path = write("pad0.button1 attack\n");
  wux::system::ConfigFile config(path);
  testing::internal::CaptureStderr();
  // A value that is not a number gives the default for its index, here 1. The captured stderr must
  // hold exactly one line naming the file, the key, the quoted value and the default.
  EXPECT_EQ(qel::getStickConfig(0, config), (std::vector<B>{B(0), B(1)}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            path.path + ": pad0.button1 \"attack\" cannot be used; the default 1 takes its place\n");
}

}  // namespace
