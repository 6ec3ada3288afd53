// Dispatching and synchronising components: the timeline of updaters, the
// moved attack centre, ends tied to another animator, the child clock and
// the recorded trail.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/updaters/components.h"
#include "tests/support/behaviour_harness.h"

namespace {

using namespace behaviour;
using qel::Animator;
using qel::toComponent;

// One 60 Hz step used by the scene in every test here.
constexpr double DT = 1.0 / 60.0;

class DispatchTest : public testing::Test {
 protected:
  // An updater factory that logs its letter and the state it was given,
  // returns state + 1, and logs its binding.
  UpdaterFactory logger(char letter) {
    // The outer lambda runs once when the animator is built and records binding order in `bound`.
    // The updater it returns runs each frame, logs its letter and the state it got, and returns
    // state + 1.
    return [this, letter](Animator*) -> Updater {
      bound += letter;
      return [this, letter](int32_t state, Animator*, Context*) -> int32_t {
        ran += letter;
        states.push_back(state);
        return state + 1;
      };
    };
  }
  BehaviourScene bench{DT};
  std::string bound;
  std::string ran;
  std::vector<int32_t> states;
};

TEST_F(DispatchTest, TheFirstItemEndingAfterTheTimerTimeRuns) {
  // Each item holds the end time of its span. For each frame, the first item whose end lies after
  // the timer's time runs. The last item catches every later time, so its −7 is ignored.
  std::vector<qel::UpdaterDispatcher::Item> items(4);
  items[0].set(0.5, logger('A'));
  items[1].set(1.0, logger('B'));
  items[2].set(1.5, nullptr);       // a span that does nothing
  items[3].set(-7.0, logger('C'));  // the last end is never read
  Animator* a = bench.make(animations({{"stand", 9.0}}),
                           {toComponent<qel::UpdaterDispatcher, 1>(std::move(items))});
  // Built once, in item order. The null span binds nothing.
  EXPECT_EQ(bound, "ABC");  // bound once, in order
  a->enter(Vector3(0.0f, 0.0f, 0.0f));
  const struct {
    double time;  // the timer's time before the frame
    const char* runs;
  } table[] = {{0.0, "A"}, {0.2, "A"}, {0.5, "B"}, {0.99, "B"},
               {1.0, ""},  {1.49, ""}, {1.5, "C"}, {4.0, "C"}};
  for (auto row : table) {
    ran.clear();
    a->timer.position.time = row.time;
    bench.frame();
    EXPECT_EQ(ran, row.runs) << row.time;
  }
  EXPECT_EQ(bound, "ABC");
  // One state shared by every item: each returns state + 1, the empty span 0.
  EXPECT_EQ(states, (std::vector<int32_t>{0, 1, 2, 3, 0, 1}));
  EXPECT_EQ(a->updaterState, 2);
}

TEST_F(DispatchTest, ASingleItemRunsEveryFrameAndNoItemsIsABuildError) {
  std::vector<qel::UpdaterDispatcher::Item> items(1);
  // As the only item it is also the last, so it runs every frame even after 0.1 s.
  items[0].set(0.1, logger('A'));
  Animator* a = bench.make(animations({{"stand", 9.0}}),
                           {toComponent<qel::UpdaterDispatcher, 1>(std::move(items))});
  a->enter(Vector3(0.0f, 0.0f, 0.0f));
  bench.frames(30);
  EXPECT_EQ(ran, std::string(30, 'A'));
  EXPECT_THROW(
      bench.make(animations({{"stand", 1.0}}), {toComponent<qel::UpdaterDispatcher, 1>(
                                                   std::vector<qel::UpdaterDispatcher::Item>{})}),
      std::invalid_argument);
}

// The centre offset (0, 2, 0) is local. After `lookat` +x, it moves the position 2 along x, from
// (1, 1, 0) to (3, 1, 0), only while the wrapped updater runs. Velocity and the returned state are
// kept, and the position is restored.
TEST_F(DispatchTest, TheAttackCentreMovesOnlyForTheWrappedUpdater) {
  Vector3 seen;
  UpdaterFactory wrapped = [&seen](Animator*) -> Updater {
    return [&seen](int32_t, Animator* a, Context*) -> int32_t {
      seen = a->position;
      a->position = Vector3(50.0f, 50.0f, 50.0f);  // undone afterwards
      a->velocity = Vector3(0.0f, 0.0f, 3.0f);     // kept
      return 4;
    };
  };
  Animator* a =
      bench.make(animations({{"stand", 1.0}}),
                 {toComponent<qel::AttackCenterChanger, 2>(Vector3(0.0f, 2.0f, 0.0f), wrapped)});
  a->enter(Vector3(1.0f, 1.0f, 0.0f));
  a->orientation.lookat(Vector3(1.0f, 0.0f, 0.0f));
  bench.frame();
  EXPECT_NEAR(seen.x, 3.0f, 1e-5);
  EXPECT_NEAR(seen.y, 1.0f, 1e-5);
  EXPECT_NEAR(seen.z, 0.0f, 1e-5);
  EXPECT_EQ(a->position, Vector3(1.0f, 1.0f, 0.0f));
  EXPECT_EQ(a->velocity, Vector3(0.0f, 0.0f, 3.0f));
  EXPECT_EQ(a->updaterState, 4);
  // A null wrapped factory is a build error.
  EXPECT_THROW(
      bench.make(animations({{"stand", 1.0}}), {toComponent<qel::AttackCenterChanger, 2>(
                                                   Vector3(0.0f, 0.0f, 0.0f), UpdaterFactory())}),
      std::invalid_argument);
}

// The synchroniser keeps its animator alive only while the target's current animation is in {"a",
// "b"}. Switching the target to "c" ends it on the next frame.
TEST_F(DispatchTest, AnAnimationSynchronizerLivesWhileTheTargetPlaysItsSet) {
  Animator* target =
      bench.make(animations({{"a", 5.0}, {"b", 5.0}, {"c", 5.0}}), {}, nullptr, nullptr, "a");
  target->enter(Vector3(0.0f, 0.0f, 0.0f));
  Animator* a = bench.make(
      animations({{"stand", 1.0}}),
      {toComponent<qel::AnimationSynchronizer, 2>(target, std::vector<std::string>{"a", "b"})});
  a->priority = 1;
  a->enter(Vector3(0.0f, 0.0f, 0.0f));
  bench.frames(3);
  target->timer.position = {target->timer.indexOf("b"), 0.0};
  bench.frames(3);
  EXPECT_GT(a->useCount, 0);
  target->timer.position = {target->timer.indexOf("c"), 0.0};
  bench.frame();
  EXPECT_EQ(a->useCount, 0);

  // Every name must exist in the target's set. A null target is rejected at build.
  EXPECT_THROW(
      bench.make(animations({{"stand", 1.0}}), {toComponent<qel::AnimationSynchronizer, 2>(
                                                   target, std::vector<std::string>{"a", "z"})}),
      qel::NoSuchAnimation);
  EXPECT_THROW(bench.make(animations({{"stand", 1.0}}),
                          {toComponent<qel::AnimationSynchronizer, 2>(
                              static_cast<Animator*>(nullptr), std::vector<std::string>{"a"})}),
               std::invalid_argument);
}

TEST_F(DispatchTest, AChildClockFollowsItsParentInOneAnimationOnly) {
  Animator* parent =
      bench.make(animations({{"swing", 2.0}, {"stand", 2.0}}), {}, nullptr, nullptr, "swing");
  // The child copies the parent's time as it was before this frame, which the loop reads into
  // `parentTime`.
  parent->priority = 2;  // after the child: it sees the parent's previous frame
  parent->enter(Vector3(0.0f, 0.0f, 0.0f));
  Animator* child =
      bench.make(animations({{"glow", 5.0}, {"other", 5.0}}),
                 {toComponent<qel::AnimationTimeSynchronizer, 1>(std::string("swing"))}, nullptr,
                 parent, "glow");
  child->enter(Vector3(0.0f, 0.0f, 0.0f));
  bench.frames(5);
  for (int f = 0; f < 50; ++f) {
    const double parentTime = parent->timer.position.time;
    bench.frame();
    // Only the time: the child keeps its own animation.
    ASSERT_EQ(child->timer.position.time, parentTime) << f;
    ASSERT_EQ(child->timer.position.index, 0);
  }
  // Cleared at run time, the parent is missed for that frame only.
  child->parent = nullptr;
  bench.frame();
  EXPECT_FALSE(child->terminated);
  child->parent = parent;
  parent->timer.position = {parent->timer.indexOf("stand"), 0.0};
  bench.frame();
  EXPECT_EQ(child->useCount, 0);

  // Building with no parent, or with a name the parent lacks, is an error.
  EXPECT_THROW(bench.make(animations({{"glow", 0.5}}),
                          {toComponent<qel::AnimationTimeSynchronizer, 1>(std::string("swing"))}),
               std::invalid_argument);
  EXPECT_THROW(bench.make(animations({{"glow", 0.5}}),
                          {toComponent<qel::AnimationTimeSynchronizer, 1>(std::string("jump"))},
                          nullptr, parent),
               qel::NoSuchAnimation);
}

// The trail is a fixed ring of 8 points. `numbered` runs before the trail updater, so frame k
// stores x = k.
TEST_F(DispatchTest, TheTrailKeepsTheNewestPositionsOldestFirst) {
  auto trail = std::make_shared<qel::BallTrajectory>();
  trail->points.resize(8);
  int32_t frame = 0;
  UpdaterFactory numbered = [&frame](Animator*) -> Updater {
    return [&frame](int32_t, Animator* a, Context*) -> int32_t {
      a->position = Vector3(float(++frame), 0.0f, 0.0f);
      return 0;
    };
  };
  Animator* a = bench.make(animations({{"stand", 1.0}}),
                           {numbered, toComponent<qel::BallTrajectoryUpdater, 1>(trail.get())});
  a->enter(Vector3(0.0f, 0.0f, 0.0f));
  bench.frames(3);
  EXPECT_EQ(trail->count, 3u);
  EXPECT_EQ(trail->points[2].x, 3.0f);
  bench.frames(7);
  EXPECT_EQ(trail->count, 8u);
  // After 10 frames only the newest 8 are kept, oldest first: x = 3 to 10.
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(trail->points[i].x, float(i + 3)) << i;
  // Every start empties it.
  a->terminate();
  bench.frame();
  a->enter(Vector3(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(trail->count, 0u);

  // Build errors: a trail with no room for points, or a null trail.
  auto empty = std::make_shared<qel::BallTrajectory>();
  EXPECT_THROW(bench.make(animations({{"stand", 1.0}}),
                          {toComponent<qel::BallTrajectoryUpdater, 1>(empty.get())}),
               std::invalid_argument);
  EXPECT_THROW(
      bench.make(animations({{"stand", 1.0}}), {toComponent<qel::BallTrajectoryUpdater, 1>(
                                                   static_cast<qel::BallTrajectory*>(nullptr))}),
      std::invalid_argument);
}

}  // namespace
