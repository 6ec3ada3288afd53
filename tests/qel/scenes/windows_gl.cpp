// The windows scripted frame by frame in a real scene: list boxes (pages,
// first focus by stick and by mouse, the empty list, click and cancel with
// their sounds before the callbacks), message windows, talk pages driven by
// confirm presses, life bars of four fighters, and a screenshot of a list
// box with its caption, a talk window, life bars and the radar, saved for
// review as "windows.png" with pixel checks on the focus and the digits.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/core/events.h"
#include "qel/core/notices.h"
#include "qel/core/wiring.h"
#include "qel/renderers/droplist.h"
#include "qel/renderers/frame.h"
#include "qel/scenes/descriptions.h"
#include "qel/scenes/hud.h"
#include "qel/scenes/listbox.h"
#include "qel/scenes/notices.h"
#include "qel/scenes/script.h"
#include "qel/scenes/talkwindow.h"
#include "qel/starters/messagequeue.h"
#include "qel/state/scenefighters.h"
#include "qel/updaters/sceneobjects.h"
#include "tests/qel/scenes/scene_fixture.h"
#include "tests/support/mesa_pin.h"
#include "tests/support/png_writer.h"
#include "tests/support/test_loop.h"
#include "tests/wux/audio/recording_ovn.h"
#include "wux/file/cache.h"
#include "wux/file/path.h"
#include "wux/physics/world.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"

namespace {

using qel::Animator;
using qel::Input;
using wux::math::Vector3;
using wux::video::Color;

// The window size the shared loop is made with; the screenshot buffer, glReadPixels and the camera
// aspect all use it, and 640 by 480 matches the 4.0/3.0 aspect the life bar test checks against.
constexpr int WIDTH = 640, HEIGHT = 480;

using qeltest::SteppedLoop;
// Every test runs on the one loop that qeltest::testLoop keeps for this size, so whatever a test
// changes on it, such as the step, must be reset in SetUp.
SteppedLoop& sharedLoop() { return qeltest::testLoop(WIDTH, HEIGHT); }

using scenetest::table;

// The sound file of the last playback, from the recorded audio calls.
std::string lastSound() {
  // Walks the recorded calls from the newest back, so the first playSound met is the latest
  // playback.
  const OVN_Sound* played = nullptr;
  for (auto it = recording::calls.rbegin(); it != recording::calls.rend(); ++it)
    if (it->name == "playSound") {
      played = it->sound;
      break;
    }
  // With no playback recorded yet the answer is an empty string, which is what the first entries
  // of a Log hold before any sound.
  if (played == nullptr) return "";
  // Finds the loadSound call that gave the same sound handle and keeps the text after its last
  // slash, so a path ending in "/click.wav" gives "click.wav"; with no slash rfind gives npos,
  // npos + 1 wraps to 0 and the whole text is kept.
  for (const auto& c : recording::calls)
    if (c.name == "loadSound" && c.sound == played) return c.text.substr(c.text.rfind('/') + 1);
  // A played sound whose load was not recorded shows as "?".
  return "?";
}
// Counts every playSound so far; tests compare two counts to show that a step played nothing.
size_t playCount() {
  return size_t(std::count_if(recording::calls.begin(), recording::calls.end(),
                              [](const recording::Call& c) { return c.name == "playSound"; }));
}

// Each test gets a fresh scene on the shared loop at 1/32 s a frame with fade at zero, and loses
// its scene and cached files when it ends.
class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    // Data files are resolved below the qel-datagen directory of the program directory.
    wux::file::Path::initialize(std::string(QEL_PROGRAM_DIR) + "/qel-datagen");
    loop = &sharedLoop();
    // Reset in every test because some tests lengthen the step to 0.25 s, 0.5 s or 1/60 s.
    loop->step = 1.0 / 32.0;
    scene = std::make_unique<wux::system::Scene>(*loop);
    scene->fade = 0.0f;
  }
  void TearDown() override {
    // The scene goes before the cache is cleared, so the next test starts with no cached files.
    scene.reset();
    wux::file::Cache::instance().clear();
  }
  // One frame of tasks; the queued drawings are dropped, not drawn.
  void frame() { scenetest::runFrame(*scene); }
  // At the default step, frames(32) covers one second of scene time.
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // The list frame of a list box now in the scene.
  Animator* listFrame(Animator* listBox) {
    // Keeps the last child of the box that is in use and has an input, which is its page; once the
    // page has closed this gives null, which the tests use to see it left with the box.
    Animator* found = nullptr;
    for (auto& a : qel::animatorRegistry(*scene).animators)
      if (a->parent == listBox && a->useCount > 0 && a->input != nullptr) found = a.get();
    return found;
  }
  // Each callback is logged as "kind index" together with the sound last played at that moment, so
  // a test can check that a sound came before the call.
  struct Log {
    std::vector<std::string> events;
    std::vector<std::string> soundsBefore;  // the last sound when each call came
  };
  // The same recorder serves for both select and focus callbacks, told apart by the kind word.
  qel::ListCallback recorder(Log* log, const char* kind) {
    return [log, kind](Animator*, int32_t i) {
      log->events.push_back(std::string(kind) + " " + std::to_string(i));
      log->soundsBefore.push_back(lastSound());
    };
  }

  SteppedLoop* loop = nullptr;
  std::unique_ptr<wux::system::Scene> scene;
  Input input;
};

