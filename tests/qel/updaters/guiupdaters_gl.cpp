// Edge-triggered GUI buttons, the hand-over to the next GUI, focus events
// and screen alignment, on real animators in a scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qel/core/events.h"
#include "qel/core/input.h"
#include "qel/updaters/gui.h"
#include "qel/updaters/guiupdaters.h"
#include "tests/qel/core/animator_fixture.h"

namespace {

using namespace qeltest;

class GuiTest : public AnimatorTest {
 protected:
  Animator* element(std::vector<UpdaterFactory> updaters, Animator* parent = nullptr,
                    UpdaterFactory renderer = standTable()) {
    // The span only views updaters for the duration of the call. The element starts in "stand" and
    // draws with standTable unless a renderer is given.
    Animator* a = Animator::create(*scene, &input, parent, "stand", std::move(renderer),
                                   std::span<const UpdaterFactory>(updaters));
    return a;
  }
  // Runs one frame with confirm held or up.
  void frameWith(bool confirm) {
    // Button 0 is the GUI confirm. Cancel is button 1, as the cancel test uses.
    input.gui.buttons[0] = confirm;
    frame();
  }
  qel::Input input;
};

TEST_F(GuiTest, ConfirmFiresOnlyOnAPressAfterARelease) {
  int fired = 0;
  Animator* list = element({qel::clickEvent([&](Animator*) { ++fired; })});
  // Entering with confirm down makes the first frames look like a press that is still held from
  // before the element existed.
  input.gui.buttons[0] = true;  // the press that opened the list is still held
  list->enter(Vector3(0.0f, 0.0f, 0.0f));
  // held, held, up, down, held, held, up, down
  const bool confirm[] = {true, true, false, true, true, true, false, true};
  // The first firing comes at the first down after an up, frame 3. The second comes at frame 7,
  // after the next up at frame 6.
  const int expected[] = {0, 0, 0, 1, 1, 1, 1, 2};
  for (size_t i = 0; i < std::size(confirm); ++i) {
    frameWith(confirm[i]);
    EXPECT_EQ(fired, expected[i]) << "frame " << i;
  }
}

TEST_F(GuiTest, CancelIsEdgeTriggeredOnItsOwnButton) {
  int fired = 0;
  Animator* box = element({qel::cancelEvent([&](Animator*) { ++fired; })});
  box->enter(Vector3(0.0f, 0.0f, 0.0f));
  // Holding confirm does not count as cancel. The single firing comes from cancel going down in
  // the next frame and staying held.
  frameWith(true);  // confirm does nothing
  input.gui.buttons[0] = false;
  input.gui.buttons[1] = true;
  frame();
  frame();
  EXPECT_EQ(fired, 1);
}

TEST_F(GuiTest, StartNextGUIHandsTheInputOverInTheSameFrame) {
  Animator* parent = element({});
  parent->enter(Vector3(0.0f, 0.0f, 0.0f));
  Animator* next = nullptr;
  Animator::EventFactory opensNext = [&](Animator* p) -> Animator::Event {
    // The factory runs with the parent, not with the menu that carries startNextGUI.
    EXPECT_EQ(p, parent) << "the event is bound to the parent";
    return [&](Animator*) {
      next = element({});
      next->enter(Vector3(0.0f, 0.0f, 0.0f));
      qel::listenGUI(next, qel::Input::State::guiButtons);
    };
  };
  Animator* menu = element({qel::startNextGUI(opensNext)}, parent);
  menu->enter(Vector3(0.0f, 0.0f, 0.0f));
  qel::listenGUI(menu, qel::Input::State::guiButtons);
  // The up frame comes first, so the following down is a fresh press.
  frameWith(false);
  frameWith(true);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(input.state, qel::Input::State::guiPointer)
      << "the input is handed over in the pressing frame";
  EXPECT_TRUE(menu->terminated) << "the element ends in the same frame";
}

TEST_F(GuiTest, StartNextGUIWithoutANewGUIEndsOnlyAfterTheRelease) {
  int ran = 0;
  Animator::EventFactory nothingOpens = [&](Animator*) -> Animator::Event {
    return [&](Animator*) { ++ran; };
  };
  Animator* parent = element({});
  parent->enter(Vector3(0.0f, 0.0f, 0.0f));
  // The second pass uses an empty factory. Only the first pass's event runs, which is why ran ends
  // at 1.
  for (auto factory : {nothingOpens, Animator::EventFactory()}) {
    Animator* menu = element({qel::startNextGUI(factory)}, parent);
    menu->enter(Vector3(0.0f, 0.0f, 0.0f));
    frameWith(false);
    frameWith(true);
    frameWith(true);
    EXPECT_FALSE(menu->isFree()) << "stays while confirm is held";
    // No one called listenGUI, so the input stays in the game state.
    EXPECT_EQ(input.state, qel::Input::State::game);
    frameWith(false);
    // The release frame does not free the element. It is free by the frame after.
    frame();
    EXPECT_TRUE(menu->isFree()) << "ends after the release";
  }
  EXPECT_EQ(ran, 1) << "a null factory runs nothing";
}

TEST_F(GuiTest, FocusEventsCallTheEventOfTheAnimationThatStarts) {
  Log log;
  auto logger = [&](std::string name) -> Animator::EventFactory {
    return [&log, name](Animator* a) -> Animator::Event {
      // Bound while its own animation is current.
      log.push_back("bind " + name + ":" + std::to_string(a->timer.position.index));
      return [&log, name](Animator*) { log.push_back(name); };
    };
  };
  Animator* row = element({qel::focusEvents({logger("a"), logger("b")})}, nullptr,
                          table({{"stand", 1.0}, {"focus", 1.0}, {"third", 1.0}}));
  // Binding happens once, while the element is built and before it enters.
  EXPECT_EQ(log, (Log{"bind a:0", "bind b:1"}));
  log.clear();
  row->enter(Vector3(0.0f, 0.0f, 0.0f));
  // Entering counts as a switch to animation 0, so "a" runs. The switch to index 1 runs "b". Index
  // 2 has no factory, and the frame without a change adds nothing.
  frame();  // the start counts as a change
  row->timer.update({1, 0.0});
  frame();
  row->timer.update({2, 0.0});
  frame();  // no factory for the third animation
  frame();  // nothing changed
  EXPECT_EQ(log, (Log{"a", "b"}));
}

TEST_F(GuiTest, AlignTopLeftKeepsTheElementAtItsCorner) {
  // The test window is 320 × 240: aspect 4:3.
  Animator* label = element({qel::alignTopLeft(wux::math::Vector2(0.1f, 0.1f))});
  label->enter(Vector3(5.0f, 5.0f, 5.0f));
  // The turn to +x is overwritten, and the front goes back to (0, 1, 0).
  label->orientation.lookat(Vector3(1.0f, 0.0f, 0.0f));
  frame();
  EXPECT_NEAR(label->position.x, -1.2333f, 1e-4f);
  EXPECT_NEAR(label->position.y, 0.9f, 1e-6f);
  EXPECT_EQ(label->position.z, 100.0f);
  EXPECT_EQ(label->orientation.front, Vector3(0.0f, 1.0f, 0.0f));
}

TEST_F(GuiTest, TalkTriggerReportsItsContactEveryFrame) {
  Animator* trigger = element({qel::talk()}, nullptr, table({{"stand", 2.0}, {"run", 1.0}}));
  // The given table is replaced by a single one-second animation named "talk".
  EXPECT_EQ(trigger->timer.lengths, std::vector<double>{1.0});
  EXPECT_EQ(trigger->timer.indexOf("talk"), 0);
  EXPECT_EQ(trigger->collision.type, qel::CollisionType::talk);
  EXPECT_EQ(trigger->attack.freeze, 0.0f);
  trigger->enter(Vector3(0.0f, 0.0f, 0.0f));
  Animator other;
  trigger->collision.blackList.has(&other);
  // After a frame the black list is empty, so no partner is skipped on the next frame.
  frame();
  EXPECT_EQ(trigger->collision.blackList.count, 0u);
}

TEST_F(GuiTest, LookTalkerTurnsTowardTheTrigger) {
  Animator* talker = element({qel::lookTalker()});
  talker->enter(Vector3(0.0f, 0.0f, 0.0f));
  frame();
  // With no collision partner, the front stays at its start of (0, 1, 0).
  EXPECT_EQ(talker->orientation.front, Vector3(0.0f, 1.0f, 0.0f)) << "no partner, no turn";
  Animator* trigger = element({});
  trigger->position = Vector3(-5.0f, 0.0f, 3.0f);
  talker->collision.other = trigger;
  // Turning from +y to −x is half of π, which fits within one frame's 0.6π. One frame reaches −x,
  // and the trigger's height of 3 is ignored.
  loop->step = 0.3;  // up to 0.6 pi a frame
  frame();
  EXPECT_NEAR(talker->orientation.front.x, -1.0f, 1e-5f);
}

}  // namespace
