// The settings menus driven through real list boxes with a fake joystick
// device: window size written and shown in the reopened caption, the way
// back to the title, the notice without joysticks, the device swap, a button
// function written, the button listener's captions; the texts of the menus;
// volumes; and the configuration file written byte for byte, only when it
// changed; a screenshot of the settings menu saved for review as "settings.png".
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "qel/core/wiring.h"
#include "qel/scenes/settings.h"
#include "qel/scenes/settingsmenu.h"
#include "tests/qel/scenes/bot_stick.h"
#include "tests/qel/scenes/scene_fixture.h"
#include "tests/support/mesa_pin.h"
#include "tests/support/png_writer.h"
#include "tests/support/test_config.h"
#include "tests/support/test_loop.h"
#include "tests/wux/audio/recording_ovn.h"
#include "wux/file/cache.h"
#include "wux/file/path.h"
#include "wux/system/config.h"
#include "wux/system/scene.h"

namespace {

using qel::Animator;
using qel::GenericSetting;
using qel::Input;
using qel::PlayerInput;
using wux::math::Vector3;

// Fixture for the settings menus: a fake joystick device wired in, a 640x480 stepped loop, a scene
// built on it, four player devices, and a `back` opener that stands in for the title screen and
// counts how often it is reached.
class SettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Data paths are set before anything below loads menus or meshes.
    wux::file::Path::initialize(std::string(QEL_PROGRAM_DIR) + "/qel-datagen");
    qel::Wiring w;
    w.joystickDevice = &sticks;
    // Installs the wiring with the fake sticks; TearDown undoes it with an empty wiring, so no
    // test leaks its device into the next.
    qel::wire(w);
    loop = &qeltest::testLoop(640, 480);
    // Each frame advances 1/32 s, so the frame counts in `choose` and `cancel` are fixed amounts
    // of menu time.
    loop->step = 1.0 / 32.0;
    scene = std::make_unique<wux::system::Scene>(*loop);
    scene->fade = 0.0f;
    input.joystickDriven = true;  // the first item is focused at once
    // Player 1 on the mouse, players 2 to 4 on pads 0, 1 and 2; the device swap test relies on
    // player 3 holding pad 1.
    qel::playerInputs() = {PlayerInput{false, 0}, PlayerInput{true, 0}, PlayerInput{true, 1},
                           PlayerInput{true, 2}};
    // Each call counts one arrival at the title and reopens the title settings menu with itself as
    // the way back, so cancelling out of that menu lands here again.
    back = [this](wux::system::Scene& s, Input* in) -> Animator* {
      ++backs;
      return qel::titleConfigMenu(s, in, back);
    };
  }
  void TearDown() override {
    // The scene goes first so its animators are gone before the file cache and the wiring they
    // used are cleared.
    scene.reset();
    wux::file::Cache::instance().clear();
    qel::wire({});
  }
  void frame() { scenetest::runFrame(*scene); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // The list box open now: the page-button animator of our input.
  Animator* menu() { return scenetest::openMenu(*scene, &input); }
  // The last child of `box` that is in use and has an input, or null; `rows` dereferences it
  // unchecked, so it needs an open page.
  Animator* page(Animator* box) {
    Animator* found = nullptr;
    for (auto& a : qel::animatorRegistry(*scene).animators)
      if (a->parent == box && a->useCount > 0 && a->input != nullptr) found = a.get();
    return found;
  }
  // Items on the page shown: the page's rows ("selectnone" is the last name).
  size_t rows(Animator* box) { return page(box)->timer.lengths.size() - 1; }
  // Children of `box` with no input that are in use and not terminated, i.e. the captions on
  // screen now.
  std::vector<Animator*> captions(Animator* box) {
    std::vector<Animator*> found;
    for (auto& a : qel::animatorRegistry(*scene).animators)
      if (a->parent == box && a->input == nullptr && a->useCount > 0 && !a->terminated)
        found.push_back(a.get());
    return found;
  }
  // Moves the focus down `row` rows of the shown page and confirms.
  void choose(int row) {
    // Two frames first so a freshly opened menu is focused before any move.
    frames(2);
    // Each row is one frame of stick down and one frame released, so every move registers once
    // rather than repeating while held.
    for (int i = 0; i < row; ++i) {
      input.gui.stick.y = -1.0f;
      frame();
      input.gui.stick.y = 0.0f;
      frame();
    }
    // The confirm button is held for two frames and released, then three frames let the next menu
    // open.
    input.gui.buttons[Input::attack] = true;
    frames(2);
    input.gui.buttons[Input::attack] = false;
    frames(3);
  }
  // Same timing as `choose`, with the special button backing out one level.
  void cancel() {
    frames(2);
    input.gui.buttons[Input::special] = true;
    frames(2);
    input.gui.buttons[Input::special] = false;
    frames(3);
  }

  // Its `count` and `held` fields are set by the tests to fake the pads plugged in and the button
  // pressed.
  qeltest::Sticks sticks;
  qeltest::SteppedLoop* loop = nullptr;
  std::unique_ptr<wux::system::Scene> scene;
  Input input;
  qel::MenuOpener back;
  int backs = 0;
};