// itemsOf(3) gives "項目0", "項目1" and "項目2"; itemsOf(0) is never used, the empty list is passed as
// {}.
std::vector<std::string> itemsOf(int n) {
  std::vector<std::string> items;
  for (int i = 0; i < n; ++i) items.push_back("項目" + std::to_string(i));
  return items;
}

// A list opens on the page of its initial item, seven items a page (a page
// is named when it is first shown).
TEST_F(WindowTest, ItemsArePagedBySeven) {
  // Lists of 1, 7, 8 and 15 items, each opened on its first and its last item; for 15 items on
  // item 14 the page 14 / 7 = 2 must exist.
  for (int n : {1, 7, 8, 15}) {
    for (int initial : {0, n - 1}) {
      Animator* box = qel::createListBox(
          *scene, &input, itemsOf(n), [](Animator*, int32_t) {}, nullptr, initial);
      EXPECT_GE(box->timer.indexOf(std::to_string(initial / 7)), 0)
          << n << " items, item " << initial << " focused first";
      // (n + 6) / 7 rounds the page count up, which is one past the last page index: 8 items give
      // 2, so only pages 0 and 1 may be named.
      EXPECT_LT(box->timer.indexOf(std::to_string((n + 6) / 7)), 0) << "no page past the last";
    }
  }
}

TEST_F(WindowTest, StickFocusesTheInitialItemAtOnce) {
  input.joystickDriven = true;
  Log log;
  // Initial item 9 lies on page 9 / 7 = 1 at row 9 % 7 = 2, which the checks below read back.
  Animator* box = qel::createListBox(*scene, &input, itemsOf(12), recorder(&log, "select"),
                                     recorder(&log, "focus"), 9);
  box->enter(Vector3(0, 0, 0));
  // Two frames let the box open and start its page.
  frames(2);
  EXPECT_EQ(box->timer.position.index, 1) << "page 1";
  Animator* page = listFrame(box);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->timer.position.index, 2) << "row 2 of page 1";
  EXPECT_EQ(log.events, std::vector<std::string>{"focus 9"});
  EXPECT_EQ(log.soundsBefore, std::vector<std::string>{"focus.wav"});

  // Stick down one row, then confirm: the click sound, focus −1, the choice.
  input.gui.stick.y = -1.0f;
  frame();
  input.gui.stick.y = 0.0f;
  frame();
  EXPECT_EQ(page->timer.position.index, 3);
  // The confirm clears the focus to −1 before the choice of item 10 is reported.
  input.gui.buttons[0] = true;
  frames(2);
  EXPECT_EQ(log.events, (std::vector<std::string>{"focus 9", "focus 10", "focus -1", "select 10"}));
  EXPECT_EQ(log.soundsBefore.back(), "click.wav");
  // Two more frames let the box close; its page must be gone too.
  frames(2);
  EXPECT_EQ(box->useCount, 0) << "closed";
  EXPECT_EQ(listFrame(box), nullptr) << "its page went with it";
}

