// The camp menu driven through its list boxes with a joystick-driven input:
// entries in towns and dungeons, equipping (the old piece back in the free
// list, the list reopened sorted, the member rebuilt), swapping characters,
// potions and their refusals, leaving the dungeon, and a menu that works
// while the scene is paused.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qel/core/scenekeys.h"
#include "qel/scenes/campmenu.h"
#include "qel/state/sceneresult.h"
#include "tests/qel/scenes/scene_fixture.h"
#include "tests/support/png_writer.h"

namespace {

using qel::MenuButtonListener;
using scenetest::Animator;
using scenetest::Input;
using scenetest::Vector3;

class CampMenuTest : public scenetest::PartyTest {
 protected:
  void arrange(const char* location) {
    party = save("kiris", "tirmo");
    fighters->add(party, qel::Vector2(2.0f, 3.0f), false);
    fighters->enter();
    camera = qel::setCamera(fighters->players.get());
    menu = MenuButtonListener::enter(*scene, fighters, camera, *qel::findLocation(location));
    in = inputOf(0);
  }
  void openMenu() {
    in->buttons[Input::menu] = true;
    frame();
    in->buttons[Input::menu] = false;
    frames(2);
  }
  // The rows of the list open now (0 when none).
  int rows() {
    for (Animator* a : live())
      if (a->input == in && a->parent != nullptr && a->timer.indexOf("selectnone") >= 0)
        return int(a->timer.lengths.size()) - 1;
    return 0;
  }
  void press(int button) {
    in->gui.buttons[button] = true;
    frames(2);
    in->gui.buttons[button] = false;
    frames(2);
  }
  void choose(int row) {
    for (int i = 0; i < row; ++i) {
      in->gui.stick.y = -1.0f;
      frame();
      in->gui.stick.y = 0.0f;
      frame();
    }
    press(Input::attack);
  }

  std::shared_ptr<qel::SaveData> party;
  std::shared_ptr<qel::CameraUpdater> camera;
  std::shared_ptr<MenuButtonListener> menu;
  Input* in = nullptr;
};

TEST_F(CampMenuTest, TownsHaveThreeEntriesDungeonsFiveAndTheLastCloses) {
  struct Case {
    const char* location;
    int entries;
  };
  for (const Case c : {Case{"base", 3}, Case{"f1", 5}}) {
    SCOPED_TRACE(c.location);
    TearDown();
    SetUp();
    arrange(c.location);
    openMenu();
    EXPECT_EQ(in->state, Input::State::guiPointer);
    EXPECT_EQ(camera->count, 2u) << "the menu camera on top";
    EXPECT_EQ(rows(), c.entries);
    choose(c.entries - 1);
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(in->state, Input::State::game) << "given back once confirm is up";
    EXPECT_EQ(camera->count, 1u);
  }
}

TEST_F(CampMenuTest, TheScenesLocationValueDecidesTheEntries) {
  party = save("kiris", "tirmo");
  fighters->add(party, qel::Vector2(2.0f, 3.0f), false);
  fighters->enter();
  camera = qel::setCamera(fighters->players.get());
  wux::system::SceneUnique<qel::ActionSceneResult, qel::scenekey::LOCATION>::get(*scene)->location =
      "b5";
  menu = MenuButtonListener::enter(*scene, fighters, camera);
  in = inputOf(0);
  openMenu();
  EXPECT_EQ(rows(), 5) << "a dungeon floor";
}

TEST_F(CampMenuTest, MenuCameraStandsCloseToTheMember) {
  arrange("base");
  openMenu();
  frame();
  const Vector3 p = fighters->players->items[0].animator->position;
  const Vector3 c = scene->camera()->position;
  EXPECT_NEAR(c.x, p.x, 1e-4);
  EXPECT_NEAR(c.y, p.y - 4.0f * 0.8660254f, 1e-4);
  EXPECT_NEAR(c.z, p.z + 2.0f, 1e-4);
}

TEST_F(CampMenuTest, EquippingPutsTheOldPieceBackAndReopensSorted) {
  arrange("base");
  party->freeItems = {qel::Equipment("bronzering"), qel::Equipment("ironsword"),
                      qel::Equipment("bronzesword")};
  const int before = builds;
  openMenu();
  choose(0);  // アイテムを装備する
  EXPECT_EQ(rows(), 2) << "both members";
  choose(0);  // kiris
  EXPECT_TRUE(std::is_sorted(party->freeItems.begin(), party->freeItems.end()));
  const auto k =
      std::find(party->freeItems.begin(), party->freeItems.end(), qel::Equipment("ironsword")) -
      party->freeItems.begin();
  choose(int(k));
  const qel::Player& kiris = *fighters->players->items[0].player;
  EXPECT_EQ(kiris.equipment[0], qel::Equipment("ironsword"));
  EXPECT_EQ(kiris.equipment[1], qel::Equipment("woodring")) << "the ring slot untouched";
  EXPECT_EQ(builds, before + 1) << "the member rebuilt";
  EXPECT_EQ(rows(), 3) << "the list reopened";
  EXPECT_TRUE(std::is_sorted(party->freeItems.begin(), party->freeItems.end()));
  EXPECT_NE(
      std::find(party->freeItems.begin(), party->freeItems.end(), qel::Equipment("woodsword")),
      party->freeItems.end());
  const auto sounds = scenetest::playedSounds();
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), "equip.wav"), sounds.end());
  press(Input::special);  // back to the main menu
  EXPECT_EQ(rows(), 3);
}

