// The hand-over of a player's input between the game and GUI animators in a
// scene, and the events that open GUI animators.
#include "qel/core/events.h"
#include "qel/core/scenekeys.h"
#include "qel/core/wiring.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/qel/core/animator_fixture.h"
#include "wux/system/scene.h"

namespace {

using namespace qeltest;

// Short names for the three input states the listener switches between.
constexpr auto GAME = qel::Input::State::game;
constexpr auto BUTTONS = qel::Input::State::guiButtons;
constexpr auto POINTER = qel::Input::State::guiPointer;

class GUITest : public AnimatorTest {
 protected:
  // Clearing the wiring stops a talk-frame maker installed by one test from reaching the next.
  void TearDown() override { qel::wire({}); }

  // A GUI animator reading input, entered and registered in state s.
  Animator* open(qel::Input* in, qel::Input::State s) {
    // The window reads the given input and is entered before it registers with the listener in
    // state s.
    Animator* w = Animator::create(*scene, in, "stand", standTable());
    w->enter(Vector3(0.0f, 0.0f, 0.0f));
    qel::listenGUI(w, s);
    return w;
  }
};

TEST_F(GUITest, InputReturnsOnlyAfterEveryWindowClosedAndEveryButtonIsUp) {
  enum Action {
    OPEN_1,
    OPEN_2,
    CLOSE_FIRST,
    HOLD_CONFIRM,
    RELEASE_CONFIRM,
    HOLD_CANCEL,
    RELEASE_CANCEL,
    WAIT
  };
  struct Step {
    Action action;
    // Each row's expected values describe the state after that step's frame, not before it.
    qel::Input::State state;  // after the frame
    bool active;
    int32_t open;  // GUI animators the listener still counts
  };
  // A held confirm or cancel press keeps the GUI state after the last window closes. Only the
  // release returns the input to the game, and the listener's task stops at that point.
  const Step steps[] = {
      {OPEN_1, BUTTONS, true, 1},
      {HOLD_CONFIRM, BUTTONS, true, 1},
      {CLOSE_FIRST, BUTTONS, true, 0},  // closed by the press: the press must not reach the game
      {WAIT, BUTTONS, true, 0},
      {RELEASE_CONFIRM, GAME, false, 0},  // let go: back to the game, the task ends
      {WAIT, GAME, false, 0},
      {OPEN_2, POINTER, true, 1},  // a window that routes the stick too
      {OPEN_1, POINTER, true, 2},  // a second one from the same input keeps state 2
      {CLOSE_FIRST, POINTER, true, 1},
      {HOLD_CANCEL, POINTER, true, 1},
      {CLOSE_FIRST, POINTER, true, 1},  // the listener's task ran before this window left
      {WAIT, POINTER, true, 0},         // the cancel press is still held
      {RELEASE_CANCEL, GAME, false, 0},
      {OPEN_1, BUTTONS, true, 1},  // the next window registers a new task
  };
  qel::Input input;
  std::vector<Animator*> windows;
  // The scene holds one listener, and the same reference is checked after every step.
  qel::GUIListener& listener = qel::guiListener(*scene);
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    const Step& s = steps[i];
    switch (s.action) {
      case OPEN_1: windows.push_back(open(&input, BUTTONS)); break;
      case OPEN_2: windows.push_back(open(&input, POINTER)); break;
      case CLOSE_FIRST:
        // The oldest window ends and leaves the list, so windows.size() keeps matching the
        // windows' own tasks.
        windows.front()->terminate();
        windows.erase(windows.begin());
        break;
      // Attack serves as the confirm button here and special as the cancel button.
      case HOLD_CONFIRM: input.gui.buttons[qel::Input::attack] = true; break;
      case RELEASE_CONFIRM: input.gui.buttons[qel::Input::attack] = false; break;
      case HOLD_CANCEL: input.gui.buttons[qel::Input::special] = true; break;
      case RELEASE_CANCEL: input.gui.buttons[qel::Input::special] = false; break;
      case WAIT: break;
    }
    frame();
    EXPECT_EQ(input.state, s.state);
    EXPECT_EQ(listener.active, s.active);
    EXPECT_EQ(qel::countGUI(*scene), s.open);
    // The task count is one per open window, plus one while the listener is active.
    EXPECT_EQ(scene->tasks.length(), uint32_t(windows.size()) + (s.active ? 1u : 0u))
        << "one listener task at most, beside the windows' own";
  }
}

TEST_F(GUITest, ListenerBasics) {
  EXPECT_EQ(qel::countGUI(*scene), 0) << "a scene that never opened a window";
  // Even in a scene that never opened a window, the listener can be found under its scene key.
  EXPECT_NE((wux::system::SceneUnique<qel::GUIListener, qel::scenekey::GUI_LISTENER>::find(*scene)),
            nullptr);

  Animator* noInput = Animator::create(*scene, nullptr, "stand", standTable());
  // An animator without input cannot register. The throw leaves the count at 0.
  EXPECT_THROW(qel::listenGUI(noInput, BUTTONS), std::invalid_argument);
  EXPECT_EQ(qel::countGUI(*scene), 0);

  // A paused scene keeps its GUI state: the listener's task is in the first list.
  qel::Input input;
  Animator* w = open(&input, BUTTONS);
  w->terminate();
  scene->paused = 1;
  // Three executes of a paused scene leave the state at guiButtons. Two frames after unpausing, it
  // returns to game.
  for (int i = 0; i < 3; ++i) scene->execute();
  EXPECT_EQ(input.state, BUTTONS);
  scene->paused = 0;
  frames(2);
  EXPECT_EQ(input.state, GAME);
}