TEST_F(WindowTest, MouseFocusesNothingUntilThePointerIsOnARow) {
  Log log;
  Animator* box = qel::createListBox(*scene, &input, itemsOf(8), recorder(&log, "select"),
                                     recorder(&log, "focus"), 3);
  // A pointer at (5, 5) lies outside the window, so no row is under it.
  input.gui.stick = Vector3(5.0f, 5.0f, 0.0f);  // off the window
  box->enter(Vector3(0, 0, 0));
  frames(2);
  Animator* page = listFrame(box);
  ASSERT_NE(page, nullptr);
  // Entry 7, one past the seven rows, is the no-row entry.
  EXPECT_EQ(page->timer.position.index, 7) << "\"selectnone\"";
  EXPECT_EQ(log.events, std::vector<std::string>{"focus -1"});
  // The sound count is taken here so the press on no row can be shown silent.
  const size_t sounds = playCount();
  input.gui.buttons[0] = true;
  frames(2);
  input.gui.buttons[0] = false;
  frames(1);
  EXPECT_EQ(log.events.size(), 1u) << "a confirm on no row does nothing";
  EXPECT_EQ(playCount(), sounds) << "and no focus sound for −1";

  // The middle of seven rows: half the page counter's strip below them
  // above the window's middle.
  input.gui.stick = Vector3(0.0f, qel::PageButton::COUNTER_STRIP / 2.0f, 0.0f);
  frames(2);
  EXPECT_EQ(page->timer.position.index, 3);
  EXPECT_EQ(log.events.back(), "focus 3");
  EXPECT_EQ(log.soundsBefore.back(), "focus.wav");
  input.gui.buttons[0] = true;
  frames(1);
  EXPECT_EQ(log.events.back(), "select 3");
  EXPECT_EQ(log.soundsBefore.back(), "click.wav") << "the click sounds before the choice";
}

TEST_F(WindowTest, CancelSoundsBeforeTheChoiceOfMinusOne) {
  Log log;
  Animator* box = qel::createListBox(*scene, &input, itemsOf(3), recorder(&log, "select"),
                                     recorder(&log, "focus"), 0);
  // The cancel button is already down when the box opens.
  input.gui.buttons[1] = true;  // still held from the window before
  box->enter(Vector3(0, 0, 0));
  // Three frames with the old press held must not cancel; only a release followed by a new press
  // does.
  frames(3);
  EXPECT_TRUE(std::find(log.events.begin(), log.events.end(), "select -1") == log.events.end())
      << "the held press is not a cancel";
  // One frame released, then one pressed: a fresh press.
  input.gui.buttons[1] = false;
  frame();
  input.gui.buttons[1] = true;
  frame();
  ASSERT_GE(log.events.size(), 2u);
  // The cancel first clears the focus to −1, then reports −1 as the choice, with the close sound
  // already played.
  EXPECT_EQ(log.events[log.events.size() - 2], "focus -1");
  EXPECT_EQ(log.events.back(), "select -1");
  EXPECT_EQ(log.soundsBefore.back(), "closeframe.wav");
}

TEST_F(WindowTest, EmptyListOffersOneRowThatReportsMinusOne) {
  input.joystickDriven = true;
  // An empty list is tried once with confirm, button 0, and once with cancel, button 1; both must
  // report −1, each round on a new box in the same scene.
  for (int confirm : {0, 1}) {
    Log log;
    Animator* box = qel::createListBox(*scene, &input, {}, recorder(&log, "select"),
                                       recorder(&log, "focus"), 0);
    // Buttons still down from the round before are released first, or the press would be held, not
    // fresh.
    input.gui.buttons[0] = input.gui.buttons[1] = false;
    box->enter(Vector3(0, 0, 0));
    frames(2);
    Animator* page = listFrame(box);
    ASSERT_NE(page, nullptr);
    // The only page holds the select0 entry then the no-row entry.
    EXPECT_EQ(page->timer.indexOf("select0"), 0);
    EXPECT_EQ(page->timer.indexOf("selectnone"), 1) << "one row: （空）";
    // confirm 1 presses button 0, confirm 0 presses button 1.
    input.gui.buttons[confirm ? 0 : 1] = true;
    frames(2);
    EXPECT_EQ(log.events, std::vector<std::string>{"select -1"}) << "no focus handler is called";
    // Two frames let the box close before the next round.
    frames(2);
  }
}

