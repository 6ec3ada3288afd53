// The animator's life cycle run through real scene task lists: the order of
// one frame, hit-stop, the animation clock, entering and leaving, pools,
// parents and synced children.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "qel/core/animator.h"
#include "tests/qel/core/animator_fixture.h"

namespace {

using namespace qeltest;
using qel::Animator;
using Event = Animator::Event;

// An updater that logs and, when asked, terminates its animator.
UpdaterFactory logging(Log* log, const char* name, bool terminates = false) {
  // Both lambdas capture by value, so the name pointer must stay valid for as long as the animator
  // runs; each call in this file passes a string literal.
  return [=](Animator*) -> Updater {
    return [=](int32_t, Animator* a, Context* c) -> int32_t {
      // std::to_string prints six decimals, so at a step of 1/32 the first frame logs "t=0.031250"
      // and the second logs "t=0.062500".
      log->push_back(std::string(name) + " t=" + std::to_string(c->position.time));
      // The animator ends from inside its own updater, which is the case where a frame skips the
      // motion setter and the renderer.
      if (terminates) a->terminate();
      return 1;
    };
  };
}

// Checks a frame's fixed order: updater, then timer, then the termination check, then the motion
// setter, then the renderer. The enter and leave events mark the start and end of the animator's
// life.
TEST_F(AnimatorTest, OneFrameRunsUpdaterTimerTerminationTestMotionSetterRendererInOrder) {
  Log log;
  // The table's renderer logs "render" and the single updater logs its time, so the log shows how
  // the two calls interleave.
  Animator* a = make(standTable(&log), {logging(&log, "update")});
  // Logs the timer's time and previousPosition.x, so one line shows whether the clock and the
  // previous position have both moved before motion runs.
  a->motionSetter = [&](Animator* self) {
    log.push_back("motion timer=" + std::to_string(self->timer.position.time) +
                  " prev=" + std::to_string(self->previousPosition.x));
  };
  a->addEvent([&](Animator*) { log.push_back("enter"); },
              [&](Animator*) { log.push_back("leave"); });
  // Enter events fire at once inside enter, before any frame runs, so "enter" is already logged
  // here.
  a->enter(Vector3(2.0f, 0.0f, 0.0f));
  EXPECT_EQ(log, (Log{"enter"}));
  log.clear();

  a->position.x = 3.0f;  // moved before the frame: previousPosition follows after the updater
  frame();
  // The updater already sees 1/32 = 0.03125, so the clock moves before the updater. The motion
  // setter sees prev=3, the x set after entering, not the entry x of 2.
  EXPECT_EQ(log, (Log{"update t=0.031250", "motion timer=0.031250 prev=3.000000", "render"}));

  log.clear();
  // terminate only marks the animator; nothing leaves until the next frame's task runs.
  a->terminate();
  frame();
  // Terminated: the updater ran, then the animator left without motion or drawing.
  EXPECT_EQ(log, (Log{"update t=0.062500", "leave"}));
  // Leaving also removes the animator's task, so the first list is empty again.
  EXPECT_TRUE(a->isFree());
  EXPECT_EQ(scene->tasks.length(), 0u);
}

// The same cut-off as above, but the updater itself terminates instead of the caller doing it
// between frames.
TEST_F(AnimatorTest, TerminationByTheUpdaterSkipsMotionAndRendererAndEndsTheTask) {
  Log log;
  Animator* a = make(standTable(&log), {logging(&log, "update", true)});
  a->motionSetter = [&](Animator*) { log.push_back("motion"); };
  a->addEvent([](Animator*) {}, [&](Animator*) { log.push_back("leave"); });
  a->enter(Vector3(0.0f, 0.0f, 0.0f));
  frame();
  EXPECT_EQ(log, (Log{"update t=0.031250", "leave"}));
  // useCount drops from 1 to 0 within the one frame, with no extra frame needed to finish leaving.
  EXPECT_EQ(a->useCount, 0);
  EXPECT_EQ(scene->tasks.length(), 0u);
}

// A nonzero collision.freeze makes a frame run only the renderer and keeps the timer at 0. Each
// case counts those frames until freeze reaches exactly 0.
TEST_F(AnimatorTest, HitStopFreezesUpdaterAndTimerForWholeSteps) {
  struct Case {
    float freeze;
    double dt;
    int frozen;
  } cases[] = {
      {-0.125f, 1.0 / 32.0, 4},
      {-0.1f, 1.0 / 30.0, 4},  // single-precision leftovers still count as a step
      {0.125f, 1.0 / 32.0, 4},
      {0.01f, 1.0 / 32.0, 1},
      {std::numeric_limits<float>::quiet_NaN(), 1.0 / 32.0, 1},
  };
  // The freeze is counted in whole steps of c.dt. -0.125 at 1/32 takes 4 frames, and a positive
  // 0.125 takes as many. 0.01 is less than one step but still costs one frame. NaN is cleared
  // after one frame.
  for (const auto& c : cases) {
    loop->step = c.dt;
    Log log;
    Animator* a = make(standTable(&log), {logging(&log, "update")});
    a->enter(Vector3(0.0f, 0.0f, 0.0f));
    a->collision.freeze = c.freeze;
    int frozen = 0;
    // The 10-frame cap ends the loop if a freeze never reaches zero; the count check then fails
    // instead of the program hanging.
    for (int i = 0; i < 10 && a->collision.freeze != 0.0f; ++i) {
      log.clear();
      frame();
      EXPECT_EQ(log, (Log{"render"})) << "frozen frame " << i;
      EXPECT_EQ(a->timer.position.time, 0.0);
      ++frozen;
    }
    EXPECT_EQ(frozen, c.frozen) << c.freeze;
    log.clear();
    frame();
    // Two entries mean the updater ran and then the renderer ran.
    EXPECT_EQ(log.size(), 2u) << "the updater runs again";
    // Each case ends its animator so its task is gone before the next case adds another to the
    // same scene.
    a->terminate();
    frame();
  }
}

// A victim's negative freeze rises by one step of 1/32 per frame and lands exactly on 0 after
// 0.125 s.
TEST_F(AnimatorTest, HitStopSequenceOfAVictim) {
  Animator* a = make(standTable());
  a->enter(Vector3(0.0f, 0.0f, 0.0f));
  a->collision.freeze = -0.125f;
  std::vector<float> seen;
  for (int i = 0; i < 4; ++i) {
    frame();
    seen.push_back(a->collision.freeze);
  }
  EXPECT_EQ(seen, (std::vector<float>{-0.09375f, -0.0625f, -0.03125f, 0.0f}));
}

// Timer::update moves to a new position. Reaching or passing the index's length sets ended and
// subtracts the length (0.9 to 1.05 on length 1 gives 0.05). Going back in time or switching index
// sets changed. A zero length always ends at 0. A NaN length or an index past the table's two
// entries leaves the time as given, with neither flag set.
TEST_F(AnimatorTest, TimerUpdateTable) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    double length;
    int32_t fromIndex;
    double fromTime;
    int32_t toIndex;
    double toTime;
    bool ended, changed;
    double time;  // after the update
  } cases[] = {
      {"wraps", 1.0, 0, 0.9, 0, 1.05, true, false, 0.05},
      {"exactly at the end", 1.0, 0, 0.9, 0, 1.0, true, false, 0.0},
      {"time goes back", 1.0, 0, 0.5, 0, 0.2, false, true, 0.2},
      {"moves on", 1.0, 0, 0.2, 0, 0.5, false, false, 0.5},
      {"other index", 1.0, 0, 0.5, 1, 0.7, false, true, 0.7},
      {"zero length", 0.0, 0, 0.0, 0, 0.03, true, false, 0.0},
      {"NaN length", nan, 0, 0.0, 0, 0.03, false, false, 0.03},
      {"index off the table", 1.0, 7, 0.0, 7, 5.0, false, false, 5.0},
  };
  for (const auto& c : cases) {
    Animator::Timer t;
    t.add("a", c.length);
    t.add("b", 2.0);
    // position is assigned directly as the starting point so that update alone decides the flags.
    t.position = {c.fromIndex, c.fromTime};
    t.update({c.toIndex, c.toTime});
    EXPECT_EQ(t.ended, c.ended) << c.what;
    EXPECT_EQ(t.changed, c.changed) << c.what;
    EXPECT_NEAR(t.position.time, c.time, 1e-12) << c.what;
    EXPECT_EQ(t.position.index, c.toIndex) << c.what;
  }

  // progress is time over length: 0.5 / 2.0 gives 0.25. Negative and NaN times both come back as
  // 0.
  Animator::Timer t;
  t.add("a", 2.0);
  t.position = {0, 0.5};
  EXPECT_DOUBLE_EQ(t.progress(), 0.25);
  t.position = {0, -0.5};
  EXPECT_EQ(t.progress(), 0.0);
  t.position = {0, nan};
  EXPECT_EQ(t.progress(), 0.0);
}

