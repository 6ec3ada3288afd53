// The greatsword's charge stages: the gathering stages follow the player's
// charge animation and end with it, stage 2 only after 29/30 s; the bursts
// stay where they start; each stage sounds at every start.
#include <gtest/gtest.h>

#include "qel/players/greatsword.h"
#include "tests/qel/players/weapon_fixture.h"

namespace {

using namespace qeltest;

class GreatswordTest : public WeaponTest {
 protected:
  Animator* player() {
    Animator* a = owner(1, {{"stand", 1.0}, {"greatsword_r", 4.0}, {"greatsword_r1", 1.0}});
    a->timer.update({a->animationIndex("greatsword_r"), 0.0});
    return a;
  }
};

TEST_F(GreatswordTest, AShortChargeShowsStageOneOnlyAndLeavingTheChargeEndsBothStages) {
  Animator* a = player();
  Animator* first = qel::createGreatswordChargeEffect(a);
  EXPECT_EQ(first->priority, a->priority + 1);
  Mark before = mark();
  recording::reset();
  first->enterWithAnimator(a);
  EXPECT_EQ(count("playSound"), 1);
  frames(2);
  EXPECT_NEAR(first->position.y, -1.0f, 1e-5) << "held behind the player";
  EXPECT_NEAR(first->position.z, 0.3f, 1e-5);
  frames(26);  // 28/32 s: stage 2 waits for 29/30 s
  EXPECT_EQ(enteredSince(before), std::vector<Animator*>{first});
  a->timer.update({a->animationIndex("greatsword_r1"), 0.0});
  frame();
  EXPECT_EQ(first->useCount, 0);
  frames(40);
  EXPECT_EQ(enteredSince(before), std::vector<Animator*>{first}) << "stage 2 never started";

  // A long charge: stage 2 joins, and both end in the frame the charge ends.
  a->timer.update({a->animationIndex("greatsword_r"), 0.0});
  before = mark();
  first->enterWithAnimator(a);
  frames(34);
  const std::vector<Animator*> entered = enteredSince(before);
  ASSERT_EQ(entered.size(), 2u);
  Animator* second = entered[0] == first ? entered[1] : entered[0];
  EXPECT_EQ(second->useCount, 1);
  EXPECT_EQ(count("playSound"), 3) << "stage 1 twice, stage 2 once";
  a->timer.update({a->animationIndex("greatsword_r1"), 0.0});
  frame();
  EXPECT_EQ(first->useCount, 0);
  EXPECT_EQ(second->useCount, 0);
}

TEST_F(GreatswordTest, BurstsStayWhereTheyStartAndEndAfterTheirParticles) {
  Animator* a = player();
  Animator* bursts[] = {qel::createGreatswordChargeEffect3(a),
                        qel::createGreatswordChargeEffect4(a),
                        qel::createGreatswordChargeEffect5(a)};
  recording::reset();
  for (Animator* b : bursts) {
    Animator::Starter s = pose(Vector3(3.0f, 0.0f, 0.0f));
    b->enter(&s);
  }
  EXPECT_EQ(count("playSound"), 3);
  a->timer.update({a->animationIndex("stand"), 0.0});
  frames(10);
  for (Animator* b : bursts) {
    EXPECT_EQ(b->useCount, 1) << "a burst does not follow the player's animation";
    EXPECT_EQ(b->position, Vector3(3.0f, 0.0f, 0.0f));
  }
  frames(16);  // 0.2 s of births and 0.5 s of life
  for (Animator* b : bursts) EXPECT_EQ(b->useCount, 0);
}

}  // namespace