TEST_F(WindowTest, StickSidewaysTurnsThePage) {
  input.joystickDriven = true;
  Log log;
  // Eight items make page 0 hold items 0 to 6 and page 1 item 7 alone.
  Animator* box = qel::createListBox(*scene, &input, itemsOf(8), recorder(&log, "select"),
                                     recorder(&log, "focus"), 0);
  box->enter(Vector3(0, 0, 0));
  frames(2);
  Animator* first = listFrame(box);
  // Held right for three frames, then released for two, so exactly one page turn.
  input.gui.stick.x = 1.0f;
  frames(3);
  input.gui.stick.x = 0.0f;
  frames(2);
  EXPECT_EQ(box->timer.position.index, 1);
  Animator* second = listFrame(box);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(first->useCount, 0) << "the old page closed";
  // Row 0 of page 1 is item 1 * 7 + 0 = 7.
  EXPECT_EQ(log.events.back(), "focus 7") << "first row of the new page";
}

TEST_F(WindowTest, ChoicesReachTheSpeakerUnderTheirCaption) {
  input.joystickDriven = true;
  // The speaker takes the test's input; its state is what the box switches to the GUI.
  Animator* speaker = Animator::create(*scene, &input, "stand", table({"stand"}));
  speaker->enter(Vector3(5, 5, 0));
  std::vector<std::pair<Animator*, int32_t>> clicks;
  Animator* box = qel::talklistbox(
      speaker, "どれにする？", itemsOf(3),
      [&clicks](Animator* s, int32_t i) {
        clicks.push_back({s, i});
      },
      nullptr, 0);
  // Opening already sets the speaker's input to the pointer state and counts as one GUI window,
  // before any frame runs.
  EXPECT_EQ(input.state, Input::State::guiPointer);
  EXPECT_EQ(qel::countGUI(*scene), 1);
  frames(2);
  Animator* caption = nullptr;
  // The caption is the box's child without an input, which is how it is told apart from the page.
  for (auto& a : qel::animatorRegistry(*scene).animators)
    if (a->parent == box && a->input == nullptr && a->useCount > 0) caption = a.get();
  ASSERT_NE(caption, nullptr) << "the caption started with the list box";
  EXPECT_EQ(caption->position, Vector3(box->position.x, -1.0f, 0.0f)) << "on the bottom row";
  Animator* page = listFrame(box);
  input.gui.stick.y = 1.0f;  // up from the first row: the focus stays on the rows
  frames(3);
  input.gui.stick.y = 0.0f;
  // Stick up from row 0 leaves the focus on row 0.
  EXPECT_EQ(page->timer.position.index, 0);
  // The attack button confirms in a talk list box.
  input.gui.buttons[Input::attack] = true;
  frames(2);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].first, speaker) << "the speaker, not the list box";
  EXPECT_EQ(clicks[0].second, 0);
}

TEST_F(WindowTest, MessageWindowLeavesAfterOneSecond) {
  Animator* m = qel::createMessageFrame(*scene, "[宝箱]を手に入れた！");
  m->enter(Vector3(0, -1, 0));
  // With 0.25 s frames, three frames make 0.75 s and the window still shows; three more make 1.5 s
  // and it has left.
  loop->step = 0.25;
  frames(3);
  EXPECT_GT(m->useCount, 0);
  frames(3);
  EXPECT_EQ(m->useCount, 0);
}

// Notices posted for the player (a save that failed, a session that ended)
// are shown one after another at the top, each for NOTICE_TIME seconds, also
// when they were posted while the scene was paused.
TEST_F(WindowTest, NoticesAreShownOneAfterAnotherAtTheTop) {
  (void)qel::takeNotices();
  // Notices are shown on this scene from here on.
  qel::showNotices(*scene);
  scene->paused = 1;
  qel::postNotice("DATA01 をファイル save0.txt に\nセーブできなかったよ");
  qel::postNotice("サーバーとのつながりが切れたので、\nここからはひとりで遊ぶよ");
  // One frame while paused already takes both notices from the posted list.
  frame();
  EXPECT_TRUE(qel::takeNotices().empty()) << "taken while paused";
  scene->paused = 0;
  // Both notices wait in the scene's message queue, the first one shown.
  qel::MessageAnimators* queue = qel::MessageAnimators::opCall(*scene);
  ASSERT_EQ(queue->queue.size(), 2u);
  Animator* first = queue->queue.front().animator;
  EXPECT_EQ(first->position.y, 1.0f) << "at the top";
  // With 0.5 s frames, NOTICE_TIME / 0.5 − 2 frames stop one second short of NOTICE_TIME, and four
  // more go one second past it.
  loop->step = 0.5;
  frames(int(qel::NOTICE_TIME / 0.5) - 2);
  EXPECT_GT(first->useCount, 0) << "still shown";
  EXPECT_EQ(queue->queue.size(), 2u);
  frames(4);
  EXPECT_EQ(first->useCount, 0);
  ASSERT_EQ(queue->queue.size(), 1u) << "the second one follows";
}