TEST_F(GUITest, NextGUIBuildsFromTheAnimatorAndEntersAtItsPlace) {
  qel::Input input;
  Animator* menu = Animator::create(*scene, &input, "stand", standTable());
  menu->position = Vector3(3.0f, 4.0f, 5.0f);
  menu->orientation.lookat(Vector3(1.0f, 0.0f, 0.0f));
  menu->group = qel::CollisionGroup::enemies;
  Animator::Source got;
  Animator* built = nullptr;
  // nextGUI receives a builder that creates the next animator from the Source it is handed.
  Animator::EventFactory next = qel::nextGUI([&](Animator::Source* s) {
    got = *s;
    built = Animator::create(*s->scene, s->input, "stand", standTable());
    return built;
  });
  // next(nullptr) binds the factory, and the resulting event runs on menu.
  next(nullptr)(menu);
  ASSERT_NE(built, nullptr);
  // The source carries menu's scene and input and names menu as the parent.
  EXPECT_EQ(got.scene, scene.get());
  EXPECT_EQ(got.input, &input);
  EXPECT_EQ(got.parent, menu);
  EXPECT_EQ(built->useCount, 1) << "entered";
  // The built animator takes menu's position, but the default +y facing and the neutral group.
  EXPECT_EQ(built->position, menu->position);
  EXPECT_EQ(built->orientation.front, Vector3(0.0f, 1.0f, 0.0f)) << "default orientation";
  EXPECT_EQ(built->group, qel::CollisionGroup::neutral);
}

TEST_F(GUITest, HeadTalkOpensOnlyForAFreePlayerInGameState) {
  struct Made {
    Animator* owner;
    qel::Input* input;
    std::string text;
    Animator* frame;
  };
  std::vector<Made> made;
  // install wires a talk-frame maker that records each request and creates a window in the owner's
  // scene.
  auto install = [&] {
    qel::wire({.talkFrameMaker = [&](Animator* owner, qel::Input* in, std::string text,
                                     Animator::EventFactory) {
      Animator* f = Animator::create(*owner->scene, in, "stand", standTable());
      made.push_back({owner, in, text, f});
      return f;
    }});
  };
  enum Blocker { NONE, NO_OTHER, NO_PLAYER_INPUT, PLAYER_IN_GUI, ANOTHER_WINDOW, NO_MAKER };
  struct Case {
    const char* name;
    Blocker blocker;
  };
  const Case cases[] = {{"opens", NONE},
                        {"nobody touched the character", NO_OTHER},
                        {"the player has no input", NO_PLAYER_INPUT},
                        {"the player's input is in a GUI", PLAYER_IN_GUI},
                        {"another window is open", ANOTHER_WINDOW},
                        {"no talk window maker", NO_MAKER}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A new scene per case keeps windows left over from an earlier case out of countGUI.
    scene = std::make_unique<wux::system::Scene>(*loop);
    made.clear();
    if (k.blocker != NO_MAKER)
      install();
    else
      qel::wire({});
    qel::Input playerInput;
    qel::Input otherInput;
    Animator* player = Animator::create(
        *scene, k.blocker == NO_PLAYER_INPUT ? nullptr : &playerInput, "stand", standTable());
    Animator* character = Animator::create(*scene, nullptr, "stand", standTable());
    // Adding talk gives the character two animations, which is why the text reads "hello 2".
    character->timer.add("talk", 1.0);
    // collision.other names the player who touched the character. Without it, no talk opens.
    if (k.blocker != NO_OTHER) character->collision.other = player;
    if (k.blocker == PLAYER_IN_GUI) playerInput.state = POINTER;
    if (k.blocker == ANOTHER_WINDOW) open(&otherInput, BUTTONS);

    Animator::EventFactory talk = qel::startHeadTalk(
        [](Animator* a) { return "hello " + std::to_string(a->timer.lengths.size()); }, nullptr);
    // The factory is bound with nullptr, and the resulting event runs on the character.
    talk(nullptr)(character);

    if (k.blocker != NONE) {
      EXPECT_TRUE(made.empty());
      // A blocked talk creates no window and leaves the character without input.
      EXPECT_EQ(character->input, nullptr);
      continue;
    }
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(character->input, &playerInput) << "the character reads the talking player's buttons";
    EXPECT_EQ(made[0].owner, character);
    EXPECT_EQ(made[0].input, &playerInput);
    EXPECT_EQ(made[0].text, "hello 2");
    EXPECT_EQ(made[0].frame->useCount, 1);
    EXPECT_EQ(made[0].frame->position, Vector3(0.0f, -1.0f, 0.0f));
    EXPECT_EQ(made[0].frame->group, qel::CollisionGroup::neutral);
    // Opening the talk window switches the player's input to the button state.
    EXPECT_EQ(playerInput.state, BUTTONS);
    EXPECT_EQ(qel::countGUI(*scene), 1);

    // While the first window is still open, a second talk creates nothing.
    talk(nullptr)(character);
    EXPECT_EQ(made.size(), 1u) << "a second talk waits for the first window";
  }
}

}  // namespace
