// Senders and mirrors of online play in a scene: what a sender ships each
// frame, and how a mirror replays, drops and ends on the records a session
// double hands it.
#include "qel/core/remotestate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "qel/core/input.h"
#include "tests/qel/core/animator_fixture.h"

namespace {

using namespace qeltest;
using qel::RemoteState;

// This is the step the tests expect per frame. A context's time is a record's time plus DT, and
// the sender's time advances by DT each frame.
constexpr double DT = 1.0 / 32.0;

// The session's queue of one mirror: hands out the oldest record and asks
// for another while 32 or more remain.
struct StateQueue {
  // Returns null once every record is handed out. Otherwise `more` says whether at least 32
  // records remain after this one. With 33 queued, the first call leaves 32 and sets more, and the
  // second leaves 31 and clears it.
  RemoteState* get(bool& more) {
    more = false;
    if (head >= states.size()) return nullptr;
    RemoteState* s = &states[head++];
    more = states.size() - head >= 32;
    return s;
  }
  std::vector<RemoteState> states;
  size_t head = 0;
};

// Position (x, 2x, 0) and cursor (x, 0, 0.7) both carry x, so a test can tell from the pose which
// record was applied. Front is fixed at +x and there is no hit-stop.
RemoteState record(int32_t index, double time, float x, int32_t life = 20) {
  RemoteState s;
  s.index = index;
  s.time = time;
  s.position = Vector3(x, 2.0f * x, 0.0f);
  s.front = Vector3(1.0f, 0.0f, 0.0f);
  s.cursor = Vector3(x, 0.0f, 0.7f);
  s.freeze = 0.0f;
  s.life = life;
  return s;
}

struct Seen {
  int32_t index;
  double time;
  double dt;
};

class MirrorTest : public AnimatorTest {
 protected:
  // A mirror with "stand", "walk" and, unless told otherwise, "ko"; its
  // updater logs each context and tries to move the animation elsewhere.
  Animator* mirror(bool withKO = true) {
    std::vector<Animation> animations = {{"stand", 1.0}, {"walk", 1.0}};
    if (withKO) animations.push_back({"ko", 0.5});
    // Each context the updater gets is logged with its index, time and dt. The updater then
    // rewrites the context position, so the tests can check that this rewrite never reaches the
    // mirror's timer.
    UpdaterFactory logging = [this](Animator*) -> Updater {
      return [this](int32_t s, Animator*, Context* c) {
        seen.push_back({c->position.index, c->position.time, c->dt});
        c->position = {0, 0.75};
        return s + 1;
      };
    };
    Animator* a = Animator::create(*scene, &input, nullptr, "stand", table(animations, &renders),
                                   std::span<const UpdaterFactory>(&logging, 1));
    // A controller whose receive callback reads the queue turns the animator into a mirror of
    // queued records.
    a->remote = std::make_shared<Animator::RemoteController>();
    a->remote->receive = [this](bool& more) { return queue.get(more); };
    // The second callback counts leaves, so the tests can see a mirror leave exactly once.
    a->addEvent([](Animator*) {}, [this](Animator*) { leaves += 1; });
    a->enter(Vector3(0.0f, 0.0f, 0.0f));
    return a;
  }