TEST_F(WindowTest, DescriptionFrameShowsOneLabelAtATime) {
  Animator* speaker = Animator::create(*scene, &input, "stand", table({"stand"}));
  speaker->enter(Vector3(0, 0, 0));
  // Counts open frames: in use, not terminated, and at (1, 0, 0), where the description frames are
  // placed.
  auto open = [&] {
    int n = 0;
    for (auto& a : qel::animatorRegistry(*scene).animators)
      n += a->useCount > 0 && !a->terminated && a->position == Vector3(1, 0, 0);
    return n;
  };
  auto member = qel::Player::make("dalvek", {}, {});
  qel::ChoiceCallback equipment =
      qel::showEquipmentDescription(member.get(), {qel::Equipment("ironsword")});
  qel::ChoiceCallback potion = qel::showPotionDescription({1});
  // Each step calls one callback with an index, runs a frame, and expects that many frames open.
  struct Step {
    qel::ChoiceCallback* callback;
    int32_t index;
    int open;
  };
  const Step steps[] = {
      {&equipment, 0, 1},  {&equipment, 1, 1},  // "装備不可" replaces it
      {&equipment, -1, 0},                      // closes, opens none
      {&potion, 0, 1},     {&potion, 1, 0},     // past the list: closed
      {&potion, 0, 1},     {&potion, -1, 0},
  };
  for (const Step& s : steps) {
    (*s.callback)(speaker, s.index);
    frame();
    EXPECT_EQ(open(), s.open) << s.index;
  }
}

// A camp character with its talk animation and a player touching it.
struct Talk {
  // Starts in "talk", has no input, and is touched by the player.
  Animator* character;
  Animator* player;
};

// Talk frames are wired in per test, and TearDown wires an empty set again so later tests see no
// talk frame maker.
class TalkTest : public WindowTest {
 protected:
  Talk arrange(Input* in) {
    Animator* player = Animator::create(*scene, in, "stand", table({"stand"}));
    player->enter(Vector3(0, 0, 0));
    // Placed one unit from the player, with the player set as the other side of its collision, as
    // if they touched.
    Animator* character = Animator::create(*scene, nullptr, "talk", table({"stand", "talk"}));
    character->enter(Vector3(1, 0, 0));
    character->collision.other = player;
    return {character, player};
  }
  static void wireTalk() {
    qel::Wiring w;
    // wire installs the set for the whole program, not just this scene.
    w.talkFrameMaker = &qel::createTalkFrame;
    qel::wire(std::move(w));
  }
  void TearDown() override {
    qel::wire({});
    WindowTest::TearDown();
  }
  // Two frames down, two up, so each call is one fresh confirm.
  void press() {
    input.gui.buttons[0] = true;
    frames(2);
    input.gui.buttons[0] = false;
    frames(2);
  }
};

TEST_F(TalkTest, ThreePagesConfirmedOneByOneEndOnce) {
  wireTalk();
  Talk t = arrange(&input);
  int ends = 0;
  auto talk = qel::startLongTalk(std::vector<std::string>{"一枚目", "二枚目\n(東)に入口", "三枚目"},
                                 [&ends](Animator*) { ++ends; });
  // startLongTalk is applied to the character, and what it returns is called with the character
  // again.
  talk(t.character)(t.character);
  EXPECT_EQ(qel::countGUI(*scene), 1);
  EXPECT_EQ(input.state, Input::State::guiButtons);
  frames(2);
  // The talk sound plays within the first two frames.
  EXPECT_EQ(lastSound(), "talk.wav");
  // One press per page; the end callback must not run before the third page is confirmed.
  for (int page = 0; page < 3; ++page) {
    SCOPED_TRACE(page);
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(qel::countGUI(*scene), 1) << "one window per page";
    press();
  }
  EXPECT_EQ(ends, 1);
  // Three frames let the last window close and give the input back.
  frames(3);
  EXPECT_EQ(qel::countGUI(*scene), 0);
  EXPECT_EQ(input.state, Input::State::game) << "the input is the game's again";
}