// A party carrying a hundred thousand items (14,286 pages) gets its equip
// list on the first page at once, its counter "1/14286" above it (the frame
// is saved for review as equip_list_100000.png); pages turn both ways and a
// row of a later page equips the item shown there.
TEST_F(CampMenuTest, AHundredThousandItemsOpenOnTheirFirstPage) {
  arrange("base");
  std::vector<qel::Equipment> gained;
  for (size_t k = 0; k < 100000; ++k) gained.emplace_back(&qel::EQUIPMENTS[k % qel::EQUIPMENTS.size()]);
  party->freeItems = std::move(gained);
  openMenu();
  choose(0);  // アイテムを装備する
  choose(0);  // kiris
  EXPECT_EQ(rows(), 7);
  EXPECT_TRUE(std::is_sorted(party->freeItems.begin(), party->freeItems.end()));
  loop->screen().setClearColor(0.25f, 0.3f, 0.4f);
  scene->execute();
  std::vector<uint8_t> shot(size_t(640) * 480 * 4);
  glFinish();
  glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, shot.data());
  qeltest::writeRgbaPng(std::string(QEL_TEST_BINARY_DIR) + "/equip_list_100000.png", 640, 480,
                        shot);
  auto turn = [&](float direction) {
    in->gui.stick.x = direction;
    frame();
    in->gui.stick.x = 0.0f;
    frames(2);
  };
  turn(1.0f);
  turn(1.0f);
  turn(-1.0f);  // the second page: items 7 to 13
  EXPECT_EQ(rows(), 7);
  const qel::Equipment chosen = party->freeItems[8];
  choose(1);
  EXPECT_EQ(fighters->players->items[0].player->equipment[chosen.slotindex()], chosen);
  EXPECT_EQ(party->freeItems.size(), 100000u);
  EXPECT_TRUE(std::is_sorted(party->freeItems.begin(), party->freeItems.end()));
  press(Input::special);  // back to the main menu
  EXPECT_EQ(rows(), 3);
}

TEST_F(CampMenuTest, SwappingExchangesTheCharactersAndRebuildsBoth) {
  arrange("base");
  const int before = builds;
  openMenu();
  choose(1);
  EXPECT_EQ(fighters->players->items[0].player->name, "tirmo");
  EXPECT_EQ(fighters->players->items[1].player->name, "kiris");
  EXPECT_EQ(builds, before + 2);
  EXPECT_EQ(rows(), 3) << "the main menu again";
}