  qel::Input input;
  StateQueue queue;
  std::vector<Seen> seen;
  Log renders;
  int leaves = 0;
};

TEST_F(MirrorTest, ReplaysOneRecordPerFrame) {
  Animator* a = mirror();
  input.buttons[qel::Input::evade] = true;  // never written by a record
  RemoteState first = record(1, 0.25, 1.0f, 30);
  first.button0 = 1;
  RemoteState second = record(1, 0.3, 2.0f, 25);
  second.button1 = 7;  // any non-zero byte holds the button
  // Returning to index 0 with the changed flag set shows that `changed` is copied from the record,
  // not worked out from the index.
  RemoteState third = record(0, 0.0, 3.0f, 25);
  third.changed = 1;
  queue.states = {first, second, third};

  struct Expected {
    int32_t index;
    double time;
    float x;
    uint32_t life;
    bool button0;
    bool button1;
    bool changed;
  };
  // There are four frames for three records, so the last frame shows what happens once the queue
  // is empty.
  const Expected frames[] = {
      {1, 0.25, 1.0f, 30, true, false, true},  // another animation than "stand"
      {1, 0.3, 2.0f, 25, false, true, false},
      {0, 0.0, 3.0f, 25, false, false, true},
      {0, 0.0, 3.0f, 25, false, false, true},  // nothing queued: frozen in its last pose
  };
  for (size_t f = 0; f < std::size(frames); ++f) {
    SCOPED_TRACE(f);
    const Expected& e = frames[f];
    frame();
    EXPECT_EQ(a->timer.position.index, e.index);
    EXPECT_EQ(a->timer.position.time, e.time)
        << "the updater's change of the context is not applied";
    EXPECT_EQ(a->position, Vector3(e.x, 2.0f * e.x, 0.0f));
    EXPECT_EQ(a->previousPosition, a->position);
    EXPECT_NEAR(a->orientation.front.x, 1.0f, 1e-6f);
    EXPECT_EQ(input.cursor, Vector3(e.x, 0.0f, 0.7f));
    EXPECT_EQ(input.buttons[qel::Input::attack], e.button0);
    EXPECT_EQ(input.buttons[qel::Input::special], e.button1);
    EXPECT_TRUE(input.buttons[qel::Input::evade]);
    EXPECT_EQ(a->life.value, e.life);
    EXPECT_EQ(a->timer.changed, e.changed);
  }
  // The fourth frame had no record, so it ran no updater.
  ASSERT_EQ(seen.size(), 3u) << "the updater runs once per applied record";
  EXPECT_EQ(seen[0].index, 1);
  // The updater sees the record's time advanced by one step: 0.25 + DT for the first record, and
  // 0.0 + DT for the third.
  EXPECT_EQ(seen[0].time, 0.25 + DT);
  EXPECT_EQ(seen[2].time, DT);
  EXPECT_EQ(renders.size(), 4u) << "the renderer runs also without a record";
}

TEST_F(MirrorTest, BacklogOfThirtyTwoOrMoreIsWorkedOffInOneFrame) {
  struct Case {
    size_t queued;
    size_t firstFrame;  // records applied in the first frame
  };
  // Another record is taken while 32 or more remain after the last one.
  const Case cases[] = {{1, 1}, {32, 1}, {33, 2}, {40, 9}};
  // With 40 queued, records are taken until 31 remain: 40 − 31 = 9 applied in the first frame, the
  // last with x = 8.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.queued);
    scene = std::make_unique<wux::system::Scene>(*loop);
    queue = StateQueue();
    seen.clear();
    Animator* a = mirror();
    for (size_t i = 0; i < k.queued; ++i)
      queue.states.push_back(record(1, 0.01 * double(i), float(i)));
    frame();
    ASSERT_EQ(seen.size(), k.firstFrame);
    for (const Seen& s : seen) EXPECT_EQ(s.dt, DT) << "each with the same step";
    EXPECT_EQ(a->position.x, float(k.firstFrame - 1)) << "applied in order";
    frame();
    // With a single record queued, the second frame finds nothing, hence the min.
    EXPECT_EQ(seen.size(), std::min(k.queued, k.firstFrame + 1)) << "then one per frame";
  }
}