TEST_F(TalkTest, WalkingAwayClosesWithoutTheFollowUp) {
  wireTalk();
  Talk t = arrange(&input);
  int ends = 0;
  qel::startLongTalk(std::vector<std::string>{"一枚目", "二枚目"},
                     [&ends](Animator*) { ++ends; })(t.character)(t.character);
  frames(2);
  ASSERT_EQ(qel::countGUI(*scene), 1);
  // Putting the character back to "stand" while a page shows closes the window within three
  // frames.
  t.character->timer.position.index = t.character->timer.indexOf("stand");
  frames(3);
  EXPECT_EQ(qel::countGUI(*scene), 0);
  // A confirm after that opens no second page and never calls the end callback.
  input.gui.buttons[0] = true;
  frames(3);
  EXPECT_EQ(ends, 0);
  EXPECT_EQ(qel::countGUI(*scene), 0) << "no second page";
}

TEST_F(TalkTest, TwoPlayersNearOneTalkerOpenOneWindow) {
  wireTalk();
  // A second player's input, kept in the game state throughout.
  Input second;
  Talk t = arrange(&input);
  Animator* other = Animator::create(*scene, &second, "stand", table({"stand"}));
  other->enter(Vector3(2, 0, 0));
  auto talk = qel::startLongTalk(std::vector<std::string>{"ようこそ"}, nullptr);
  talk(t.character)(t.character);
  // The second player touches the same character and starts the talk again while the window is
  // open.
  t.character->collision.other = other;
  talk(t.character)(t.character);
  EXPECT_EQ(qel::countGUI(*scene), 1);
  EXPECT_EQ(second.state, Input::State::game) << "the second player keeps playing";
}

TEST_F(TalkTest, TalkerRunsAfterItsFighterOnItsPositionAndRestartsWithIt) {
  Animator* fighter = Animator::create(*scene, &input, "stand", table({"stand"}));
  fighter->priority = 5;
  Animator* talker = qel::createTalker(fighter);
  EXPECT_EQ(talker->useCount, 0) << "not entered";
  EXPECT_EQ(talker->input, &input);
  // The talker takes the fighter's input and a priority one above it, 5 + 1.
  EXPECT_EQ(talker->priority, 6);
  EXPECT_EQ(talker->collision.type, qel::CollisionType::talk);
  fighter->enter(Vector3(3, 4, 0));
  EXPECT_GT(talker->useCount, 0) << "started with the fighter";
  // The talker picks up the moved position within one frame.
  fighter->position = Vector3(5, 6, 0);
  frame();
  EXPECT_EQ(talker->position, Vector3(5, 6, 0));
  // The talker leaves within two frames of its fighter and comes back on the next enter.
  fighter->terminate();
  frames(2);
  EXPECT_EQ(talker->useCount, 0) << "left with it";
  fighter->enter(Vector3(1, 1, 0));
  EXPECT_GT(talker->useCount, 0) << "and came back with it";
}