TEST_F(SettingsTest, AWindowSizeWritesBothKeysAndTheReopenedCaptionShowsIt) {
  auto& config = loop->config();
  // The stored size starts at 640x480, so the change to 800x600 is visible in both keys.
  config.set("window.size.x", 640);
  config.set("window.size.y", 480);
  qel::titleConfigMenu(*scene, &input, back);
  choose(0);  // 映像設定
  ASSERT_NE(menu(), nullptr);
  EXPECT_EQ(rows(menu()), 3u);
  choose(0);                    // ウィンドウサイズ
  EXPECT_EQ(rows(menu()), 7u);  // 8 sizes: 7 on the first page
  // Row 1 is the second size, after 640x480, which is the first item of `windowSizeItems`.
  choose(1);  // 800x600
  EXPECT_EQ(config.get("window.size.x", 0), 800);
  EXPECT_EQ(config.get("window.size.y", 0), 600);
  Animator* reopened = menu();
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(rows(reopened), 7u) << "the window size menu again";
  // The reopened size menu carries one caption, the current-value text checked below.
  EXPECT_EQ(captions(reopened).size(), 1u);
  EXPECT_EQ(qel::windowSizeCaption(config), "現在の値は800x600だよ");
  cancel();  // to the video menu
  cancel();  // to the settings menu
  // The first two cancels stay inside the menus; only the third reaches `back`, taking `backs`
  // from 0 to 1.
  EXPECT_EQ(backs, 0);
  cancel();  // to the title
  EXPECT_EQ(backs, 1);
}

// `sticks.count` is left as constructed here, and the button menu is then a one-item notice
// instead of a pad list.
TEST_F(SettingsTest, WithoutJoysticksTheButtonMenuIsANoticeLeadingBackToTheSettings) {
  qel::titleInputConfigMenu(*scene, &input, back);
  choose(1);  // ボタンの割り当てを変える
  Animator* notice = menu();
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(rows(notice), 1u);
  // The notice sits at the origin, while the settings menu it leads to is at `MENU_POSITION`.
  EXPECT_TRUE(notice->position == Vector3(0.0f, 0.0f, 0.0f));
  EXPECT_TRUE(captions(notice).empty());
  // Confirming the notice's only item skips the input menu and opens the three-row settings menu.
  choose(0);
  ASSERT_NE(menu(), nullptr);
  EXPECT_EQ(rows(menu()), 3u) << "the settings menu, not the input menu";
  EXPECT_TRUE(menu()->position == qel::MENU_POSITION);
}

TEST_F(SettingsTest, ChoosingAHeldDeviceSwapsItWithThePlayerWhoHadIt) {
  qel::titleAssignInputDeviceMenu(*scene, &input, back);
  // The owner list reflects the devices set in SetUp, one line per player.
  EXPECT_EQ(qel::deviceOwnerItems(),
            (std::vector<std::string>{"<1P> マウス", "<2P> パッド1(未接続)", "<3P> パッド2(未接続)",
                                      "<4P> パッド3(未接続)"}));
  choose(0);                    // player 1
  // The device list is `ALL_INPUT_DEVICES`: the mouse, then pads 0 to 15.
  EXPECT_EQ(rows(menu()), 7u);  // 17 devices, 7 on the first page
  // Row 2 is pad 1 (mouse, pad 0, pad 1), held by player 3; player 1 takes it and player 3 gets
  // player 1's mouse.
  choose(2);                    // joystick 1, held by player 3
  auto& inputs = qel::playerInputs();
  EXPECT_EQ(inputs[0], (PlayerInput{true, 1}));
  EXPECT_EQ(inputs[2], (PlayerInput{false, 0}));
  EXPECT_EQ(rows(menu()), 4u) << "back to the list of players";
  // The rule on its own: a free device takes nobody's; the own device changes nothing.
  qel::chooseInputDevice(3, PlayerInput{true, 7});
  EXPECT_EQ(inputs[3], (PlayerInput{true, 7}));
  // Player 2 already holds pad 0, so nothing moves and the array matches the state after the two
  // changes above.
  qel::chooseInputDevice(1, PlayerInput{true, 0});
  EXPECT_EQ(inputs, (std::array<PlayerInput, 4>{PlayerInput{true, 1}, PlayerInput{true, 0},
                                                PlayerInput{false, 0}, PlayerInput{true, 7}}));
}

