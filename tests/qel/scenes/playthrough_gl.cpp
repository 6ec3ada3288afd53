// The whole client under Xvfb with Mesa and OpenAL Soft's null device, run
// by mymain as the program runs it, in a temporary HOME. Player 1 plays on a
// scripted joystick read through the input layer (the joystick device of
// the client's parts): the stick and buttons are set each frame by a small
// bot that looks at the scene the client is in. Each scene's first frames
// are saved for review as PNG files in the build folder
// (playthrough_<scene>.png). The bot is tests/qel/scenes/playthrough_bot.h. The first run: new game, the camp, the stair
// down, the first floor, an enemy defeated and its drop picked, quit; the
// save holds the play time and the drop's content. The second run continues
// that save straight into the camp.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "qel/state/player.h"
#include "tests/qel/scenes/playthrough_bot.h"
#include "tests/wux/file/temp_layout.h"
#include "wux/video/glfw.h"

namespace {

namespace fs = std::filesystem;
using qeltest::playthrough::Bot;

class Playthrough : public testing::Test {
 protected:
  void SetUp() override {
    // The client opens the one window itself: close the shared test loop's
    // (the next test that asks for it opens it again).
    if (wux::video::glfw::isWindowOpen()) wux::video::glfw::closeWindow();
    layout.emplace();
  }
  void TearDown() override {
    qeltest::playthrough::uninstall();
    layout.reset();
  }
  void install() { qeltest::playthrough::install(theBot); }
  // Player 1 plays on joystick 0 in every scene, the movies too.
  int run() {
    fs::create_directories(layout->home / ".qel");
    std::ofstream(layout->home / ".qel" / "config.txt")
        << "player.input0.index 0\nplayer.input0.isJoystick true\n";
    return qel::mymain({std::string(QEL_PROGRAM_DIR) + "/qel"});
  }
  fs::path savePath(uint32_t slot) const {
    return layout->home / ".qel" / ("save" + std::to_string(slot) + ".txt");
  }

  std::optional<qeltest::TempLayout> layout;
  Bot theBot;
};

TEST_F(Playthrough, NewGameCampStairFirstFloorDefeatAnEnemyPickItsDropThenASecondRunLoads) {
  install();
  ASSERT_EQ(run(), 0);
  EXPECT_LT(theBot.total, theBot.limit) << "the run did not end by itself";
  ASSERT_GE(theBot.visited.size(), 2u);
  EXPECT_EQ(theBot.visited[0], "title");
  EXPECT_EQ(theBot.visited[1], "base");
  EXPECT_LT(theBot.bestDistance, 3.0f) << "the fighter did not walk to the stair";
  ASSERT_GE(theBot.visited.size(), 3u);
  EXPECT_EQ(theBot.visited[2], "f1");
  EXPECT_TRUE(theBot.sawEnemy);
  EXPECT_TRUE(theBot.sawDrop) << "no enemy was defeated with a drop";
  ASSERT_TRUE(fs::exists(savePath(0)));

  auto saved = qel::SaveData::open(0);
  ASSERT_NE(saved, nullptr);
  EXPECT_GT(saved->playtime, 0);
  EXPECT_TRUE(saved->money > 0 || !saved->freeItems.empty() || !saved->undefinedItems.empty())
      << "the drop's content is not in the save";

  // A second run: つづきから遊ぶ, the first save, straight into the camp.
  theBot = Bot{};
  theBot.plan = Bot::Plan::continueGame;
  install();
  ASSERT_EQ(run(), 0);
  ASSERT_GE(theBot.visited.size(), 2u);
  EXPECT_EQ(theBot.visited[1], "base");
}

}  // namespace