TEST_F(WindowTest, AFightersCursorPicksUpTheItemsItTouchesForItsFighter) {
  qel::wire({});
  wux::physics::World* world = nullptr;
  // Steps the physics world by the loop step each frame; world is set only after the cursor is
  // made, since the cursor gives it.
  wux::base::Task step = [&world, this](int32_t) -> int32_t {
    if (world) world->update(float(loop->step));
    return 0;
  };
  scene->tasks.add(step, 100);
  Animator* fighter = Animator::create(*scene, &input, "stand", table({"stand"}));
  Animator* cursor = qel::createCursor(fighter);
  world = cursor->world();
  EXPECT_EQ(cursor->useCount, 0) << "not entered";
  EXPECT_EQ(cursor->input, &input);
  EXPECT_EQ(cursor->collision.type, qel::CollisionType::pick);
  // The cursor point lies at x 4, 0.3 from where the item lands.
  input.cursor = Vector3(4, 0, 0.7f);
  fighter->enter(Vector3(0, 0, 0.7f));
  EXPECT_GT(cursor->useCount, 0) << "started with the fighter";

  // A dropped item lying under the cursor: touched in every frame, then
  // (as its pick transition would do) flying to the cursor's fighter.
  Animator* item =
      Animator::create(*scene, nullptr, "stand", table({"jump", "stand", "out"}),
                       qel::updaters({qel::updaterSource({"jump"}, qel::dropJumpMotion()),
                                      qel::updaterSource({"stand"}, qel::dropLandMotion()),
                                      qel::updaterSource({"out"}, qel::pickMotion())}));
  item->enter(Vector3(4.3f, 0, 0));
  for (int f = 0; f < 3; ++f) {
    // The result is cleared before each frame so every one of the three frames must report the
    // pick anew.
    item->collision.result = qel::CollisionResult::none;
    frame();
    EXPECT_EQ(item->collision.result, qel::CollisionResult::picked) << f;
    EXPECT_EQ(item->collision.other, cursor);
  }
  // Putting the item on "out" runs its pick motion toward the fighter.
  item->timer.position = {item->timer.indexOf("out"), 0.0};
  // 4.3 units at 10 a second take 0.43 s, about 13.8 frames of 1/32 s, so 20 frames leave it at
  // the fighter.
  frames(20);  // 4.3 units at 10 per second, 1/32 s a frame
  EXPECT_EQ(item->position, fighter->position);

  fighter->terminate();
  frames(2);
  EXPECT_EQ(cursor->useCount, 0) << "left with it";
  // A fighter made with a null input throws invalid_argument.
  EXPECT_THROW(qel::createCursor(Animator::create(*scene, nullptr, "stand", table({"stand"}))),
               std::invalid_argument)
      << "a fighter without input";
}

TEST_F(TalkTest, TalkprintOfNoTextsEndsAtOnce) {
  Talk t = arrange(&input);
  // The character gets the test's input.
  t.character->input = &input;
  int ends = 0;
  // With no texts, talkprint calls the end once at once and opens no window.
  qel::talkprint(t.character, std::vector<std::string>{}, [&ends](Animator*) { ++ends; });
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(qel::countGUI(*scene), 0);
}

TEST_F(WindowTest, FourFightersStackTheirLifeBars) {
  std::vector<Animator*> bars;
  for (int i = 0; i < 4; ++i) {
    Animator* fighter = Animator::create(*scene, nullptr, "stand", table({"stand"}));
    bars.push_back(qel::createLifeBar("dalvek", i, fighter));
    fighter->enter(Vector3(float(i), 0, 0));
  }
  frame();
  const float aspect = 4.0f / 3.0f;
  // Bars stack 0.2 down from y 1 by index: 1.0, 0.8, 0.6, 0.4, all at the left edge x −4/3 and z
  // 100.
  const float offsets[] = {0.0f, 0.2f, 0.4f, 0.6f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_GT(bars[size_t(i)]->useCount, 0) << "started with its fighter";
    EXPECT_FLOAT_EQ(bars[size_t(i)]->position.x, -aspect);
    EXPECT_FLOAT_EQ(bars[size_t(i)]->position.y, 1.0f - offsets[i]);
    EXPECT_FLOAT_EQ(bars[size_t(i)]->position.z, 100.0f);
  }
  // A name with path parts falls back to the lifebar icon.
  EXPECT_EQ(qel::characterIconPath("../../etc"), "$LIB/player/lifebar/icon.png");
  EXPECT_EQ(qel::characterIconPath("dalvek"), "$LIB/player/dalvek/icon.png");
}

