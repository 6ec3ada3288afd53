// Component combinators on real animators in a scene: pack, per-animation
// updaters, transitions, timed events, terminators, cons, pass and execute.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qel/core/animator.h"
#include "tests/qel/core/animator_fixture.h"

namespace {

using namespace qeltest;
using qel::Animator;
using Spawner = Animator::Spawner;
using SpawnerFactory = Animator::SpawnerFactory;

// An updater that logs "<name>:<state>" and returns state + 1.
Updater counting(Log* log, std::string name) {
  return [log, name](int32_t s, Animator*, Context*) -> int32_t {
    log->push_back(name + ":" + std::to_string(s));
    return s + 1;
  };
}
UpdaterFactory countingFactory(Log* log, std::string name) {
  return [log, name](Animator*) { return counting(log, name); };
}

// Sets the context to an animation by name for the next frame.
void goTo(Animator* a, const char* name) { a->timer.update({a->animationIndex(name), 0.0}); }

// Packing combines several updaters into one. Log entries of the form "name:state" show which
// member ran with which state.
TEST_F(AnimatorTest, PackRunsMembersInOrderEachWithItsState) {
  Log log;
  Updater one = counting(&log, "a");
  EXPECT_TRUE(qel::pack(one).sameBinding(one)) << "one member is returned unchanged";

  // The pack returns 1 from both calls while its members log states 0 and then 1. Each member's
  // state is therefore kept inside the pack, and the packed return value does not carry theirs.
  Updater packed = qel::pack(counting(&log, "a"), counting(&log, "b"));
  Context c;
  EXPECT_EQ(packed(0, nullptr, &c), 1);
  EXPECT_EQ(packed(1, nullptr, &c), 1);
  EXPECT_EQ(packed(0, nullptr, &c), 1) << "state 0 restarts every member";
  EXPECT_EQ(log, (Log{"a:0", "b:0", "a:1", "b:1", "a:0", "b:0"}));

  // An empty span still yields a callable updater, which returns 1 from state 0.
  Updater none = qel::pack(std::span<const Updater>());
  EXPECT_EQ(none(0, nullptr, &c), 1);

  // Factories bind in order; events and spawners run every member.
  Log binds;
  // These factories capture binds and log by reference, so both vectors must outlive every
  // animator built from them.
  auto fa = UpdaterFactory([&](Animator*) {
    binds.push_back("bind a");
    return counting(&log, "a");
  });
  auto fb = UpdaterFactory([&](Animator*) {
    binds.push_back("bind b");
    return counting(&log, "b");
  });
  // Binding happens when make builds the animator, before any frame. So both bind entries are
  // present here, in argument order.
  make(standTable(), {qel::pack(fa, fb)});
  EXPECT_EQ(binds, (Log{"bind a", "bind b"}));

  Animator::Event e = qel::pack(Animator::Event([&](Animator*) { binds.push_back("e1"); }),
                                Animator::Event([&](Animator*) { binds.push_back("e2"); }));
  // The members ignore their animator, so nullptr is enough to show that both run in order.
  e(nullptr);
  Spawner s = qel::pack(Spawner([&](Animator::Starter*) -> Animator* {
                          binds.push_back("s1");
                          return nullptr;
                        }),
                        Spawner([&](Animator::Starter*) -> Animator* {
                          binds.push_back("s2");
                          return nullptr;
                        }));
  // A default Starter is enough, since neither member reads it. The pack returns nullptr when
  // every member does.
  Animator::Starter starter;
  EXPECT_EQ(s(&starter), nullptr);
  EXPECT_EQ(binds, (Log{"bind a", "bind b", "e1", "e2", "s1", "s2"}));
  // A default-constructed Spawner is empty, and packing it with a real one is rejected at build
  // time rather than at call time.
  EXPECT_THROW(qel::pack(s, Spawner()), std::invalid_argument);
}

// With a single factory the animator stores the updater's returned state in updaterState.
TEST_F(AnimatorTest, SinglePackedUpdaterKeepsItsStateInTheAnimator) {
  Log log;
  Animator* a = make(standTable(), {countingFactory(&log, "only")});
  a->enter(Vector3(0.0f, 0.0f, 0.0f));
  frames(3);
  // Three frames call the updater with 0, 1 and 2. The last return, 3, is what stays in
  // updaterState.
  EXPECT_EQ(a->updaterState, 3);
  EXPECT_EQ(log, (Log{"only:0", "only:1", "only:2"}));
}

TEST_F(AnimatorTest, PerAnimationUpdatersRunOnlyInTheirAnimations) {
  Log log;
  // B is listed for two animations, so it gets one binding per animation. The binding for walk
  // starts at 0 although the run binding has reached 1.
  auto f = qel::updaters({qel::updaterSource({"run"}, countingFactory(&log, "A")),
                          qel::updaterSource({"run", "walk"}, countingFactory(&log, "B"))});
  // Every animation is 9 s long, so no step below reaches an animation's end.
  Animator* a = make(table({{"stand", 9.0}, {"run", 9.0}, {"walk", 9.0}}), {f});
  a->enter(Vector3(0.0f, 0.0f, 0.0f));

  struct Step {
    const char* animation;
    Log expected;
  } steps[] = {
      {"run", {"A:0", "B:0"}}, {"run", {"A:1", "B:1"}},
      {"walk", {"B:0"}},  // a second binding of B, with its own state
      {"stand", {}},           {"run", {"A:2", "B:2"}},  // states kept while the animation was left
  };
  for (const auto& s : steps) {
    // goTo only takes effect on the next frame, so the log is cleared between the switch and the
    // frame.
    goTo(a, s.animation);
    log.clear();
    frame();
    EXPECT_EQ(log, s.expected) << s.animation;
  }

  // A restart calls the updater with 0: every record starts again.
  a->terminate();
  frame();
  a->restart();
  goTo(a, "run");
  log.clear();
  frame();
  EXPECT_EQ(log, (Log{"A:0", "B:0"}));
}

TEST_F(AnimatorTest, MissingAnimationNamesAreBuildErrorsListingTheTable) {
  // None of these callables is ever invoked, because make must throw while binding.
  auto anything = UpdaterFactory(
      [](Animator*) -> Updater { return [](int32_t, Animator*, Context*) { return 0; }; });
  auto spawnNothing = SpawnerFactory(
      [](Animator*) -> Spawner { return [](Animator::Starter*) -> Animator* { return nullptr; }; });
  auto yes = Animator::Predicate([](int32_t*, Animator*, Context*) { return true; });
  struct Case {
    const char* what;
    UpdaterFactory factory;
  } cases[] = {
      {"jump", qel::updaters({qel::updaterSource({"stand", "jump"}, anything)})},
      {"jump", qel::transitions({qel::TransitionSource{{"jump"}, {0, "stand"}, yes}})},
      {"jump", qel::transitions({qel::TransitionSource{{}, {0, "jump"}, yes}})},
      {"jump", qel::events({qel::EventSource{"jump", 1.0, {}, {}, spawnNothing}})},
      {"jump", qel::terminator(std::string("jump"))},
  };
  for (const auto& c : cases) {
    try {
      // The table holds stand, Zed and attack. The message lists them as "Zed attack stand ", each
      // followed by a space: byte order, where uppercase sorts first, not table order.
      make(table({{"stand", 1.0}, {"Zed", 1.0}, {"attack", 1.0}}), {c.factory});
      ADD_FAILURE() << "built with a missing name";
    } catch (const qel::NoSuchAnimation& e) {
      EXPECT_STREQ(e.what(), "jump: no such animation!Zed attack stand ");
    }
  }
}

TEST_F(AnimatorTest, InterfaceUpdatersBindThroughInitialize) {
  struct Counter : qel::IUpdater {
    // initialize makes a new Counter per animator, so the shared prototype keeps a null owner and
    // each bound copy remembers the animator it was bound to.
    std::shared_ptr<IUpdater> initialize(Animator* a) override {
      auto bound = std::make_shared<Counter>();
      bound->owner = a;
      return bound;
    }
    // Returning s + 10 makes the Counter's own result distinguishable from the value the animator
    // keeps.
    int32_t execute(int32_t s, Animator* a, Context*) override {
      EXPECT_EQ(a, owner);
      return s + 10;
    }
    Animator* owner = nullptr;
  };
  Animator* a = make(standTable(),
                     {qel::updaters({qel::updaterSource({"stand"}, std::make_shared<Counter>())})});
  a->enter(Vector3(0.0f, 0.0f, 0.0f));
  frames(2);
  // After two frames of +10, updaterState is 1. The combinator's own return value reaches the
  // animator, not the Counter's.
  EXPECT_EQ(a->updaterState, 1);
}

TEST_F(AnimatorTest, TransitionsTakeTheFirstTrueSourceOfTheCurrentAnimation) {
  Log log;
  // Each predicate logs its state, then increments it, then returns the flag. The log therefore
  // shows how many times each source was asked.
  auto when = [&](const char* name, bool* flag) {
    return Animator::Predicate([&log, name, flag](int32_t* state, Animator*, Context*) {
      log.push_back(std::string(name) + ":" + std::to_string(*state));
      ++*state;
      return *flag;
    });
  };
  bool p = false, q = false, any = false;
  // The sources read as: stand to run entering at frame 15, stand to walk at frame 0, and any
  // animation back to stand at frame 3.
  auto f = qel::transitions({
      qel::TransitionSource{{"stand"}, {15, "run"}, when("p", &p)},
      qel::TransitionSource{{"stand"}, {0, "walk"}, when("q", &q)},
      qel::TransitionSource{{}, {3, "stand"}, when("any", &any)},
  });
  Animator* a = make(table({{"stand", 9.0}, {"run", 9.0}, {"walk", 9.0}}), {f});
  a->enter(Vector3(0.0f, 0.0f, 0.0f));

  // With every flag false, all three sources are asked in order and the animation stays at index
  // 0.
  frame();
  EXPECT_EQ(log, (Log{"p:0", "q:0", "any:0"}));
  EXPECT_EQ(a->timer.position.index, 0);

  log.clear();
  p = q = true;
  // Both p and q are true, but only p is asked, and the switch goes to run at index 1.
  frame();
  EXPECT_EQ(log, (Log{"p:1"})) << "the first true source stops the walk";
  EXPECT_EQ(a->timer.position.index, 1);
  EXPECT_DOUBLE_EQ(a->timer.position.time, 0.5) << "frame 15 starts the target at 0.5 s";
  EXPECT_TRUE(a->timer.changed);

  log.clear();
  any = true;
  frame();
  EXPECT_EQ(log, (Log{"any:0"}))
      << "an empty from list applies in every animation, with its own state";
  // The any source sends the animator back to stand at index 0. Frame 3 gives 0.1 s, just as frame
  // 15 gave 0.5 s.
  EXPECT_EQ(a->timer.position.index, 0);
  EXPECT_DOUBLE_EQ(a->timer.position.time, 0.1);
}

TEST_F(AnimatorTest, EventsFireOncePerRunAtTheirFrames) {
  std::vector<double> fired;  // timer time when each spawn happened
  std::vector<Vector3> where;
  // spawnerAt is the SpawnerFactory for every event. Each spawn records the owner's timer time and
  // the starter's position.
  auto spawnerAt = [&](Animator* owner) -> Spawner {
    return [&, owner](Animator::Starter* s) -> Animator* {
      fired.push_back(owner->timer.position.time);
      where.push_back(s->position);
      return nullptr;
    };
  };
  // Fields, in order: animation, frame, offset, direction, spawner factory. The three frames split
  // the one-second stand animation.
  auto f = qel::events({
      qel::EventSource{"stand", 1.0, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, spawnerAt},
      qel::EventSource{"stand", 11.0, {0.0f, 2.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, spawnerAt},
      qel::EventSource{"stand", 21.0, {0.0f, 3.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, spawnerAt},
  });
  // A step of 0.125 s makes eight frames per loop of the 1 s animation.
  loop->step = 0.125;
  Animator* a = make(table({{"stand", 1.0}}), {f});
  // Offsets are added to this entry position. The first event therefore spawns at (5, 1, 0).
  a->enter(Vector3(5.0f, 0.0f, 0.0f));

  std::vector<int> perFrame;
  for (int i = 0; i < 18; ++i) {
    size_t before = fired.size();
    frame();
    // Counting spawns per frame shows both the frame each event fires in and that none fires twice
    // in one run.
    perFrame.push_back(int(fired.size() - before));
  }
  // The updater sees the timer of the previous frame: 0 at the start, then
  // 1/8, 2/8, ...; 1/3 s is passed at 3/8, 2/3 s at 6/8; the wrap at 8/8
  // re-arms all three.
  std::vector<int> expected = {1, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0};
  EXPECT_EQ(perFrame, expected);
  ASSERT_GE(where.size(), 3u);
  EXPECT_EQ(where[0], Vector3(5.0f, 1.0f, 0.0f));
  EXPECT_EQ(where[1], Vector3(5.0f, 2.0f, 0.0f));
  // These checks read the timer at the moment of the spawn: the second event fires at 3/8 and the
  // third at 6/8.
  EXPECT_EQ(fired[1], 0.375);
  EXPECT_EQ(fired[2], 0.75);
}

TEST_F(AnimatorTest, EventFactoryBoundTwiceKeepsOneTablePerAnimator) {
  std::vector<Animator*> owners;
  auto f = qel::events(
      {qel::EventSource{"stand", 1.0, {}, {0.0f, 1.0f, 0.0f}, [&](Animator* owner) -> Spawner {
                          return [&owners, owner](Animator::Starter*) -> Animator* {
                            owners.push_back(owner);
                            return nullptr;
                          };
                        }}});
  // Both animators are bound from the same factory, yet each keeps its own record of which events
  // already fired.
  Animator* a = make(standTable(), {f});
  Animator* b = make(standTable(), {f});
  a->enter(Vector3(0.0f, 0.0f, 0.0f));
  // Only a has entered, so only a's event fires.
  frame();
  EXPECT_EQ(owners, (std::vector<Animator*>{a}));
  b->enter(Vector3(0.0f, 0.0f, 0.0f));
  // b fires its own event even though a's already fired, and a does not fire again within its run.
  frame();
  EXPECT_EQ(owners, (std::vector<Animator*>{a, b}));
}

TEST_F(AnimatorTest, NamedTerminatorEndsInTheFrameTheAnimationReachesItsLength) {
  // A 0.25 s step reaches the ko length of 0.5 s on the second frame in ko.
  loop->step = 0.25;
  Animator* a = make(table({{"stand", 9.0}, {"ko", 0.5}}), {qel::terminator(std::string("ko"))});
  a->enter(Vector3(0.0f, 0.0f, 0.0f));
  // Three frames in stand cover 0.75 s of its 9 s, so only the named animation can end the
  // animator.
  frames(3);
  EXPECT_EQ(a->useCount, 1) << "only the named animation ends it";
  goTo(a, "ko");
  frame();
  EXPECT_EQ(a->useCount, 1);
  frame();
  EXPECT_EQ(a->useCount, 0) << "0.5 s reached, before the clock wraps";
}

TEST_F(AnimatorTest, TerminatorSpawnsTheFollowUpUnlessATransitionChangedTheAnimation) {
  std::vector<Animator::Starter> spawned;
  std::vector<Animator*> boundTo;
  // The factory records the animator it is bound to, which shows whether the terminator binds to
  // the parent or to the animator itself.
  auto follow = SpawnerFactory([&](Animator* owner) -> Spawner {
    boundTo.push_back(owner);
    return [&](Animator::Starter* s) -> Animator* {
      spawned.push_back(*s);
      return nullptr;
    };
  });
  bool jump = false;
  auto toOther = qel::transitions({qel::TransitionSource{
      {"stand"}, {0, "other"}, [&](int32_t*, Animator*, Context*) { return jump; }}});
  loop->step = 0.25;
  Animator* parent = make(standTable());
  // a carries both a transition and a terminator. Its 0.5 s stand ends on the second 0.25 s frame.
  Animator* a =
      make(table({{"stand", 0.5}, {"other", 9.0}}), {toOther, qel::terminator(follow)}, parent);
  // An empty SpawnerFactory is accepted. It is never bound, which is why boundTo holds only the
  // parent.
  Animator* orphan = make(standTable(), {qel::terminator(SpawnerFactory())});
  EXPECT_EQ(boundTo, (std::vector<Animator*>{parent})) << "bound to the parent when there is one";

  parent->enter(Vector3(0.0f, 0.0f, 0.0f));
  Animator::Starter s;
  s.position = Vector3(2.0f, 3.0f, 0.0f);
  s.orientation.lookat(Vector3(1.0f, 0.0f, 0.0f));
  s.group = qel::CollisionGroup::enemies;
  // The starter's position, orientation and group should reach the follow-up spawn unchanged.
  a->enter(&s);
  frame();
  jump = true;  // the frame that reaches 0.5 s also moves to "other"
  // This frame both reaches 0.5 s and moves to other, so the animator stays alive and nothing
  // spawns.
  frame();
  EXPECT_EQ(a->useCount, 1);
  EXPECT_TRUE(spawned.empty());

  // Terminating and running a frame lets a leave before it is entered again with the transition
  // switched off.
  a->terminate();
  frame();
  jump = false;
  a->enter(&s);
  // Two frames reach 0.5 s in stand, so a ends and spawns the follow-up once from its starter.
  frames(2);
  EXPECT_EQ(a->useCount, 0);
  ASSERT_EQ(spawned.size(), 1u);
  EXPECT_EQ(spawned[0].position, Vector3(2.0f, 3.0f, 0.0f));
  EXPECT_NEAR(spawned[0].orientation.front.x, 1.0f, 1e-6f);
  EXPECT_EQ(spawned[0].group, qel::CollisionGroup::enemies);

  orphan->enter(Vector3(0.0f, 0.0f, 0.0f));
  frames(4);
  EXPECT_EQ(orphan->useCount, 0) << "no spawner: it only ends";
}

TEST_F(AnimatorTest, ExecuteSpawnsAtLocalOffsetAndFacing) {
  // Offset and direction are local to the animator's facing. Position and front are the expected
  // world results.
  struct Case {
    Vector3 facing;
    Vector3 offset, direction;
    Vector3 position, front;
  } cases[] = {
      {{0, 1, 0}, {0, 1, 0}, {1, 0, 0}, {5, 6, 0}, {1, 0, 0}},
      {{1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {6, 5, 0}, {0, -1, 0}},
      {{0, 1, 0}, {1, 0, 2}, {0, 1, 0}, {6, 5, 2}, {0, 1, 0}},
  };
  for (const auto& c : cases) {
    Animator* a = make(standTable());
    a->position = Vector3(5.0f, 5.0f, 0.0f);
    a->orientation.lookat(c.facing);
    a->group = qel::CollisionGroup::items;
    Animator::Starter got;
    // The returned animator only has to be non-null; got keeps a copy of the starter.
    a->execute(c.offset, c.direction, [&](Animator::Starter* s) -> Animator* {
      got = *s;
      return a;
    });
    for (int i = 0; i < 3; ++i) {
      // Facing +x maps local +y to +x and local +x to −y. So (5, 5, 0) plus local (0, 1, 0) gives
      // (6, 5, 0), with front (0, −1, 0).
      EXPECT_NEAR(got.position[i], c.position[i], 1e-5f);
      EXPECT_NEAR(got.orientation.front[i], c.front[i], 1e-5f);
    }
    EXPECT_EQ(got.group, qel::CollisionGroup::items);
  }
}

TEST_F(AnimatorTest, ConsCallsBothHandlersAndPassIgnoresItsAnimator) {
  Log log;
  auto h = [&](const char* name) {
    // The handler logs its name followed by the damage, so "first7" proves that the same context
    // reached it.
    return Animator::CollisionHandler([&log, name](Animator*, Animator::CollisionContext c) {
      log.push_back(std::string(name) + std::to_string(c.damage));
    });
  };
  Animator::CollisionContext context;
  context.damage = 7;
  // cons calls both handlers in argument order with the same context.
  qel::cons(h("first"), h("second"))(nullptr, context);
  EXPECT_EQ(log, (Log{"first7", "second7"}));

  log.clear();
  Log binds;
  auto factory = [&](const char* name) {
    return Animator::HandlerFactory([&, name](Animator*) {
      binds.push_back(name);
      return h(name);
    });
  };
  // cons of two factories is itself a factory. Binding it calls x's factory and then y's, and the
  // bound handler runs both.
  Animator::CollisionHandler bound = qel::cons(factory("x"), factory("y"))(nullptr);
  bound(nullptr, context);
  EXPECT_EQ(binds, (Log{"x", "y"}));
  EXPECT_EQ(log, (Log{"x7", "y7"}));

  Updater u = counting(&log, "u");
  // pass turns an updater into a factory that returns that same updater whatever animator it is
  // given, even nullptr.
  auto passed = qel::pass(u);
  EXPECT_TRUE(passed(nullptr).sameBinding(u));
}

}  // namespace
