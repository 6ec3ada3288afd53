// The whole Windows client under Wine (Mesa through Wine's opengl32, OpenAL
// Soft's null output), run by mymain as qel.exe runs it, on the scripted
// joystick of playthrough_bot.h. This program lies beside the programs, their
// DLLs and the data folder, and is started from another working folder: the
// data, the settings and the save must all be found in and written to the
// executable's folder (".qel" beside it), none in the working folder. The
// title's first frames are saved for review (playthrough_windows_title.png)
// and must not be blank.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "qel/startup/startup.h"
#include "qel/state/player.h"
#include "tests/qel/scenes/playthrough_bot.h"

namespace {

namespace fs = std::filesystem;
using qeltest::playthrough::Bot;

class WindowsPlaythrough : public testing::Test {
 protected:
  void SetUp() override {
    program = fs::path(qel::startup::executableFolder());
    settings = program / ".qel";
    fs::remove_all(settings);
    // Started from another folder: the test's build folder below this one.
    start = fs::path(QEL_TEST_BINARY_DIR) / "playthrough_start";
    fs::remove_all(start);
    fs::create_directories(start);
    saved = fs::current_path();
    fs::current_path(start);
    theBot.shotPrefix = "playthrough_windows_";
  }
  void TearDown() override {
    qeltest::playthrough::uninstall();
    fs::current_path(saved);
    std::error_code ignored;
    fs::remove_all(settings, ignored);
  }
  // Player 1 plays on joystick 0 in every scene, the movies too.
  int run() {
    fs::create_directories(settings);
    std::ofstream(settings / "config.txt")
        << "player.input0.index 0\nplayer.input0.isJoystick true\n";
    qeltest::playthrough::install(theBot);
    return qel::mymain(qel::startup::arguments(0, nullptr));
  }

  fs::path program, settings, start, saved;
  Bot theBot;
};

TEST_F(WindowsPlaythrough, TitleCampFirstFloorFightAndSaveBesideTheExecutable) {
  ASSERT_EQ(run(), 0);
  EXPECT_LT(theBot.total, theBot.limit) << "the run did not end by itself";
  ASSERT_GE(theBot.visited.size(), 2u);
  EXPECT_EQ(theBot.visited[0], "title");
  EXPECT_EQ(theBot.visited[1], "base");
  // The title drew its menu: a screen of many colours, not one cleared colour.
  ASSERT_TRUE(theBot.shotColours.contains("title")) << "no frame of the title was read back";
  EXPECT_GT(theBot.shotColours["title"], 64u) << "the title screen is blank";
  EXPECT_GT(theBot.shotColours["base"], 64u) << "the camp is blank";
  ASSERT_GE(theBot.visited.size(), 3u) << "the fighter did not reach the first floor";
  EXPECT_EQ(theBot.visited[2], "f1");
  EXPECT_TRUE(theBot.sawEnemy);
  EXPECT_TRUE(theBot.sawDrop) << "no enemy was defeated with a drop";

  // The save lies in ".qel" beside the executable, nothing in the working folder.
  EXPECT_TRUE(fs::exists(settings / "save0.txt"));
  EXPECT_FALSE(fs::exists(start / ".qel"));
  auto save = qel::SaveData::open(0);
  ASSERT_NE(save, nullptr);
  EXPECT_GT(save->playtime, 0);

  // A second run continues that save into the camp.
  theBot = Bot{};
  theBot.shotPrefix = "playthrough_windows_continued_";
  theBot.plan = Bot::Plan::continueGame;
  ASSERT_EQ(run(), 0);
  ASSERT_GE(theBot.visited.size(), 2u);
  EXPECT_EQ(theBot.visited[1], "base");
}

}  // namespace