TEST_F(SettingsTest, AButtonFunctionIsWrittenAndTheListReopensOnThatButton) {
  // One fake pad, so the button menu becomes a list of pads with a single entry.
  sticks.count = 1;
  auto& config = loop->config();
  qel::titleInputConfigMenu(*scene, &input, back);
  choose(1);  // ボタンの割り当てを変える
  EXPECT_EQ(rows(menu()), 1u) << "one pad";
  EXPECT_EQ(qel::padItems(), std::vector<std::string>{"パッド1"});
  choose(0);
  Animator* buttons = menu();
  EXPECT_EQ(rows(buttons), 7u) << "12 buttons: seven on the first page";
  // Row 4 is button 4; the list counts buttons from 0.
  choose(4);  // button 4
  EXPECT_EQ(rows(menu()), 7u) << "9 functions";
  choose(2);  // 回避
  // The chosen row index, 2, is the function number stored under pad 0's key for button 4.
  EXPECT_EQ(config.get(qel::buttonConfigKey(0, 4), -1), 2);
  Animator* reopened = menu();
  ASSERT_NE(reopened, nullptr);
  frames(2);
  // After the write the button list reopens with the focus on the button just changed, not on the
  // first row.
  EXPECT_EQ(page(reopened)->timer.position.index, 4) << "button 4 focused";
  EXPECT_EQ(qel::buttonItems(0, config)[4], "ボタン(4) <回避>");
}

TEST_F(SettingsTest, TheButtonListShowsWhichButtonIsHeld) {
  sticks.count = 1;
  // Opens the button list of pad 0 directly and keeps its list box to inspect the listener's
  // captions.
  Animator* box = qel::titleAssignButtonMenu(0, *scene, &input, 0, back);
  frames(2);
  std::vector<Animator*> shown = captions(box);
  ASSERT_EQ(shown.size(), 1u) << "no button held: the question";
  const Animator* question = shown[0];
  // Pressing button 4 on the fake pad swaps the question caption for a new animator naming the
  // button.
  sticks.held = 4;
  frames(2);
  shown = captions(box);
  ASSERT_EQ(shown.size(), 1u) << "the old caption went";
  EXPECT_NE(shown[0], question);
  const Animator* held = shown[0];
  frames(3);
  // Three more frames with the same button held keep the very same caption animator, not a rebuilt
  // one each frame.
  EXPECT_EQ(captions(box), std::vector<Animator*>{const_cast<Animator*>(held)}) << "no flicker";
  // Releasing the button brings back a question caption, again as a new animator.
  sticks.held = -1;
  frames(2);
  shown = captions(box);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0], held);
  EXPECT_EQ(qel::buttonListenerCaption(4), "ボタン(4)が押されてるよ");
  EXPECT_EQ(qel::buttonListenerCaption(-1), "どのボタンの機能を変える？");
  cancel();  // the list closes and its listener ends with it
  frames(2);
  EXPECT_EQ(box->useCount, 0);
  // With the list closed, a new button press must add no second task and no caption, which shows
  // the listener ended with the list.
  const size_t tasks = scene->secondTasks.length();
  sticks.held = 2;
  frames(2);
  EXPECT_EQ(scene->secondTasks.length(), tasks);
  EXPECT_TRUE(captions(box).empty());
}