TEST_F(MirrorTest, BadRecordsAreDroppedAndNegativeLifeEndsTheMirror) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    RemoteState bad;
  };
  RemoteState outside = record(3, 0.1, 5.0f, 1);
  RemoteState negative = record(-2, 0.1, 5.0f, 1);
  RemoteState nanTime = record(1, nan, 5.0f, 1);
  RemoteState nanPosition = record(1, 0.1, 5.0f, 1);
  nanPosition.position.z = float(nan);
  RemoteState nanFront = record(1, 0.1, 5.0f, 1);
  nanFront.front.y = float(nan);
  RemoteState nanCursor = record(1, 0.1, 5.0f, 1);
  nanCursor.cursor.x = float(nan);
  RemoteState nanFreeze = record(1, 0.1, 5.0f, 1);
  nanFreeze.freeze = float(nan);
  const Case cases[] = {
      {"index past the table", outside}, {"negative index", negative}, {"NaN time", nanTime},
      {"NaN position", nanPosition},     {"NaN front", nanFront},      {"NaN cursor", nanCursor},
      {"NaN freeze", nanFreeze}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    scene = std::make_unique<wux::system::Scene>(*loop);
    queue = StateQueue();
    seen.clear();
    Animator* a = mirror(false);  // "ko" would be index 2, inside the table
    // The bad record sits between two good ones. The first frame applies the first record, the
    // second frame drops the bad one and applies nothing, and the third frame applies the last
    // record.
    queue.states = {record(1, 0.2, 1.0f, 30), k.bad, record(0, 0.4, 2.0f, 28)};
    frame();
    frame();
    EXPECT_EQ(a->position.x, 1.0f) << "nothing of the bad record is applied";
    EXPECT_EQ(a->life.value, 30u);
    EXPECT_EQ(a->timer.position.index, 1);
    EXPECT_EQ(seen.size(), 1u);
    frame();
    EXPECT_EQ(a->position.x, 2.0f) << "the mirror goes on with the next record";
    EXPECT_EQ(a->life.value, 28u);
  }

  // A negative life ends the mirror in the same frame, whatever else it holds.
  scene = std::make_unique<wux::system::Scene>(*loop);
  queue = StateQueue();
  renders.clear();
  leaves = 0;
  Animator* a = mirror();
  // Apart from its life, this record keeps the default fields, which remotestate_test shows are
  // never applicable. The negative life still ends the mirror.
  RemoteState sleep;
  sleep.life = -1;
  queue.states = {record(1, 0.2, 1.0f), sleep};
  frame();
  // A use count of 1 means the mirror is still in the scene after the first record.
  EXPECT_EQ(a->useCount, 1);
  frame();
  EXPECT_TRUE(a->terminated);
  EXPECT_EQ(a->useCount, 0) << "left in the frame of the record";
  EXPECT_EQ(leaves, 1);
  // Only the first frame drew.
  EXPECT_EQ(renders.size(), 1u) << "no drawing in the frame it leaves";
  // Leaving also removes every task the mirror had in the scene.
  EXPECT_EQ(scene->tasks.length(), 0u);
}

TEST_F(MirrorTest, WrapOnTheSenderReportsEndedWithoutChange) {
  Animator* a = mirror();
  RemoteState wrapped = record(1, 0.1, 2.0f);
  wrapped.ended = 1;
  wrapped.changed = 1;
  // The time goes from 0.8 back to 0.1. The record flags both ended and changed, but only ended is
  // expected to reach the timer.
  queue.states = {record(1, 0.8, 1.0f), wrapped};
  frame();
  frame();
  EXPECT_EQ(a->timer.position.time, 0.1);
  EXPECT_TRUE(a->timer.ended);
  EXPECT_FALSE(a->timer.changed) << "its own timer saw the time go back, the sender saw a wrap";
}

TEST_F(MirrorTest, HitStopFromTheRecordHoldsTheUpdaterAndCountsDown) {
  Animator* a = mirror();
  RemoteState frozen = record(1, 0.2, 1.0f);
  // The freeze counts up toward zero by DT each frame: −0.125 + 0.03125 = −0.09375, then −0.0625.
  frozen.freeze = -0.125f;
  queue.states = {frozen};
  frame();
  EXPECT_TRUE(seen.empty()) << "no updater while frozen";
  EXPECT_EQ(a->collision.freeze, -0.09375f) << "already reduced once in the frame it came";
  EXPECT_EQ(a->position.x, 1.0f) << "the pose is still taken";
  frame();
  EXPECT_EQ(a->collision.freeze, -0.0625f) << "it keeps counting without records";
}

