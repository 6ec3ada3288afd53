/*
 * Tests curry, which binds leading arguments of a function, member function, lambda or Delegate
 * and returns a Delegate over the remaining parameters. Bound values live in one shared record.
 * Copies of a Delegate share that record, and it keeps structs from createStruct, bound shared_ptr
 * objects and bound delegates alive until the last copy goes. Updater, Predicate and Event bind
 * per-component data ahead of the state, animator and context the caller passes. Further tests
 * cover conversion at binding, owned text, empty delegates, and the helpers filter, remove, range,
 * map, case3, has and swap.
 */
#include "wux/base/curry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace wux::base {
namespace {

// Stand-ins for the game's component shapes.
struct Animator {
  int32_t hits = 0;
};
struct Context {
  double dt = 0;
};
using Updater = Delegate<int32_t(int32_t, Animator*, Context*)>;
using Predicate = Delegate<bool(int32_t*, Animator*, Context*)>;
using Event = Delegate<void(Animator*)>;

struct Walk {
  float speed = 1.5f;
  int32_t steps = 0;
};

int32_t walkStep(Walk* walk, int32_t bonus, int32_t state, Animator* a, Context* c) {
  walk->steps += 1;
  a->hits += bonus;
  // speed 1.5 times 2 adds 3; speed 2.0 adds 4; speed 2.5 adds 5.
  return state + static_cast<int32_t>(walk->speed * 2);
}
bool afterSteps(Walk* walk, int32_t limit, int32_t* state, Animator*, Context*) {
  *state += 1;
  return walk->steps >= limit;
}
void setHits(int32_t n, Animator* a) { a->hits = n; }
Updater makeWalk(float speed, Animator*) {
  // Each call makes a new Walk, so every Updater returned has a record of its own.
  auto walk = createStruct<Walk>([&](Walk* w) { w->speed = speed; });
  return curry(walkStep, walk, 0);
}

float takeFloat(float v) { return v; }
uint32_t takeUint(uint32_t v) { return v; }
int16_t takeShort(int16_t v) { return v; }
double takeDouble(double v) { return v; }

TEST(Curry, NothingBoundPassesTheCallersArguments) {
  auto f = curry(walkStep);
  Walk walk;
  Animator a;
  Context c;
  // With nothing bound, speed 1.5 adds 3 to state 10, giving 13, and bonus 3 goes to hits.
  EXPECT_EQ(f(&walk, 3, 10, &a, &c), 10 + 3);
  EXPECT_EQ(walk.steps, 1);
  EXPECT_EQ(a.hits, 3);
  static_assert(
      std::is_same_v<decltype(f), Delegate<int32_t(Walk*, int32_t, int32_t, Animator*, Context*)>>);
}

TEST(Curry, BoundValuesAreConvertedToTheParameterTypeAtBinding) {
  EXPECT_EQ(curry(takeFloat, 2.5)(), 2.5f);
  // -1 becomes 4294967295 when converted to uint32_t at binding, and 70000 is narrowed to int16_t
  // there as well.
  EXPECT_EQ(curry(takeUint, -1)(), 4294967295u);
  EXPECT_EQ(curry(takeShort, 70000)(), static_cast<int16_t>(70000));
  EXPECT_EQ(curry(takeDouble, 0.1f)(), static_cast<double>(0.1f));
  // 0.1 is not a float: the record holds the float, not the double.
  EXPECT_EQ(curry(takeFloat, 0.1)(), 0.1f);
  // INT32_MIN converted to uint32_t is 2^31, that is 2147483648.
  EXPECT_EQ(curry(takeUint, std::numeric_limits<int32_t>::min())(), 2147483648u);
}

TEST(Curry, ComponentShapesBindAndCall) {
  Animator a;
  Context c;
  auto walk = createStruct<Walk>([](Walk* w) { w->speed = 2.0f; });
  Updater update = curry(walkStep, walk, 5);
  Predicate done = curry(afterSteps, walk, 2);
  Event reset = curry(setHits, 0);

  int32_t transitionState = 0;
  // Speed 2 adds 4 per update: 0 to 4, then 4 to 8. Bonus 5 twice gives hits 10. done bumps the
  // state on each call and turns true once steps reaches 2.
  EXPECT_EQ(update(0, &a, &c), 4);
  EXPECT_FALSE(done(&transitionState, &a, &c));
  EXPECT_EQ(update(4, &a, &c), 8);
  EXPECT_TRUE(done(&transitionState, &a, &c));
  EXPECT_EQ(transitionState, 2);
  EXPECT_EQ(a.hits, 10);
  reset(&a);
  EXPECT_EQ(a.hits, 0);
}

TEST(Curry, CopiesShareOneRecordAndItsBoundTarget) {
  Animator a;
  Context c;
  Walk walk;
  Updater first = curry(walkStep, &walk, 1);
  // Copy construction and copy assignment both share the one record, so useCount is 3.
  Updater second = first;
  Updater third;
  third = second;
  EXPECT_TRUE(first.sameBinding(third));
  EXPECT_EQ(first.useCount(), 3u);

  first(0, &a, &c);
  walk.speed = 10.0f;
  // The record holds a pointer to walk, so speed 10 gives 0 + 20. steps counts one call through
  // first and one through third.
  EXPECT_EQ(third(0, &a, &c), 20);
  EXPECT_EQ(walk.steps, 2);

  Updater moved = std::move(second);
  // The moved-from delegate is empty. moved takes over its share, so the count stays 3.
  EXPECT_FALSE(second);
  EXPECT_EQ(moved.useCount(), 3u);
  // A new curry with equal arguments still makes a new record.
  EXPECT_FALSE(curry(walkStep, &walk, 1).sameBinding(first));
}

struct Tracked {
  int* destroyed = nullptr;
  ~Tracked() {
    if (destroyed) ++*destroyed;
  }
};
int readTracked(Tracked* t) { return t->destroyed ? 1 : 0; }

TEST(Curry, RecordAndSharedStructLiveAsLongAsTheLastCopy) {
  int destroyed = 0;
  Delegate<int()> kept;
  {
    auto t = createStruct<Tracked>([&](Tracked* x) { x->destroyed = &destroyed; });
    Delegate<int()> a = curry(readTracked, t);
    kept = a;
  }
  // t has left scope, but kept's record still holds the struct, so it is not yet destroyed.
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(kept(), 1);
  kept.reset();
  // Resetting the last copy frees the record and the struct, so ~Tracked runs once.
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(kept);
}

size_t viewLength(std::string_view s) { return s.size(); }
size_t cLength(const char* s) { return std::string_view(s).size(); }

TEST(Curry, BoundTextOutlivesTheCallersString) {
  Delegate<size_t()> view, c;
  {
    std::string temp(100, 'x');
    // The record keeps its own copy of the text. Reassigning temp and leaving the scope still
    // leaves view at 100, and the temporary bound for const char* at 40.
    view = curry(viewLength, temp);
    c = curry(cLength, std::string(40, 'y'));
    temp.assign(3, 'z');
  }
  EXPECT_EQ(view(), 100u);
  EXPECT_EQ(c(), 40u);
}

TEST(Curry, NestedBindingsAndCurriedDelegates) {
  Animator a;
  Context c;
  // factory binds speed 2.5 to makeWalk. Each Updater adds 5, so state 1 gives 6.
  Delegate<Updater(Animator*)> factory = curry(makeWalk, 2.5);
  Updater one = factory(&a);
  Updater two = factory(&a);
  EXPECT_FALSE(one.sameBinding(two));  // a new record per animator
  EXPECT_EQ(one(1, &a, &c), 6);

  // Currying a delegate with nothing bound yields a delegate of the same signature.
  auto rebound = curry(factory);
  EXPECT_EQ(rebound(&a)(0, &a, &c), 5);

  Updater partial = curry(walkStep, createStruct<Walk>(), 7);
  // Binds state 100 after the Walk and bonus 7. Default speed 1.5 adds 3 for 103, and hits gains
  // 7.
  auto withState = curry(partial, 100);
  static_assert(std::is_same_v<decltype(withState), Delegate<int32_t(Animator*, Context*)>>);
  EXPECT_EQ(withState(&a, &c), 103);
  EXPECT_EQ(a.hits, 7);

  // A delegate bound as an argument keeps its own record alive.
  auto callTwice = [](Event e, Animator* x) { e(x), e(x); };
  // Unary + turns the captureless lambda into a function pointer. The inner delegate lives in the
  // outer record, so both calls set hits to 42.
  Delegate<void(Animator*)> twice = curry(+callTwice, curry(setHits, 42));
  a.hits = 0;
  twice(&a);
  EXPECT_EQ(a.hits, 42);
}

struct Stage {
  virtual ~Stage() = default;
  virtual int32_t execute(int32_t state) { return state + 1; }
  int32_t frames(int32_t extra) const { return count + extra; }
  int32_t count = 10;
};
struct FadingStage : Stage {
  int32_t execute(int32_t state) override { return state < 2 ? state + 1 : -1; }
};

TEST(Curry, MemberFunctionsTakeTheirObjectFirst) {
  FadingStage fading;
  // The object pointer is bound first. The call dispatches virtually, so FadingStage::execute
  // turns 2 into -1.
  Delegate<int32_t(int32_t)> frame = curry(&Stage::execute, static_cast<Stage*>(&fading));
  EXPECT_EQ(frame(0), 1);
  EXPECT_EQ(frame(2), -1);  // the override runs

  auto owned = std::make_shared<Stage>();
  // The bound shared_ptr keeps the Stage alive after owned resets. count was set to 20, so
  // frames(1) is 21.
  Delegate<int32_t(int32_t)> kept = curry(&Stage::frames, owned);
  owned->count = 20;
  std::weak_ptr<Stage> watch = owned;
  owned.reset();
  EXPECT_EQ(kept(1), 21);  // the record keeps the object alive
  kept.reset();
  EXPECT_TRUE(watch.expired());

  // With nothing bound, the object pointer becomes the first parameter.
  auto unbound = curry(&Stage::execute);
  static_assert(std::is_same_v<decltype(unbound), Delegate<int32_t(Stage*, int32_t)>>);
  Stage plain;
  EXPECT_EQ(unbound(&plain, 4), 5);
}

TEST(Delegate, WrapsLambdasAndRejectsEmptyCalls) {
  int calls = 0;
  // A void delegate accepts a lambda that returns int and discards the result.
  Delegate<void(int)> ignoresResult = [&](int x) { return ++calls + x; };
  ignoresResult(1);
  EXPECT_EQ(calls, 1);

  int base = 3;
  Delegate<int32_t(int32_t)> task = [&base](int32_t s) { return s + base; };
  EXPECT_EQ(task(4), 7);
  auto lambda = curry([](int a, int b) { return a * b; }, 6);
  EXPECT_EQ(lambda(7), 42);

  Delegate<int32_t(int32_t)> empty;
  EXPECT_FALSE(empty);
  EXPECT_EQ(empty.useCount(), 0u);
  // Calling an empty delegate throws std::bad_function_call. nullptr and a null function pointer
  // both make an empty delegate.
  EXPECT_THROW(empty(1), std::bad_function_call);
  Delegate<int32_t(int32_t)> null = nullptr;
  EXPECT_THROW(null(1), std::bad_function_call);
  int32_t (*noFunction)(int32_t) = nullptr;
  Delegate<int32_t(int32_t)> fromNullPointer = noFunction;
  EXPECT_FALSE(fromNullPointer);
  EXPECT_THROW(fromNullPointer(1), std::bad_function_call);
}

TEST(CurryHelpers, FilterMovesMatchesToTheFrontOfTheSameStorage) {
  struct Case {
    std::vector<int> in;
    std::vector<int> prefix;
    std::vector<int> after;
  };
  const Case cases[] = {
      {{1, 2, 3, 4}, {2, 4}, {2, 4, 3, 4}},
      {{}, {}, {}},
      {{1, 3}, {}, {1, 3}},
      {{2, 4, 6}, {2, 4, 6}, {2, 4, 6}},
      {{5, 8, 7, 6, 2}, {8, 6, 2}, {8, 6, 2, 6, 2}},
  };
  for (const auto& tc : cases) {
    std::vector<int> xs = tc.in;
    // Matches are written to the front in order, and the view spans that prefix of xs's own
    // storage. Slots past it keep their old values. For example, {1, 2, 3, 4} becomes {2, 4, 3,
    // 4}, with prefix {2, 4}.
    auto prefix = filter([](int x) { return x % 2 == 0; }, xs);
    EXPECT_EQ(std::vector<int>(prefix.begin(), prefix.end()), tc.prefix);
    EXPECT_EQ(xs, tc.after);
    if (!xs.empty()) {
      EXPECT_EQ(prefix.data(), xs.data());
    }
  }
}

TEST(CurryHelpers, RemoveRangeMapCase3AndHas) {
  const std::vector<std::string> abc{"a", "b", "c"};
  struct RemoveCase {
    size_t index;
    std::vector<std::string> expected;
  };
  // remove returns a copy without the element at index. An index past the end, 3 or 99, gives an
  // empty vector, not the input.
  for (const auto& tc : {RemoveCase{0, {"b", "c"}}, RemoveCase{1, {"a", "c"}},
                         RemoveCase{2, {"a", "b"}}, RemoveCase{3, {}}, RemoveCase{99, {}}}) {
    EXPECT_EQ(remove(abc, tc.index), tc.expected) << tc.index;
  }

  EXPECT_EQ(range(3), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_TRUE(range(0).empty());
  // A negative count gives an empty range, as zero does.
  EXPECT_TRUE(range(-4).empty());

  int calls = 0;
  EXPECT_TRUE(map([&](int x) { return ++calls, x; }, std::vector<int>{}).empty());
  EXPECT_EQ(calls, 0);
  std::vector<int> order;
  // map takes the container first or the function first, and calls the function in index order.
  // i*i*0.5 gives 0, 0.5, 2 and 4.5.
  auto squares = map(range(4), [&](int32_t i) { return order.push_back(i), i * i * 0.5; });
  EXPECT_EQ(squares, (std::vector<double>{0, 0.5, 2, 4.5}));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));

  EXPECT_STREQ(case3(-5, "n", "z", "p"), "n");
  EXPECT_STREQ(case3(0, "n", "z", "p"), "z");
  EXPECT_STREQ(case3(7, "n", "z", "p"), "p");
  // case3 picks by sign: negative, zero or positive. INT64_MIN still selects the first value.
  EXPECT_EQ(case3(std::numeric_limits<int64_t>::min(), -1, 0, 1), -1);

  // Texts compare by content, not by address.
  std::string owned = "sword";
  const std::vector<const char*> names{"axe", "sword"};
  // owned.c_str() is a different address from the literal "sword", so has compares the contents.
  EXPECT_TRUE(has(names, owned.c_str()));
  EXPECT_TRUE(has(abc, "b"));
  EXPECT_FALSE(has(abc, "d"));
  EXPECT_TRUE(has(std::vector<int>{1, 2}, 2));

  int x = 1, y = 2;
  swap(x, y);
  // x and y were swapped, so x is 2 and y is 1, giving 21.
  EXPECT_EQ(x * 10 + y, 21);
}

}  // namespace
}  // namespace wux::base