TEST_F(SettingsTest, AVolumeIsHeardAtOnceAndWritten) {
  auto& config = loop->config();
  qel::titleGenericConfigMenu(GenericSetting::volumeBgm, *scene, &input, back);
  // Recording is cleared after the menu opened, so only audio calls caused by the choice are
  // searched.
  recording::reset();
  choose(1);  // 賑やか, level 4
  EXPECT_EQ(config.get("volume.bgm", -1), 4);
  bool heard = false;
  // The new level must reach the audio device at once: a `setVolume` call carrying `toVolume(4)`,
  // which is 25/36.
  for (const auto& c : recording::calls)
    if (c.name == "setVolume" && !c.floats.empty() && c.floats[0] == qel::toVolume(4)) heard = true;
  EXPECT_TRUE(heard);
  EXPECT_EQ(qel::genericCaption(GenericSetting::volumeBgm, config), "現在の値は「賑やか」だよ");
}

TEST_F(SettingsTest, TheSettingsMenuSavedForReview) {
  loop->screen().setClearColor(0.25f, 0.3f, 0.4f);
  // Drawn at 1/60 s per frame, with four scene executions before the pixels are read.
  loop->step = 1.0 / 60.0;
  Animator* box = qel::titleConfigMenu(*scene, &input, back);
  for (int i = 0; i < 4; ++i) scene->execute();
  std::vector<uint8_t> shot(size_t(640) * 480 * 4);
  // `glFinish` makes sure the frame is fully drawn before `glReadPixels` copies it.
  glFinish();
  // OpenGL returns rows from the bottom up, so y below 240 is the lower half of the screen.
  glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, shot.data());
  qeltest::writeRgbaPng(std::string(QEL_TEST_BINARY_DIR) + "/settings.png", 640, 480, shot);
  // The white window in the lower half, the caption on the bottom row.
  int white = 0, whiteTop = 0;
  for (size_t y = 0; y < 480; ++y)
    for (size_t x = 0; x < 640; ++x) {
      const uint8_t* p = &shot[(y * 640 + x) * 4];
      // A pixel counts as white only when all three channels exceed 240; each one adds to the
      // lower-half or upper-half count.
      if (p[0] > 240 && p[1] > 240 && p[2] > 240) (y < 240 ? white : whiteTop) += 1;
    }
  EXPECT_GT(white, 2000) << "the menu and its caption below the middle";
  EXPECT_GT(white, 4 * whiteTop) << "placed low on the screen";
  EXPECT_EQ(rows(box), 3u);
}

TEST(SettingsTexts, ValuesDevicesAndVolumes) {
  // "volume.se" is absent here, and the BGM level 9 lies outside the six listed levels, so both
  // captions show how out-of-range and missing values read.
  qeltest::MapConfig config{{"volume.bgm", "9"}, {"refreshrate", "0"}, {"fullscreen", "true"}};
  EXPECT_EQ(qel::genericCaption(GenericSetting::volumeBgm, config), "現在の値は「やや静か」だよ");
  EXPECT_EQ(qel::genericCaption(GenericSetting::volumeSe, config),
            "現在の値は「とても賑やか」だよ");
  EXPECT_EQ(qel::genericCaption(GenericSetting::refreshrate, config), "現在の値は「自動判別」だよ");
  EXPECT_EQ(qel::genericCaption(GenericSetting::fullscreen, config), "現在の値は「ON」だよ");
  EXPECT_EQ(qel::genericItems(GenericSetting::refreshrate),
            (std::vector<std::string>{"60Hz決め打ち", "75Hz決め打ち", "30Hz決め打ち", "自動判別"}));
  EXPECT_EQ(qel::genericItems(GenericSetting::volumeSe),
            (std::vector<std::string>{"とても賑やか", "賑やか", "やや賑やか", "やや静か", "静か",
                                      "とても静か"}));
  EXPECT_EQ(qel::windowSizeItems().front(), "640x480");
  EXPECT_EQ(qel::windowSizeItems().back(), "1920x1200");
  EXPECT_EQ((PlayerInput{true, 1}).toString(), "パッド2(未接続)");
  EXPECT_EQ((PlayerInput{false, 0}).toString(), "マウス");
  // Level l gives ((l + 1) / 6)²: 0 gives 1/36 and 5 gives 1.
  const double levels[] = {1.0 / 36, 4.0 / 36, 9.0 / 36, 16.0 / 36, 25.0 / 36, 1.0};
  for (uint32_t l = 0; l < 6; ++l) EXPECT_FLOAT_EQ(qel::toVolume(l), float(levels[l])) << l;
  // Nothing clamps the level: 9 gives (10/6)², about 2.78.
  EXPECT_FLOAT_EQ(qel::toVolume(9), float((10.0 / 6.0) * (10.0 / 6.0)));
  EXPECT_EQ(qel::ALL_INPUT_DEVICES.size(), 17u);
  EXPECT_EQ(qel::ALL_INPUT_DEVICES[16], (PlayerInput{true, 15}));
  // A stored function outside 0..8 reads as the button's default, i mod 9.
  qeltest::MapConfig pads{{"pad0.button3", "99"}, {"pad0.button13", "-1"}, {"pad0.button1", "7"}};
  qeltest::Sticks one;
  one.count = 1;
  // This plain test has no fixture, so it wires one fake pad just around `buttonItems` and unwires
  // at once.
  qel::Wiring w;
  w.joystickDevice = &one;
  qel::wire(w);
  const auto items = qel::buttonItems(0, pads);
  qel::wire({});
  ASSERT_EQ(items.size(), 12u);
  EXPECT_EQ(items[1], "ボタン(1) <左移動>");
  EXPECT_EQ(items[3], "ボタン(3) <メニュー呼び出し>");
}

