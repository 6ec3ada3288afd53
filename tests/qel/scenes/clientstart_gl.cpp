// The real client started as a player starts it, up to its title scene, in a
// temporary HOME under Xvfb: a settings file with one value the game cannot
// read or use still starts the game, with the default in that value's place,
// one line naming the file, the key and the value, and the player's other
// settings kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "qel/scenes/client.h"
#include "qel/scenes/clientparts.h"
#include "qel/scenes/settings.h"
#include "qel/scenes/title.h"
#include "qel/starters/messagequeue.h"
#include "tests/support/mesa_pin.h"
#include "tests/wux/audio/recording_ovn.h"
#include "tests/wux/file/temp_layout.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"
#include "wux/video/glfw.h"

namespace {

namespace fs = std::filesystem;

// What the run saw at its title, FRAMES frames in; then it quits.
struct AtTitle {
  static constexpr int FRAMES = 90;
  bool reached = false;
  int frame = 0;
  int width = 0, height = 0;
  std::string title;
  size_t messages = 0;
  wux::system::Scene* scene = nullptr;
};
AtTitle seen;

void onFrame() {
  if (seen.scene == nullptr || ++seen.frame < AtTitle::FRAMES) return;
  wux::system::GameLoop& loop = wux::system::GameLoop::instance();
  if (loop.quitRequested) return;
  seen.width = loop.screen().width();
  seen.height = loop.screen().height();
  seen.title = wux::video::glfw::windowTitle();
  seen.messages = qel::MessageAnimators::opCall(*seen.scene)->queue.size();
  loop.quit();
}

class ClientStart : public testing::Test {
 protected:
  void SetUp() override { prepare(); }
  void TearDown() override { finish(); }
  // A fresh HOME and the client's own parts, watched from its title on.
  void prepare() {
    // The client opens the one window itself.
    if (wux::video::glfw::isWindowOpen()) wux::video::glfw::closeWindow();
    layout.emplace();
    seen = AtTitle{};
    recording::reset();
    qel::installClientParts();
    auto assign = qel::clientParts().assignMenuInput;
    qel::clientParts().assignMenuInput = [assign](wux::system::Scene& scene, qel::Input* input) {
      if (!seen.reached) scene.gameLoop->addOnUpdate(&onFrame);
      seen.reached = true;
      seen.scene = &scene;
      if (assign) assign(scene, input);
    };
  }
  void finish() {
    qel::clientParts() = {};
    qel::coopChoice() = {};
    layout.reset();
  }
  fs::path config() const { return layout->home / ".qel" / "config.txt"; }
  void writeConfig(const std::string& text) {
    fs::create_directories(config().parent_path());
    std::ofstream(config()) << text;
  }
  std::string readConfig() const {
    std::ifstream in(config());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The gain the music (channel 0) or the effects (1) were set to last.
  static std::optional<float> volume(int32_t channel) {
    std::optional<float> gain;
    for (const auto& call : recording::calls)
      if (call.name == "setVolume" && call.channel == channel && !call.floats.empty())
        gain = call.floats.front();
    return gain;
  }
  // A whole run from the program's path; the error output it printed.
  std::string run(std::vector<std::string> args) {
    args.insert(args.begin(), std::string(QEL_PROGRAM_DIR) + "/qel");
    testing::internal::CaptureStderr();
    int status = -1;
    try {
      status = qel::mymain(args);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the run ended with: " << e.what();
    }
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0) << errors;
    EXPECT_TRUE(seen.reached) << "the title was never reached\n" << errors;
    EXPECT_GE(seen.frame, AtTitle::FRAMES) << errors;
    return errors;
  }

  std::optional<qeltest::TempLayout> layout;
};

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(ClientStart, ABadSettingStartsTheGameWithItsDefaultAndOneLine) {
  (void)qeltest::MESA_DRIVER_PINNED;
  const float defaultGain = qel::toVolume(uint32_t(qel::DEFAULT_VOLUME_LEVEL));
  struct Case {
    std::string line;
    std::string defaultText;
    int width, height;  // the window the game opened
  } cases[] = {
      {"window.size.x 0", "640", 640, 480},
      {"window.size.x -800", "640", 640, 480},
      {"window.size.x 99999", "640", 640, 480},  // larger than any video mode of the display
      {"window.size.y abc", "480", 640, 480},
      {"window.size.x 12345678901", "640", 640, 480},
      {"volume.bgm loud", "2", 640, 480},
      {"volume.se 9", "2", 640, 480},
      {"refreshrate -30", "60", 640, 480},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    finish();
    prepare();
    const std::string key = c.line.substr(0, c.line.find(' '));
    const std::string value = c.line.substr(c.line.find(' ') + 1);
    // The player's other settings around the bad one.
    writeConfig("fullscreen false\n" + c.line + "\nzz.other kept\n");
    const std::string errors = run({});
    const std::string expected = "$HOME/.qel/config.txt: " + key + " \"" + value +
                                 "\" cannot be used; the default " + c.defaultText +
                                 " takes its place\n";
    EXPECT_EQ(count(errors, expected), 1u) << errors;
    EXPECT_EQ(count(errors, "cannot be used"), 1u) << errors;
    EXPECT_EQ(count(errors, "Error"), 0u) << errors;
    EXPECT_EQ(seen.width, c.width);
    EXPECT_EQ(seen.height, c.height);
    EXPECT_EQ(seen.title, "QEL");
    EXPECT_EQ(seen.messages, 0u);
    EXPECT_EQ(volume(0), defaultGain);
    EXPECT_EQ(volume(1), defaultGain);
    // The file now holds the default there and the player's other settings.
    const std::string text = readConfig();
    EXPECT_NE(text.find("\n" + key + " " + c.defaultText + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("fullscreen false\n"), std::string::npos) << text;
    EXPECT_NE(text.find("zz.other kept\n"), std::string::npos) << text;
    EXPECT_EQ(text.find(key + " " + value + "\n"), std::string::npos) << text;
  }
}

}  // namespace
