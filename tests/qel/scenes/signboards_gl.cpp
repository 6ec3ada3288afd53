// Signboards in a real scene with physics: a fighter with its talker walks
// up to a board, the talk opens with its sound, confirm turns the pages,
// walking away closes it; the new-game-plus board's choice resets the
// first save for "はい" and changes nothing for "いいえ".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qel/core/events.h"
#include "qel/core/scenekeys.h"
#include "qel/core/wiring.h"
#include "qel/scenes/signboards.h"
#include "qel/scenes/talkwindow.h"
#include "qel/state/sceneresult.h"
#include "tests/qel/scenes/scene_fixture.h"
#include "wux/physics/world.h"

namespace {

using scenetest::Animator;
using scenetest::Input;
using scenetest::Vector3;

// Advances the physics world by the loop's frame time; the int argument is unused, and the
// function returns 0 as a scene task.
int32_t stepWorld(wux::physics::World* world, qeltest::SteppedLoop* loop, int32_t) {
  world->update(float(loop->deltaTime()));
  return 0;
}

// Fixture for boards: the talk window maker wired in, physics stepped as a scene task, a
// two-member party placed, and a talker created on the first fighter.
class BoardTest : public scenetest::PartyTest {
 protected:
  void SetUp() override {
    PartyTest::SetUp();
    qel::Wiring w;
    w.talkFrameMaker = &qel::createTalkFrame;
    qel::wire(std::move(w));
    auto* world = wux::system::SceneUnique<wux::physics::World, qel::scenekey::WORLD>::get(*scene);
    // Physics runs as a scene task at priority 100, so board triggers see movement each frame.
    scene->tasks.add(wux::base::curry(&stepWorld, world, loop), 100);
    party = save("kiris", "tirmo");
    fighters->add(party, qel::Vector2(20.0f, 20.0f), false);
    // The first player's fighter is the visitor; its input is the one the tests press buttons on.
    visitor = fighters->players->items[0].animator;
    in = visitor->input;
    talker = qel::createTalker(visitor);
    talker->enter(visitor->position);
  }
  void TearDown() override {
    // The wiring is cleared before the party fixture is torn down.
    qel::wire({});
    PartyTest::TearDown();
  }
  // Walks there and waits until a window opened on arrival has seen the
  // confirm button up.
  void walkTo(const Vector3& p) {
    // The visitor is moved directly, not walked; six frames let the board react and the window see
    // the button up.
    visitor->position = p;
    frames(6);
  }
  // Confirm is held for two frames and released for two, one page turn per call.
  void press() {
    in->gui.buttons[Input::attack] = true;
    frames(2);
    in->gui.buttons[Input::attack] = false;
    frames(2);
  }
  // Counts how many times `sound` appears among the sounds played so far.
  int played(const char* sound) {
    const auto s = scenetest::playedSounds();
    return int(std::count(s.begin(), s.end(), std::string(sound)));
  }
  std::shared_ptr<qel::SaveData> party;
  Animator* visitor = nullptr;
  Animator* talker = nullptr;
  Input* in = nullptr;
};

TEST_F(BoardTest, VisitorReadsThePagesAndWalkingAwayCloses) {
  int ends = 0;
  // Three pages, and an end callback counting how often the talk was read to its end.
  Animator* board = qel::createBoard(fighters->players.get(), {"一枚目", "二枚目", "三枚目"},
                                     [&ends](Animator*) { ++ends; });
  Animator::Starter at;
  at.position = Vector3(0.0f, 0.0f, 0.0f);
  at.group = qel::CollisionGroup::signboards;
  board->enter(&at);
  frames(2);
  EXPECT_EQ(qel::countGUI(*scene), 0) << "nobody near";
  walkTo(Vector3(0.0f, -0.9f, 1.0f));
  EXPECT_EQ(board->timer.position.index, board->timer.indexOf("talk"));
  EXPECT_EQ(qel::countGUI(*scene), 1);
  EXPECT_EQ(played("talk.wav"), 1);
  press();
  EXPECT_EQ(qel::countGUI(*scene), 1) << "the second page";
  EXPECT_EQ(played("talk.wav"), 2);
  walkTo(Vector3(0.0f, -8.0f, 1.0f));
  EXPECT_EQ(board->timer.position.index, board->timer.indexOf("stand"));
  frames(3);
  EXPECT_EQ(qel::countGUI(*scene), 0) << "walking away closed the talk";
  // Closing by walking away does not count as reaching the end.
  EXPECT_EQ(ends, 0);
  EXPECT_EQ(in->state, Input::State::game);

  walkTo(Vector3(0.0f, -0.9f, 1.0f));
  EXPECT_EQ(qel::countGUI(*scene), 1) << "it talks again on the next visit";
  // A new visit starts again at the first page, so three presses read all three pages and call the
  // end once.
  for (int page = 0; page < 3; ++page) press();
  EXPECT_EQ(ends, 1);
}

TEST_F(BoardTest, NewGamePlusResetsTheFlagsOnlyForYes) {
  // Choice 1 runs first, then choice 0; each pass rebuilds the fixture so its party starts fresh.
  for (int choice : {1, 0}) {
    SCOPED_TRACE(choice);
    TearDown();
    SetUp();
    party->flags.set({"ending", "kovrel", "garvel"});
    party->potal.name = "b9";
    party->money = 1234;
    party->freeItems = {qel::Equipment("ironsword")};
    Animator* board = qel::create2ndGameBoard(fighters->players.get());
    Animator::Starter at;
    at.group = qel::CollisionGroup::signboards;
    board->enter(&at);
    walkTo(Vector3(0.0f, -0.9f, 1.0f));
    for (size_t page = 0; page < qel::SECOND_GAME_TEXTS.size(); ++page) press();
    EXPECT_EQ(qel::countGUI(*scene), 1) << "the choice";
    // Each move down is one frame of stick and one released frame; 0 moves confirms the first
    // answer.
    for (int i = 0; i < choice; ++i) {
      in->gui.stick.y = -1.0f;
      frame();
      in->gui.stick.y = 0.0f;
      frame();
    }
    press();
    auto* result = qel::ActionSceneResult::of(*scene);
    if (choice == 0) {
      EXPECT_EQ(party->flags.list, std::vector<std::string>{"2ndnewgame"});
      EXPECT_EQ(party->potal.name, "");
      EXPECT_EQ(result->location, "base");
      EXPECT_TRUE(scene->fadingOut);
    } else {
      // The flags come back in sorted order, not in the order they were set.
      EXPECT_EQ(party->flags.list, (std::vector<std::string>{"ending", "garvel", "kovrel"}));
      EXPECT_EQ(party->potal.name, "b9");
      EXPECT_EQ(result->location, "");
      EXPECT_FALSE(scene->fadingOut);
    }
    EXPECT_EQ(party->money, 1234u) << "money and items stay";
    EXPECT_EQ(party->freeItems.size(), 1u);
    EXPECT_EQ(party->players[0]->name, "kiris");
  }
}

TEST(SecondGameTexts, SevenPagesFromTheDeskToTheOverwrite) {
  ASSERT_EQ(qel::SECOND_GAME_TEXTS.size(), 7u);
  EXPECT_EQ(qel::SECOND_GAME_TEXTS.front(), "ここは「強くてニューゲーム」の受付です");
  EXPECT_EQ(qel::SECOND_GAME_TEXTS.back(),
            "最後にセーブデータは(上書きされます)ので\nやり残しがないことをご確認下さい");
}

}  // namespace