// The configuration file under a temporary folder, byte for byte.
class ConfigFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // The folder name holds the process id and the test name, so parallel test processes never
    // share a file.
    folder = std::filesystem::temp_directory_path() /
             ("qel-settings-" + std::to_string(::getpid()) + "-" +
              testing::UnitTest::GetInstance()->current_test_info()->name());
    // Anything left by an earlier run is removed first, so each test starts with no file.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    file = folder / "config.txt";
    // The same four starting devices as the menu tests, since `playerInputs` is shared state
    // between them.
    qel::playerInputs() = {PlayerInput{false, 0}, PlayerInput{true, 0}, PlayerInput{true, 1},
                           PlayerInput{true, 2}};
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::string read() {
    // The file is read in binary so the comparison below sees its exact bytes.
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path folder, file;
};

TEST_F(ConfigFileTest, DevicesAndVolumesAreWrittenExactlyAndOnlyWhenChanged) {
  {
    wux::system::ConfigFile config{wux::file::Path(file.string())};
    // With `false` the devices are read from the config; on an empty file the devices set in SetUp
    // stay.
    qel::syncPlayerInputsToConfig(config, false);
    // The file has no volumes yet, and the expected text shows each channel written as level 2.
    qel::setInitialVolume(qel::AudioChannel::bgm, config);
    qel::setInitialVolume(qel::AudioChannel::se, config);
    // Player 1 takes pad 2 from player 4, who gets player 1's mouse, by the swap rule tested
    // above.
    qel::chooseInputDevice(0, PlayerInput{true, 2});  // player 4 gets the mouse
    qel::syncPlayerInputsToConfig(config, true);
    config.save();
  }
  // Keys come out one per line as "key value", sorted by name.
  const std::string expected =
      "player.input0.index 2\n"
      "player.input0.isJoystick true\n"
      "player.input1.index 0\n"
      "player.input1.isJoystick true\n"
      "player.input2.index 1\n"
      "player.input2.isJoystick true\n"
      "player.input3.index 0\n"
      "player.input3.isJoystick false\n"
      "volume.bgm 2\n"
      "volume.se 2\n";
  EXPECT_EQ(read(), expected);

  // Read back at the next start: the same devices, and nothing to write.
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
  std::filesystem::last_write_time(file, old);
  // The devices are cleared, so the values checked below can only come from the file.
  qel::playerInputs() = {};
  {
    wux::system::ConfigFile config{wux::file::Path(file.string())};
    qel::syncPlayerInputsToConfig(config, false);
    EXPECT_EQ(qel::playerInputs()[0], (PlayerInput{true, 2}));
    EXPECT_EQ(qel::playerInputs()[3], (PlayerInput{false, 0}));
    qel::setInitialVolume(qel::AudioChannel::bgm, config);
    qel::setInitialVolume(qel::AudioChannel::se, config);
    qel::syncPlayerInputsToConfig(config, true);
    config.save();
  }
  // The same values were read and written back, so `save` left the file untouched.
  EXPECT_EQ(std::filesystem::last_write_time(file), old) << "unchanged: not written";
  EXPECT_EQ(read(), expected);
}

}  // namespace
