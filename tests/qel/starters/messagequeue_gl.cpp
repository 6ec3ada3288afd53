// The scene's message queue: messages shown one after another, on real
// animators in a scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/starters/messagequeue.h"
#include "tests/qel/core/animator_fixture.h"

namespace {

using namespace qeltest;
using Starter = Animator::Starter;

class MessageQueueTest : public AnimatorTest {
 protected:
  // A message that shows for `frames` frames of 1/32 s and then ends; it
  // runs after the queue's task (priority 1), as a frame would order it.
  Animator* message(int frames) {
    Animator* a = make(table({{"stand", frames / 32.0 - 1e-9}}), {qel::terminator("stand")});
    a->priority = 1;
    return a;
  }
  static Starter at(float x) {
    Starter s;
    s.position = Vector3(x, 0.0f, 0.0f);
    return s;
  }
  bool showing(Animator* a) { return !a->isFree(); }
};

TEST_F(MessageQueueTest, MessagesOfOneFrameAppearOneAfterAnother) {
  Animator* m[3] = {message(2), message(2), message(2)};
  for (int i = 0; i < 3; ++i) {
    Starter s = at(float(i));
    qel::runMessageAnimator(m[i], &s);
  }
  EXPECT_TRUE(showing(m[0])) << "the first enters at once";
  EXPECT_FALSE(showing(m[1]));
  std::vector<std::string> seen;
  for (int f = 0; f < 12; ++f) {
    frame();
    std::string now;
    for (Animator* a : m) now += showing(a) ? '1' : '0';
    seen.push_back(now);
  }
  // Never two at once, each in turn, and all gone at the end.
  for (const auto& s : seen) EXPECT_LE(std::count(s.begin(), s.end(), '1'), 1) << s;
  auto firstOf = [&](const char* pattern) {
    return std::find(seen.begin(), seen.end(), pattern) - seen.begin();
  };
  EXPECT_LT(firstOf("100"), firstOf("010"));
  EXPECT_LT(firstOf("010"), firstOf("001"));
  EXPECT_EQ(seen.back(), "000");
  EXPECT_EQ(m[2]->position.x, 2.0f);
  EXPECT_TRUE(qel::MessageAnimators::opCall(*scene)->queue.empty());
}

TEST_F(MessageQueueTest, TheSameAnimatorQueuedTwiceShowsTwice) {
  Animator* m = message(2);
  Starter first = at(1.0f), second = at(2.0f);
  qel::runMessageAnimator(m, &first);
  qel::runMessageAnimator(m, &second);
  EXPECT_EQ(m->position.x, 1.0f);
  int shows = 0;
  bool was = true;
  for (int f = 0; f < 10; ++f) {
    frame();
    if (showing(m) && !was) ++shows;
    was = showing(m);
  }
  EXPECT_EQ(shows, 1) << "entered again after the first showing ended";
  EXPECT_EQ(m->position.x, 2.0f) << "at the second pose";
}

TEST_F(MessageQueueTest, PausedSceneHoldsTheQueueButAnEmptyQueueStillShowsAtOnce) {
  scene->paused = 1;
  Animator* a = message(1);
  Animator* b = message(1);
  Starter s = at(0.0f);
  qel::runMessageAnimator(a, &s);
  EXPECT_TRUE(showing(a)) << "a message queued while paused still enters an empty queue";
  qel::runMessageAnimator(b, &s);
  a->terminate();
  a->leave();  // as if it had ended before the pause
  ASSERT_TRUE(a->isFree());
  for (int f = 0; f < 5; ++f) scene->execute();  // only the second list runs
  EXPECT_FALSE(showing(b)) << "a paused scene does not advance the queue";
  scene->paused = 0;
  frame();
  EXPECT_TRUE(showing(b));
}

TEST_F(MessageQueueTest, NullMessageIsRefused) {
  Starter s;
  EXPECT_THROW(qel::runMessageAnimator(nullptr, &s), std::invalid_argument);
}

}  // namespace
