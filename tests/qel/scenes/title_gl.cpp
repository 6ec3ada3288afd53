// The title menus driven frame by frame through the menu input, with save
// slots under a temporary HOME and a joystick device that reports a chosen
// number of sticks: the top menu with and without the cooperative item, new
// game in the lowest free slot and the message when all 32 are taken, load
// and remove with their confirmation, the cooperative count and the per-player
// save lists (chosen saves hidden, cancel giving the previous player another
// choice), quit, games sharing the save folder, and a screenshot of the
// title with its menu for review.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qel/core/wiring.h"
#include "qel/scenes/clientparts.h"
#include "qel/scenes/title.h"
#include "tests/qel/scenes/bot_stick.h"
#include "tests/qel/scenes/scene_fixture.h"
#include "tests/support/mesa_pin.h"
#include "tests/support/png_writer.h"
#include "tests/support/test_loop.h"
#include "tests/wux/audio/recording_ovn.h"
#include "tests/wux/file/temp_layout.h"
#include "wux/file/cache.h"
#include "wux/file/path.h"
#include "wux/system/scene.h"
#include "wux/text/tree.h"

namespace {

namespace fs = std::filesystem;
using qel::Animator;
using qel::Input;
using qel::SaveData;
using wux::math::Vector3;

constexpr int WIDTH = 640, HEIGHT = 480;

class TitleMenus : public testing::Test {
 protected:
  void SetUp() override {
    layout.emplace();
    wux::file::Path::initialize(std::string(QEL_PROGRAM_DIR) + "/qel");
    qel::Wiring w;
    w.joystickDevice = &sticks;
    qel::wire(std::move(w));
    qel::clientParts() = {};
    qel::clientParts().assignMenuInput = [](wux::system::Scene&, Input*) {};
    loop = &qeltest::testLoop(WIDTH, HEIGHT);
    loop->step = 1.0 / 30.0;
    loop->quitRequested = false;
  }
  void TearDown() override {
    scene.reset();
    wux::file::Cache::instance().clear();
    qel::clientParts() = {};
    qel::coopChoice() = {};
    qel::wire({});
    loop->quitRequested = false;
    loop->keepTexts = false;
    loop->texts.clear();
    layout.reset();
  }