TEST_F(MirrorTest, KnockOutPlaysOutLocallyAndEndsTheMirror) {
  Animator* a = mirror();
  // Index 2 is "ko" in this table, and life 0 comes with it. The five records after it are there
  // to be thrown away.
  queue.states = {record(2, 0.0, 1.0f, 0)};
  for (int i = 0; i < 5; ++i) queue.states.push_back(record(1, 0.5, 9.0f));
  frame();
  // The knock-out is recognised by its index, and only that one record was taken from the queue.
  EXPECT_EQ(a->remote->koIndex, 2);
  EXPECT_EQ(a->timer.position.index, 2);
  EXPECT_EQ(queue.head, 1u);

  // A hit on the mirror while it plays the knock-out is expected to be cleared to none in the next
  // frame.
  a->collision.result = qel::CollisionResult::hit;
  frame();
  EXPECT_EQ(queue.head, queue.states.size()) << "every queued record discarded";
  EXPECT_EQ(a->position.x, 1.0f) << "none applied";
  EXPECT_EQ(a->collision.result, qel::CollisionResult::none);
  EXPECT_EQ(a->timer.position.index, 2) << "the updater's change is not applied";
  // From here on the mirror's clock runs by itself at one step per frame, without records.
  EXPECT_EQ(a->timer.position.time, DT) << "the clock runs at the local step";

  // "ko" lasts 0.5 s: 16 steps; the timer reaches its end in the 17th frame
  // and the mirror leaves in the next.
  int frames = 2;
  // A record is queued every frame to show it is discarded. The limit of 40 stops the loop if the
  // mirror never leaves.
  while (a->useCount > 0 && frames < 40) {
    queue.states.push_back(record(1, 0.5, 9.0f));
    frame();
    ++frames;
  }
  EXPECT_EQ(frames, 18);
  EXPECT_EQ(leaves, 1);
  EXPECT_EQ(a->position.x, 1.0f);
}

// Without a "ko" animation the knock-out index is −1, so records at index 0 are replayed as
// ordinary poses.
TEST_F(MirrorTest, MirrorWithoutKnockOutAnimationReplaysAnimationZero) {
  Animator* a = mirror(false);
  queue.states = {record(0, 0.1, 1.0f), record(0, 0.2, 2.0f)};
  frame();
  frame();
  EXPECT_EQ(a->remote->koIndex, -1);
  EXPECT_EQ(a->position.x, 2.0f) << "animation 0 is no knock-out";
  EXPECT_EQ(a->timer.position.time, 0.2);
}

// The walking updater adds 1 to x each frame. So the i-th record shipped carries x = i and time
// DT·i, which shows it was taken before that frame's update.
TEST_F(AnimatorTest, SenderShipsItsStateOfThePreviousFrame) {
  qel::Input input;
  std::vector<RemoteState> sent;
  UpdaterFactory walk = [](Animator*) -> Updater {
    return [](int32_t s, Animator* a, Context*) {
      a->position.x += 1.0f;
      return s;
    };
  };
  Animator* a =
      Animator::create(*scene, &input, nullptr, "stand", table({{"stand", 1.0}, {"walk", 1.0}}),
                       std::span<const UpdaterFactory>(&walk, 1));
  a->remote = std::make_shared<Animator::RemoteController>();
  a->remote->id = 9;
  // The send callback copies each record as it is shipped.
  a->remote->send = [&sent](RemoteState* s) { sent.push_back(*s); };
  a->enter(Vector3(0.0f, 0.0f, 0.0f));
  input.buttons[qel::Input::special] = true;
  frames(3);
  ASSERT_EQ(sent.size(), 3u);
  for (size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sent[i].position.x, float(i)) << "taken before the update of its frame";
    EXPECT_EQ(sent[i].time, DT * double(i));
    EXPECT_EQ(sent[i].remoteId, 9);
    EXPECT_EQ(sent[i].button1, 1);
    EXPECT_EQ(sent[i].changed, i == 0 ? 1 : 0) << "the start counts as a change";
  }
  EXPECT_EQ(a->position.x, 3.0f);
}

}  // namespace