// Three steps reach 0.09375, still under 0.1. The fourth reaches 0.125, past the end, and wraps.
TEST_F(AnimatorTest, AnimationLoopsAndReportsItsEnd) {
  Animator* a = make(table({{"stand", 0.1}}));
  a->enter(Vector3(0.0f, 0.0f, 0.0f));
  std::vector<bool> ended;
  for (int i = 0; i < 4; ++i) {
    frame();
    ended.push_back(a->timer.ended);
  }
  // 1/32 steps against 0.1 s: the fourth step passes the end and wraps.
  EXPECT_EQ(ended, (std::vector<bool>{false, false, false, true}));
  // The wrap subtracts the length once: 0.125 - 0.1 = 0.025.
  EXPECT_NEAR(a->timer.position.time, 0.125 - 0.1, 1e-9);
  // Wrapping within the same animation does not count as a change.
  EXPECT_FALSE(a->timer.changed);
}

// "walk" is not in the table, so the start becomes "attack". It sorts before "stand" byte by byte,
// even though it was registered second.
TEST_F(AnimatorTest, StartAnimationFallsBackToTheFirstNameInByteOrder) {
  Animator* a = make(table({{"stand", 1.0}, {"attack", 1.0}}), {}, nullptr, "walk");
  EXPECT_EQ(a->startAnimation, "attack");
  a->enter(Vector3(0.0f, 0.0f, 0.0f));
  // The timer index follows registration order, not name order, so "attack" is index 1.
  EXPECT_EQ(a->timer.position.index, 1);
  EXPECT_EQ(a->timer.position.time, 0.0);
  EXPECT_TRUE(a->timer.changed);

  // With an empty table there is no name to fall back to, and create throws.
  EXPECT_THROW(make(table({}), {}, nullptr, "stand"), qel::NoSuchAnimation);
}