// The menu opened and closed a hundred times, with fifty swaps and ten
// equips through it (their lists a page turned back and forth), builds its
// windows from those it closed: after the first rounds the scene's
// animators grow only by the fighters rebuilt (this fixture builds a new
// one each time), and every opening still shows the main menu.
TEST_F(CampMenuTest, OpeningSwappingAndEquippingAgainAndAgainAddNoWindows) {
  arrange("base");
  party->freeItems = std::vector<qel::Equipment>(10, qel::Equipment("ironsword"));
  const auto windows = [&] {
    return qel::animatorRegistry(*scene).animators.size() - size_t(builds);
  };
  const auto close = [&] {
    choose(2);  // このメニューを閉じる
    frames(2);
    EXPECT_EQ(rows(), 0) << "the menu closed";
  };
  const auto round = [&](int k) {
    openMenu();
    ASSERT_EQ(rows(), 3);
    close();
    openMenu();
    const std::string lead = fighters->players->items[0].player->name;
    choose(1);  // 自キャラを変える
    EXPECT_NE(fighters->players->items[0].player->name, lead);
    ASSERT_EQ(rows(), 3) << "the main menu again";
    if (k % 5 == 0) {
      choose(0);  // アイテムを装備する
      choose(0);  // the lead
      for (float direction : {1.0f, -1.0f}) {  // the second page and back
        in->gui.stick.x = direction;
        frame();
        in->gui.stick.x = 0.0f;
        frames(2);
      }
      choose(0);              // equips the first item; the list reopens
      press(Input::special);  // back to the main menu
      ASSERT_EQ(rows(), 3);
    }
    close();
  };
  for (int k = 0; k < 2; ++k) round(k);
  const size_t first = windows();
  for (int k = 0; k < 50; ++k) {
    round(k);
    ASSERT_EQ(windows(), first) << "round " << k;
  }
}

TEST_F(CampMenuTest, PotionsHealOrAreRefused) {
  struct Case {
    uint32_t count;
    uint32_t life;
    const char* sound;
    uint32_t countAfter;
    uint32_t lifeAfter;
  };
  const Case cases[] = {
      {0, 50, "ng.wav", 0, 50},       // none left
      {2, 0, "ng.wav", 2, 0},         // knocked out
      {2, 50, "potion.wav", 1, 80},   // heals 30
      {1, 90, "potion.wav", 0, 100},  // clamped, used up all the same
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count * 1000 + c.life);
    TearDown();
    SetUp();
    arrange("f1");
    party->potions[0] = c.count;
    fighters->players->items[0].animator->life.value = c.life;
    openMenu();
    choose(2);
    EXPECT_EQ(rows(), 2) << "two kinds";
    choose(0);
    const auto sounds = scenetest::playedSounds();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), std::string(c.sound)), 1);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "ng.wav") +
                  std::count(sounds.begin(), sounds.end(), "potion.wav"),
              1);
    EXPECT_EQ(party->potions[0], c.countAfter);
    EXPECT_EQ(fighters->players->items[0].animator->life.value, c.lifeAfter);
    EXPECT_EQ(rows(), 2) << "the potion list reopened";
  }
}

TEST_F(CampMenuTest, LeavingTheDungeonGoesToTheCampUnlessAStairWasTaken) {
  for (bool stairFirst : {false, true}) {
    SCOPED_TRACE(stairFirst);
    TearDown();
    SetUp();
    arrange("f1");
    auto* result = qel::ActionSceneResult::of(*scene);
    if (stairFirst) {
      result->location = "f2";
      result->position = qel::Vector2(5.0f, 6.0f);
    }
    openMenu();
    choose(3);
    EXPECT_EQ(result->location, stairFirst ? "f2" : "base");
    EXPECT_EQ(result->position.x, stairFirst ? 5.0f : 0.0f);
    EXPECT_EQ(result->position.y, stairFirst ? 6.0f : 0.0f);
    EXPECT_EQ(scene->fadingOut, !stairFirst);
    EXPECT_EQ(in->state, Input::State::game);
  }
}

TEST_F(CampMenuTest, MenuWorksWhileTheSceneIsPaused) {
  arrange("f1");
  frame();
  const Vector3 still = scene->camera()->position;
  scene->paused = 1;
  openMenu();
  EXPECT_EQ(rows(), 5);
  EXPECT_EQ(scene->camera()->position, still) << "the camera waits for the scene";
  choose(1);
  EXPECT_EQ(fighters->players->items[0].player->name, "tirmo");
  choose(4);
  EXPECT_EQ(rows(), 0);
  EXPECT_EQ(in->state, Input::State::game);
}

TEST_F(CampMenuTest, OnlyOneMenuAtATime) {
  arrange("base");
  fighters->add(save("pirrak", "gollavin"), qel::Vector2(0.0f, 0.0f), true);
  openMenu();
  Input* second = inputOf(2);
  second->buttons[Input::menu] = true;
  frames(2);
  EXPECT_EQ(second->state, Input::State::game);
  EXPECT_EQ(menu->ownerIndex, 0u);
}

}  // namespace