TEST_F(WindowTest, ScreenshotOfWindowsLifeBarsAndRadar) {
  // The camera sits at (0, −20, 14) and looks along (0, 20, −14), toward the origin.
  scene->camera()->position = Vector3(0, -20, 14);
  Vector3 look(0, 20, -14);
  look.normalize();
  scene->camera()->orientation()->lookat(look);
  scene->camera()->aspect = float(WIDTH) / float(HEIGHT);
  scene->camera()->far = 200.0f;

  // Two fighters with their bars, an enemy, a boss and a drop for the radar.
  qel::SceneFighters* fighters = qel::SceneFighters::of(*scene, 8);
  const char* names[] = {"dalvek", "forvi"};
  for (int i = 0; i < 2; ++i) {
    Animator* f = Animator::create(*scene, nullptr, "stand", table({"stand"}));
    // Lives 32/32 and 16/32; the full one is the bar whose yellow digits are checked.
    f->life = {uint32_t(32 - 16 * i), 32};
    qel::createLifeBar(names[i], i, f);
    f->enter(Vector3(float(3 * i), 0, 0));
    fighters->players->items.push_back({f, nullptr, nullptr});
  }
  for (int i = 0; i < 2; ++i) {
    Animator* e = Animator::create(*scene, nullptr, "stand", table({"stand"}));
    // Enemies at (−10, 12) and (15, 12); the second is flagged true, the one the radar check below
    // expects as the boss.
    e->enter(Vector3(-10.0f + 25.0f * float(i), 12, 0));
    fighters->enemies->activeEnemies.push_back({e, i == 1});
  }
  Animator* drop =
      qel::dropItemList(*scene).link(Animator::create(*scene, nullptr, "stand", table({"stand"})));
  // Placed at (60, 60), far from the fighters.
  drop->enter(Vector3(60, 60, 0));
  qel::createRadar(fighters)->enter(Vector3(0, 0, 200));

  // A two-page list box with its caption, by stick, on row 2.
  input.joystickDriven = true;
  Animator* speaker = Animator::create(*scene, &input, "stand", table({"stand"}));
  speaker->enter(Vector3(0, 0, 0));
  Animator* box = qel::talklistbox(
      speaker, "どれにする？", itemsOf(9), [](Animator*, int32_t) {}, nullptr, 2);
  box->position.x = 0.7f;  // beside the talk window; its caption follows it
  // A talk window with Japanese text.
  Animator* talker = Animator::create(*scene, nullptr, "stand", table({"stand"}));
  talker->enter(Vector3(0, 0, 0));
  Input talkInput;
  Animator* window = qel::createTalkFrame(
      talker, &talkInput, "[酒場]がオープンしたよ！\n(東)に入口があるよ！", nullptr);
  window->enter(Vector3(0, -1, 0));

  loop->screen().setClearColor(0.25f, 0.3f, 0.4f);  // white windows on a dark ground
  // Four frames at 1/60 s, drawn this time, not dropped.
  loop->step = 1.0 / 60.0;
  for (int i = 0; i < 4; ++i) scene->execute();
  std::vector<uint8_t> shot(size_t(WIDTH) * HEIGHT * 4);
  // glFinish waits for drawing to end before the pixels are read back.
  glFinish();
  glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, shot.data());
  const std::string file = std::string(QEL_TEST_BINARY_DIR) + "/windows.png";
  qeltest::writeRgbaPng(file, WIDTH, HEIGHT, shot);

  // Applies a colour test to each RGBA pixel of the shot and counts the matches.
  auto count = [&](auto match) {
    int n = 0;
    for (size_t p = 0; p < shot.size(); p += 4)
      n += match(Color{shot[p], shot[p + 1], shot[p + 2], shot[p + 3]});
    return n;
  };
  // The loop's clock stands at 0 here: the ring is in its first, orange phase.
  EXPECT_GT(count([](Color c) { return c.r > 240 && c.g > 170 && c.g < 215 && c.b < 30; }), 40)
      << "the focus ring of the focused row";
  // At least 20 bright yellow pixels, from the full life bar's digits.
  EXPECT_GT(count([](Color c) { return c.r > 240 && c.g > 240 && c.b < 30; }), 20)
      << "yellow digits of the full life bar";
  EXPECT_GT(count([](Color c) { return c.r > 240 && c.g > 110 && c.g < 150 && c.b < 30; }), 4)
      << "the boss on the radar";
  EXPECT_GT(count([](Color c) { return c.r < 30 && c.g > 240 && c.b > 240; }), 4)
      << "the drop pinned to the radar's edge, or the page arrows";
}

}  // namespace