// Entering resets velocity, scale, previousPosition, collision result and black list, both state
// counters, group and orientation. It keeps life (10 - 4 = 6) and the collision type.
TEST_F(AnimatorTest, StartResetsPerEntryStateAndKeepsTheRest) {
  Animator* a = make(standTable());
  a->life.set(10);
  a->life.add(-4);
  a->velocity = Vector3(1.0f, 2.0f, 3.0f);
  a->scale = Vector3(2.0f, 2.0f, 2.0f);
  a->collision.result = qel::CollisionResult::hit | qel::CollisionResult::knockedOut;
  // has() adds a to the empty list, so the list holds one entry for enter to clear.
  a->collision.blackList.has(a);
  a->collision.type = qel::CollisionType::attack;
  a->rendererState = 9;
  a->updaterState = 9;
  Animator::Starter s;
  s.position = Vector3(1.0f, 2.0f, 3.0f);
  s.orientation.lookat(Vector3(1.0f, 0.0f, 0.0f));
  s.group = qel::CollisionGroup::enemies;
  EXPECT_EQ(a->enter(&s), a);
  EXPECT_EQ(a->velocity, Vector3(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(a->scale, Vector3(1.0f, 1.0f, 1.0f));
  EXPECT_EQ(a->previousPosition, s.position);
  EXPECT_EQ(a->collision.result, qel::CollisionResult::none);
  EXPECT_EQ(a->collision.blackList.count, 0u);
  EXPECT_EQ(a->rendererState, 0);
  EXPECT_EQ(a->updaterState, 0);
  EXPECT_EQ(a->group, qel::CollisionGroup::enemies);
  EXPECT_EQ(a->orientation.front, Vector3(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(a->life.value, 6u);
  EXPECT_EQ(a->collision.type, qel::CollisionType::attack);

  // Entering an animator in use changes nothing.
  Animator::Starter other;
  other.position = Vector3(9.0f, 9.0f, 9.0f);
  // Entering an animator that is in use returns it unchanged: the position and useCount stay as
  // they were.
  EXPECT_EQ(a->enter(&other), a);
  EXPECT_EQ(a->position, s.position);
  EXPECT_EQ(a->useCount, 1);
  // restart refuses an animator that is in use.
  EXPECT_FALSE(a->restart());
}

// restart re-enters a free animator at its current position, (4,5,0), not at the point where it
// last entered.
TEST_F(AnimatorTest, RestartEntersAFreeAnimatorWhereItStands) {
  Animator* a = make(standTable());
  a->enter(Vector3(1.0f, 1.0f, 0.0f));
  a->position = Vector3(4.0f, 5.0f, 0.0f);
  a->terminate();
  frame();
  ASSERT_TRUE(a->isFree());
  EXPECT_TRUE(a->restart());
  EXPECT_EQ(a->position, Vector3(4.0f, 5.0f, 0.0f));
  EXPECT_EQ(a->useCount, 1);
  EXPECT_FALSE(a->terminated);
  frame();
  // After restarting, the animator's task is back in the first list.
  EXPECT_EQ(scene->tasks.length(), 1u);
}

// Within a list, tasks run by ascending priority: -5 before 5. The second list runs after the
// whole first list, whatever its priority, even -100.
TEST_F(AnimatorTest, SecondListAndPriorityPlaceTheTask) {
  Log log;
  auto tagged = [&](const char* name) {
    return UpdaterFactory([&log, name](Animator*) -> Updater {
      return [&log, name](int32_t, Animator*, Context*) -> int32_t {
        log.push_back(name);
        return 1;
      };
    });
  };
  Animator* late = make(standTable(), {tagged("late")});
  late->priority = 5;
  Animator* second = make(standTable(), {tagged("second")});
  second->secondList = true;
  second->priority = -100;
  Animator* early = make(standTable(), {tagged("early")});
  early->priority = -5;
  late->enter(Vector3(0.0f, 0.0f, 0.0f));
  second->enter(Vector3(0.0f, 0.0f, 0.0f));
  early->enter(Vector3(0.0f, 0.0f, 0.0f));
  // Even with the scene's paused flag set, these direct executions still run all three updaters.
  scene->paused = 1;
  frame();
  EXPECT_EQ(log, (Log{"early", "late", "second"}));
}

// qel::pool calls the maker only when no animator it made is free. Otherwise it reuses the
// earliest-made free one and enters it with the starter.
TEST_F(AnimatorTest, PoolReusesTheOldestFreeAnimatorAndOnlyGrows) {
  std::vector<Animator*> made;
  auto spawn = qel::pool([&]() -> Animator* {
    made.push_back(make(standTable()));
    return made.back();
  });
  Animator::Starter s;
  Animator* a = spawn(&s);
  Animator* b = spawn(&s);
  Animator* c = spawn(&s);
  EXPECT_EQ(made.size(), 3u);
  EXPECT_EQ((std::vector<Animator*>{a, b, c}), made);

  // Free the last two, then the first: the oldest free one comes back first.
  c->terminate();
  b->terminate();
  frame();
  // b comes back before c because b was made earlier, even though c was freed first.
  EXPECT_EQ(spawn(&s), b);
  EXPECT_EQ(spawn(&s), c);
  EXPECT_EQ(made.size(), 3u);
  // a is still in use, so the pool grows to a fourth animator.
  EXPECT_NE(spawn(&s), a);  // all in use: a fourth is made
  EXPECT_EQ(made.size(), 4u);

  for (Animator* x : made) x->terminate();
  frame();
  s.position = Vector3(7.0f, 0.0f, 0.0f);
  // With all four free, the first-made one is reused and entered at the starter's position.
  EXPECT_EQ(spawn(&s), a);
  EXPECT_EQ(a->position, Vector3(7.0f, 0.0f, 0.0f));
  EXPECT_EQ(made.size(), 4u);
}

// A parent's useCount counts its own entry plus one per entered child, giving 3 here.
TEST_F(AnimatorTest, TerminatedParentEndsItsChildrenAndWaitsForThem) {
  Animator* parent = make(standTable());
  parent->enter(Vector3(0.0f, 0.0f, 0.0f));
  Animator* c1 = make(standTable(), {}, parent);
  Animator* c2 = make(standTable(), {}, parent);
  c1->enter(Vector3(0.0f, 0.0f, 0.0f));
  c2->enter(Vector3(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(parent->useCount, 3);

  // Ending the parent ends both children in the same frame, and all three counts reach 0.
  parent->terminate();
  frame();
  EXPECT_EQ(c1->useCount, 0);
  EXPECT_EQ(c2->useCount, 0);
  EXPECT_EQ(parent->useCount, 0);
  EXPECT_TRUE(parent->isFree());
  EXPECT_FALSE(c1->isFree()) << "a child is held while its parent is free";
  // Entering a child whose parent is free is refused, so its useCount stays at 0.
  EXPECT_EQ(c1->enter(Vector3(0.0f, 0.0f, 0.0f))->useCount, 0);
  EXPECT_EQ(scene->tasks.length(), 0u);
}

// The parent runs after its children, so each child's leaving is already counted when the parent's
// task runs.
TEST_F(AnimatorTest, ParentThatLeavesFirstStaysInUseUntilTheLastChildLeaves) {
  Animator* parent = make(standTable());
  parent->priority = 10;  // runs after its children
  parent->enter(Vector3(0.0f, 0.0f, 0.0f));
  Animator* c1 = make(standTable(), {}, parent);
  Animator* c2 = make(standTable(), {}, parent);
  c1->enter(Vector3(0.0f, 0.0f, 0.0f));
  c2->enter(Vector3(0.0f, 0.0f, 0.0f));
  frame();
  c1->terminate();
  frame();
  // Each child that leaves takes one off the parent's count: 3 drops to 2 here and to 1 after c2
  // leaves.
  EXPECT_EQ(parent->useCount, 2);
  EXPECT_FALSE(parent->isFree());
  c2->terminate();
  frame();
  EXPECT_EQ(parent->useCount, 1);
  parent->terminate();
  frame();
  EXPECT_TRUE(parent->isFree());
}

// sync makes the parent the child's parent. From then on, every entry of the parent also enters
// the child.
TEST_F(AnimatorTest, SyncedChildEntersWithEveryStartOfItsParent) {
  Animator* parent = make(standTable());
  Animator* child = make(standTable());
  child->sync(parent);
  EXPECT_EQ(child->parent, parent);
  EXPECT_FALSE(child->restart()) << "held while the parent is free";

  parent->enter(Vector3(1.0f, 0.0f, 0.0f));
  // Entering the parent entered the child, which counts against the parent too: child 1, parent 2.
  EXPECT_EQ(child->useCount, 1);
  EXPECT_EQ(parent->useCount, 2);
  for (int round = 0; round < 3; ++round) {
    parent->terminate();
    frame();
    EXPECT_TRUE(parent->isFree());
    parent->enter(Vector3(0.0f, 0.0f, 0.0f));
    // Each of three end-and-enter rounds brings the child back to exactly one use.
    EXPECT_EQ(child->useCount, 1) << round;
  }
}

TEST_F(AnimatorTest, EventsAndBlackListAndMotion) {
  Animator* a = make(standTable());
  // Both events null is rejected. With one null, only the non-null event is stored.
  EXPECT_THROW(a->addEvent(nullptr, nullptr), std::invalid_argument);
  a->addEvent([](Animator*) {}, nullptr);
  EXPECT_EQ(a->enterEvents.size(), 1u);
  EXPECT_TRUE(a->leaveEvents.empty());

  Animator* v[5];
  for (auto& x : v) x = make(standTable());
  Animator::Collision::BlackList list;
  // has() adds each unseen victim and returns false. The list holds four at most.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(list.has(v[i]));
  EXPECT_TRUE(list.has(v[0]));
  // Once the list is full, has() reports true for any victim without adding it, so count stays 4.
  EXPECT_TRUE(list.has(v[4])) << "a full list spares every further victim";
  EXPECT_EQ(list.count, 4u);
  list.clear();
  EXPECT_FALSE(list.has(v[4]));

  a->previousPosition = Vector3(0.0f, 0.0f, 5.0f);
  a->position = Vector3(0.0f, 0.0f, 0.0f);
  // squareDeltaPosition ignores z: a move from z=5 to z=0 gives 0.
  EXPECT_EQ(a->squareDeltaPosition(), 0.0) << "a pure fall";
  a->position = Vector3(3.0f, 4.0f, 1.0f);
  // From (0,0,5) to (3,4,1): 3² + 4² = 25, with z ignored.
  EXPECT_EQ(a->squareDeltaPosition(), 25.0);
}

// enterWithAnimator copies position, facing and group from the given animator.
TEST_F(AnimatorTest, EnterWithAnimatorTakesItsPoseAndGroup) {
  Animator* a = make(standTable());
  Animator* b = make(standTable());
  a->position = Vector3(1.0f, 2.0f, 3.0f);
  a->orientation.lookat(Vector3(-1.0f, 0.0f, 0.0f));
  a->group = qel::CollisionGroup::triggers;
  b->enterWithAnimator(a);
  EXPECT_EQ(b->position, a->position);
  EXPECT_EQ(b->orientation.front, a->orientation.front);
  EXPECT_EQ(b->group, qel::CollisionGroup::triggers);
  Animator* c = make(standTable());
  c->enter(Vector3(1.0f, 1.0f, 1.0f));
  // A plain enter gives the neutral group and a front of (0,1,0).
  EXPECT_EQ(c->group, qel::CollisionGroup::neutral);
  EXPECT_EQ(c->orientation.front, Vector3(0.0f, 1.0f, 0.0f));
}

}  // namespace