  void makeSaves(std::initializer_list<uint32_t> slots) {
    for (uint32_t s : slots) {
      auto save = SaveData::create(s, wux::text::Tree());
      save->money = 100 * s;
      ASSERT_TRUE(save->save());
    }
  }
  // The title's menus in a fresh scene (after the saves exist).
  void open() {
    scene = std::make_unique<wux::system::Scene>(*loop);
    scene->fade = 0.0f;
    qel::addTitleMenu(*scene);
    input = scene->findUnique<Input>("menuinput").get();
    ASSERT_NE(input, nullptr);
    input->joystickDriven = true;  // the first row is focused at once
    frames(2);
  }
  void frame() { scenetest::runFrame(*scene); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // The list box open now: a page button of the menu input in the scene.
  Animator* menu() { return scenetest::openMenu(*scene, input); }
  // Rows of the page shown: its list frame's row animations.
  int rows() {
    Animator* box = menu();
    if (box == nullptr) return -1;
    for (auto& a : qel::animatorRegistry(*scene).animators)
      if (a->parent == box && a->input == input && a->useCount > 0)
        return int(a->timer.lengths.size()) - 1;
    return -1;
  }
  void press(uint32_t button) {
    input->gui.buttons[button] = true;
    frames(2);
    input->gui.buttons[button] = false;
    frames(3);
  }
  void choose(int row) {
    for (int i = 0; i < row; ++i) {
      input->gui.stick.y = -1.0f;
      frame();
      input->gui.stick.y = 0.0f;
      frames(2);
    }
    press(Input::Button::attack);
  }
  void cancel() { press(Input::Button::special); }
  std::shared_ptr<SaveData> result() {
    auto* r = wux::system::SceneUnique<qel::TitleResult, qel::scenekey::RESULT>::find(*scene);
    return r != nullptr ? r->save : nullptr;
  }

  std::optional<qeltest::TempLayout> layout;
  qeltest::Sticks sticks;
  qeltest::SteppedLoop* loop = nullptr;
  std::unique_ptr<wux::system::Scene> scene;
  Input* input = nullptr;
};

TEST_F(TitleMenus, WithoutSavesTheListsAreEmptyAndANewGameTakesSlotZero) {
  open();
  EXPECT_EQ(rows(), 5);  // no cooperative play
  EXPECT_EQ(menu()->position, Vector3(0.0f, -0.75f, 0.0f));
  choose(1);  // つづきから遊ぶ: "（空）"
  EXPECT_EQ(rows(), 1);
  choose(0);  // the empty row acts as a cancel
  EXPECT_EQ(rows(), 5);
  choose(2);  // データを消す
  EXPECT_EQ(rows(), 1);
  cancel();
  EXPECT_EQ(rows(), 5);
  EXPECT_EQ(result(), nullptr);
  choose(0);  // はじめから遊ぶ
  ASSERT_NE(result(), nullptr);
  EXPECT_EQ(result()->index, 0u);
  EXPECT_EQ(result()->playtime, 0);
  EXPECT_TRUE(scene->fadingOut);
  EXPECT_FALSE(fs::exists(layout->home / ".qel" / "save0.txt"));  // written at the end only
}

TEST_F(TitleMenus, CooperativePlayNeedsTwoSavesAndAStick) {
  makeSaves({0, 1});
  open();
  EXPECT_EQ(rows(), 5);  // two saves, no stick: min(2, 1) = 1
  scene.reset();
  sticks.count = 1;
  open();
  EXPECT_EQ(rows(), 6);
  choose(2);             // みんなで遊ぶ
  EXPECT_EQ(rows(), 1);  // only "2人で遊ぶ"
  cancel();
  EXPECT_EQ(rows(), 6);
  scene.reset();
  makeSaves({2, 3, 4});
  sticks.count = 3;
  open();
  choose(2);
  EXPECT_EQ(rows(), 3);  // 2, 3 and 4 players, never more
}

TEST_F(TitleMenus, TheCooperativeListsHideChosenSavesAndCancelGoesBackOnePlayer) {
  makeSaves({0, 3, 5});
  sticks.count = 2;
  open();
  choose(2);
  choose(1);  // 3人で遊ぶ
  EXPECT_EQ(qel::coopChoice().count, 3);
  EXPECT_EQ(rows(), 3);
  choose(1);  // player 1 takes slot 3
  EXPECT_EQ(rows(), 2);
  ASSERT_EQ(qel::coopChoice().datas.size(), 1u);
  EXPECT_EQ(qel::coopChoice().datas[0]->index, 3u);
  cancel();  // player 1 chooses again
  EXPECT_EQ(rows(), 3);
  EXPECT_TRUE(qel::coopChoice().datas.empty());
  choose(2);  // slot 5
  choose(0);  // slot 0
  EXPECT_EQ(result(), nullptr);
  choose(0);  // slot 3, the last one left
  ASSERT_EQ(qel::coopChoice().datas.size(), 3u);
  EXPECT_EQ(qel::coopChoice().datas[0]->index, 5u);
  EXPECT_EQ(qel::coopChoice().datas[1]->index, 0u);
  EXPECT_EQ(qel::coopChoice().datas[2]->index, 3u);
  ASSERT_NE(result(), nullptr);
  EXPECT_EQ(result()->index, 5u);
}

TEST_F(TitleMenus, CancellingTheFirstPlayersListReturnsToTheCount) {
  makeSaves({0, 1});
  sticks.count = 1;
  open();
  choose(2);
  choose(0);
  cancel();
  EXPECT_EQ(rows(), 1);  // the count menu
  cancel();
  EXPECT_EQ(rows(), 6);
  EXPECT_EQ(qel::coopChoice().count, 0);
}

TEST_F(TitleMenus, LoadAndRemove) {
  makeSaves({1, 4});
  open();
  choose(2);  // データを消す
  EXPECT_EQ(rows(), 2);
  choose(0);             // slot 1
  EXPECT_EQ(rows(), 2);  // 本当に消す / やっぱり消さない
  choose(1);
  EXPECT_EQ(rows(), 5);
  EXPECT_TRUE(fs::exists(layout->home / ".qel" / "save1.txt"));
  choose(2);
  choose(0);
  choose(0);  // 本当に消す
  EXPECT_FALSE(fs::exists(layout->home / ".qel" / "save1.txt"));
  EXPECT_EQ(rows(), 1);  // the remove list again, one save left
  cancel();
  choose(1);  // つづきから遊ぶ
  EXPECT_EQ(rows(), 1);
  choose(0);
  ASSERT_NE(result(), nullptr);
  EXPECT_EQ(result()->index, 4u);
  EXPECT_EQ(result()->money, 400u);
}

TEST_F(TitleMenus, AllSlotsTakenShowsAMessageThenTheTopMenu) {
  fs::create_directories(layout->home / ".qel");
  for (uint32_t s = 0; s < qel::SaveDatas::MAX_COUNT; ++s) {
    auto save = SaveData::create(s, wux::text::Tree());
    ASSERT_TRUE(save->save());
  }
  open();
  choose(0);
  EXPECT_EQ(rows(), 1);
  EXPECT_EQ(menu()->position, Vector3(0.0f, 0.0f, 0.0f));
  choose(0);
  EXPECT_EQ(result(), nullptr);
  EXPECT_EQ(menu()->position, Vector3(0.0f, -0.75f, 0.0f));
}

// Games sharing the save folder, each at its own title (the others choose
// first and play on while game B's title is up): B's new game passes the
// slots the others play and says where it goes, naming every slot passed,
// or that none is left; B is told that a slot another plays is in use, and
// can neither continue nor remove it. The messages are saved for review as
// title_in_use_<case>.png.
TEST_F(TitleMenus, GamesSharingASaveFolder) {
  enum Step { newGame, load0, remove0 };
  struct Case {
    const char* name;
    uint32_t slotsSaved;        // slots 0 to n - 1 saved before any title
    std::vector<Step> others;   // the games that chose before B, in order
    Step b;
    int bSlot;                  // the slot B's choice gives it; -1: none
    const char* told;           // the message B sees in the middle; null: none
    int rowsAfterMessage;       // the menu B is back at after the message (0: the title ends)
  } cases[] = {
      {"new_games", 0, {newGame}, newGame, 1, "DATA01 は使用中なので DATA02 ではじめるよ", 0},
      {"a_third_new_game", 0, {newGame, newGame}, newGame, 2,
       "DATA01 と DATA02 は使用中なので DATA03 ではじめるよ", 0},
      {"a_fourth_new_game", 0, {newGame, newGame, newGame}, newGame, 3,
       "DATA01、DATA02 と DATA03 は使用中なので DATA04 ではじめるよ", 0},
      {"a_new_game_with_every_slot_saved_or_played", qel::SaveDatas::MAX_COUNT - 2,
       {newGame, newGame}, newGame, -1, "DATA31 と DATA32 はほかのゲームが使っているよ", 5},
      {"continue_one_slot", 1, {load0}, load0, -1, "DATA01 はほかのゲームが使っているよ", 1},
      {"remove_a_played_slot", 1, {load0}, remove0, -1, "DATA01 はほかのゲームが使っているよ", 5},
      {"new_game_beside_a_played_slot", 1, {load0}, newGame, 1, nullptr, 0},
  };
  auto act = [this](Step step) {
    switch (step) {
      case newGame: choose(0); break;
      case load0:
        choose(1);
        choose(0);
        break;
      case remove0:
        choose(2);
        choose(0);
        choose(0);  // 本当に消す
        break;
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scene.reset();
    fs::remove_all(layout->home / ".qel");
    for (uint32_t s = 0; s < c.slotsSaved; ++s) makeSaves({s});
    std::vector<std::shared_ptr<SaveData>> others;  // each plays it from here on
    for (Step step : c.others) {
      open();
      act(step);
      if (result() == nullptr) choose(0);  // told where its new game goes
      ASSERT_NE(result(), nullptr);
      const uint32_t expected = step == load0 ? 0u : c.slotsSaved + uint32_t(others.size());
      EXPECT_EQ(result()->index, expected);
      others.push_back(result());
      scene.reset();
    }
    open();  // B's title
    loop->texts.clear();
    loop->keepTexts = true;
    act(c.b);
    loop->keepTexts = false;
    if (c.told != nullptr) {
      EXPECT_EQ(result(), nullptr);
      ASSERT_NE(menu(), nullptr);
      EXPECT_EQ(rows(), 1);
      EXPECT_EQ(menu()->position, Vector3(0.0f, 0.0f, 0.0f)) << "no message";
      EXPECT_NE(std::find(loop->texts.begin(), loop->texts.end(), c.told), loop->texts.end())
          << "the message does not say " << c.told;
      loop->screen().setClearColor(0.25f, 0.3f, 0.4f);
      scene->execute();
      std::vector<uint8_t> shot(size_t(WIDTH) * HEIGHT * 4);
      glFinish();
      glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, shot.data());
      qeltest::writeRgbaPng(std::string(QEL_TEST_BINARY_DIR) + "/title_in_use_" + c.name + ".png",
                            WIDTH, HEIGHT, shot);
      choose(0);
    }
    if (c.bSlot >= 0) {
      ASSERT_NE(result(), nullptr);
      EXPECT_EQ(result()->index, uint32_t(c.bSlot));
    } else {
      EXPECT_EQ(result(), nullptr);
      EXPECT_EQ(rows(), c.rowsAfterMessage);
    }
    if (c.others.front() == load0) {
      EXPECT_TRUE(fs::exists(layout->home / ".qel" / "save0.txt"));
    }
  }
}

TEST_F(TitleMenus, SettingsWithoutItsMenusStayAtTheTopAndQuitEndsTheTitle) {
  open();
  choose(3);  // 設定を変える
  EXPECT_EQ(rows(), 5);
  EXPECT_FALSE(loop->quitRequested);
  choose(4);  // ゲームをやめる
  EXPECT_TRUE(loop->quitRequested);
  EXPECT_EQ(result(), nullptr);
}

TEST_F(TitleMenus, TheSettingsItemOpensTheSettingsMenus) {
  int opened = 0;
  qel::clientParts().settingsMenu = [&opened](wux::system::Scene& s, Input* in) {
    ++opened;
    return qel::titleTopMenu(s, in);
  };
  open();
  choose(3);
  EXPECT_EQ(opened, 1);
}

}  // namespace
