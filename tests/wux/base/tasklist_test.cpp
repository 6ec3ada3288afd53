/*
 * Tests TaskList, which runs Task delegates in ascending priority, one pass per execute, handing
 * each task its own stored state and keeping what it returns. A negative return ends the task and
 * removes it from the list. Tasks added during a pass wait for the next pass, then run among the
 * others by priority. Equal priorities keep arrival order in lists of up to seven, and
 * sortTaskItems is checked on longer lists for priority order alone. The later tests cover the
 * storage types: BufferedArray, BlockArray and the linked List.
 */
#include "wux/base/tasklist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "wux/base/blockarray.h"
#include "wux/base/bufferedarray.h"
#include "wux/base/list.h"

namespace wux::base {
namespace {

// Records the order in which named tasks run; each task returns what its
// script says for the pass, or 0 once the script runs out.
struct Trace {
  std::vector<std::string> calls;
  std::vector<int32_t> states;
};

// name is taken by value, so each bound Task's record holds its own copy.
int32_t logged(Trace* trace, std::string name, int32_t result, int32_t state) {
  trace->calls.push_back(name);
  trace->states.push_back(state);
  return result;
}

Task named(Trace& trace, const std::string& name, int32_t result = 0) {
  // Binds the trace, name and result. The list supplies the state on each pass.
  return curry(logged, &trace, name, result);
}

TEST(TaskList, EmptyPassesReturnZeroOrEndWhenAsked) {
  TaskList list;
  EXPECT_EQ(list.execute(0), 0);
  EXPECT_EQ(list.length(), 0u);

  BasicTaskList<true> ending;
  // An empty BasicTaskList<true> returns -1, where TaskList returns 0. With "stay" present the
  // pass returns 0, and "once" is dropped, leaving length 1.
  EXPECT_EQ(ending.execute(0), -1);
  Trace trace;
  ending.add(named(trace, "once", -1), 0);
  ending.add(named(trace, "stay", 0), 0);
  EXPECT_EQ(ending.execute(0), 0);
  EXPECT_EQ(ending.length(), 1u);
}

TEST(TaskList, TaskAddedDuringAPassRunsInTheNextBetweenItsNeighbours) {
  TaskList list;
  Trace trace;
  bool added = false;
  list.add(named(trace, "p9"), 9);
  list.add(Task([&](int32_t) {
             trace.calls.push_back("p1");
             // p5 is added only once. It is not run in the pass that adds it, but it is counted in
             // length right after.
             if (!added) list.add(named(trace, "p5"), 5), added = true;
             return 0;
           }),
           1);

  list.execute(0);
  EXPECT_EQ(trace.calls, (std::vector<std::string>{"p1", "p9"}));
  EXPECT_EQ(list.length(), 3u);  // two survivors and the new task
  trace.calls.clear();
  list.execute(0);
  // In the next pass p5 runs between p1 and p9, by its priority 5.
  EXPECT_EQ(trace.calls, (std::vector<std::string>{"p1", "p5", "p9"}));
}

TEST(TaskList, StateCarriesOverAndNegativeEndsTheTask) {
  TaskList list;
  Trace trace;
  list.add(named(trace, "seven", 7), 0);
  list.add(named(trace, "gone", -1), 1);
  list.execute(0);
  list.execute(0);
  list.execute(0);
  EXPECT_EQ(trace.calls, (std::vector<std::string>{"seven", "gone", "seven", "seven"}));
  // Both tasks get state 0 in the first pass. seven stores 7 and gets it back in later passes.
  // gone returned -1 and is removed after its one run.
  EXPECT_EQ(trace.states, (std::vector<int32_t>{0, 0, 7, 7}));
  EXPECT_EQ(list.length(), 1u);

  // Added again, the ended task starts afresh with state 0.
  list.add(named(trace, "gone", -1), 1);
  trace = {};
  list.execute(0);
  EXPECT_EQ(trace.calls, (std::vector<std::string>{"seven", "gone"}));
  // The re-added gone starts from 0, while seven keeps its stored 7.
  EXPECT_EQ(trace.states, (std::vector<int32_t>{7, 0}));
}

// A task that makes room during a pass (an animator made in a frame) must
// not move the storage the pass is running through.
int32_t reserving(TaskList* list, Trace* trace, int32_t state) {
  // Called first in every pass. Each trace then shows t1 to t5 still run in order after the
  // reserve.
  list->reserve(1000);
  trace->calls.push_back("reserving");
  return state;
}

TEST(TaskList, RoomMadeDuringAPassLeavesThePassRunning) {
  TaskList list;
  Trace trace;
  list.add(curry(&reserving, &list, &trace), 0);
  for (int i = 1; i <= 5; ++i) list.add(named(trace, "t" + std::to_string(i)), i);
  for (int pass = 0; pass < 3; ++pass) {
    trace.calls.clear();
    list.execute(0);
    EXPECT_EQ(trace.calls,
              (std::vector<std::string>{"reserving", "t1", "t2", "t3", "t4", "t5"}))
        << "pass " << pass;
  }
  EXPECT_EQ(list.length(), 6u);
}

TEST(TaskList, EndedTaskReleasesItsRecordAtOnce) {
  TaskList list;
  auto counter = std::make_shared<int>(0);
  // The first pass returns the state, because 1 is not above 1. The second pass returns -1 and
  // ends the task.
  list.add(curry([](int* n, int32_t s) { return ++*n > 1 ? -1 : s; }, counter), 0);
  // 2 counts the local plus the copy held in the task's record.
  EXPECT_EQ(counter.use_count(), 2);
  list.execute(0);
  list.execute(0);
  EXPECT_EQ(*counter, 2);
  // Back to 1 once the task ends, with no further pass needed.
  EXPECT_EQ(counter.use_count(), 1);
}

// Equal priorities keep their arrival order while the list holds 7 or fewer.
TEST(TaskList, EqualPrioritiesKeepArrivalOrderUpToSevenTasks) {
  const std::vector<std::vector<int32_t>> cases = {
      {0, 0, 0},
      {5, 5, 5, 5, 5, 5, 5},
      {2, 1, 2, 1, 2, 1, 2},
      {3, -1, 3, 0, -1, 3},
      {std::numeric_limits<int32_t>::max(), 0, std::numeric_limits<int32_t>::min(), 0,
       std::numeric_limits<int32_t>::max()},
  };
  for (const auto& priorities : cases) {
    TaskList list;
    Trace trace;
    for (size_t i = 0; i < priorities.size(); ++i)
      list.add(named(trace, std::to_string(i)), priorities[i]);

    // The expected order is the indices stable-sorted by priority. For {2, 1, 2, 1, 2, 1, 2} that
    // is 1, 3, 5, then 0, 2, 4, 6.
    std::vector<size_t> expected(priorities.size());
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = i;
    std::stable_sort(expected.begin(), expected.end(),
                     [&](size_t a, size_t b) { return priorities[a] < priorities[b]; });
    std::vector<std::string> want;
    for (size_t i : expected) want.push_back(std::to_string(i));

    // Three passes check that the order holds once survivors are entered again.
    for (int pass = 0; pass < 3; ++pass) {
      trace.calls.clear();
      list.execute(0);
      EXPECT_EQ(trace.calls, want) << "pass " << pass << ", " << priorities.size() << " tasks";
    }
  }
}

// The next pass sees survivors and new tasks in the order they arrived: a task
// added from inside task k's call comes before task k.
TEST(TaskList, SurvivorsAndNewTasksEnterInArrivalOrder) {
  TaskList list;
  Trace trace;
  list.add(named(trace, "a"), 0);
  list.add(Task([&](int32_t state) {
             trace.calls.push_back("b");
             // b adds "new" only in its first pass, while its state is 0, then returns 1 so it
             // never adds again.
             if (state == 0) list.add(named(trace, "new"), 0);
             return 1;
           }),
           0);
  list.add(named(trace, "c"), 0);
  list.execute(0);
  trace.calls.clear();
  list.execute(0);
  // new arrived during b's call, so it runs before b among the equal priorities.
  EXPECT_EQ(trace.calls, (std::vector<std::string>{"a", "new", "b", "c"}));
}

TEST(TaskList, LongListsSortByPriorityEvenAtTheInt32Extremes) {
  // Fixed seeds make each run draw the same priorities.
  std::mt19937 random(12);
  const int32_t lo = std::numeric_limits<int32_t>::min();
  const int32_t hi = std::numeric_limits<int32_t>::max();
  for (int size : {8, 9, 15, 64, 500}) {
    std::vector<int32_t> priorities(static_cast<size_t>(size));
    for (auto& p : priorities) {
      // Mixes INT32_MIN, INT32_MAX, small values 0 to 4 that tie, and arbitrary draws whose cast
      // to int32_t can be negative.
      switch (random() % 4) {
        case 0: p = lo; break;
        case 1: p = hi; break;
        case 2: p = static_cast<int32_t>(random() % 5); break;
        default: p = static_cast<int32_t>(random());
      }
    }
    std::vector<TaskList::Item> items;
    // The tasks are empty; only the priority field is compared.
    for (int32_t p : priorities) items.push_back({Task(), p, 0});
    sortTaskItems(items);
    std::vector<int32_t> got;
    for (const auto& item : items) got.push_back(item.priority);
    std::sort(priorities.begin(), priorities.end());
    // The result must match std::sort of the same priorities.
    EXPECT_EQ(got, priorities) << size << " items";
  }
}

TEST(TaskList, ManyTasksAllRunEachPassInPriorityOrder) {
  TaskList list;
  std::vector<int32_t> seen;
  std::mt19937 random(3);
  for (int i = 0; i < 300; ++i) {
    // 300 tasks with priorities -25 to 24, far more than seven, so many ties.
    int32_t priority = static_cast<int32_t>(random() % 50) - 25;
    list.add(
        curry([](std::vector<int32_t>* out, int32_t p, int32_t) { return out->push_back(p), 0; },
              &seen, priority),
        priority);
  }
  for (int pass = 0; pass < 2; ++pass) {
    seen.clear();
    list.execute(0);
    ASSERT_EQ(seen.size(), 300u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  }
}

TEST(BufferedArray, GrowsByDoublingAndKeepsStorageWhenCleared) {
  struct Case {
    uint32_t capacity;
    int adds;
    uint32_t expectedCapacity;
  };
  // Doubling from 4: 5 adds reach 8, and 17 adds go through 8 and 16 to 32. From 1, 3 adds reach
  // 4. From 0 the first add gives 1, then 2.
  for (const auto& tc : {Case{4, 4, 4}, Case{4, 5, 8}, Case{4, 17, 32}, Case{1, 3, 4},
                         Case{0, 1, 1}, Case{0, 2, 2}}) {
    BufferedArray<int> array(tc.capacity);
    for (int i = 0; i < tc.adds; ++i) array.add(i * 10);
    EXPECT_EQ(array.capacity(), tc.expectedCapacity) << tc.capacity << "+" << tc.adds;
    ASSERT_EQ(array.size(), static_cast<uint32_t>(tc.adds));
    for (int i = 0; i < tc.adds; ++i) EXPECT_EQ(array.array()[static_cast<size_t>(i)], i * 10);
    // clear empties the array but keeps the capacity.
    array.clear();
    EXPECT_TRUE(array.array().empty());
    EXPECT_EQ(array.capacity(), tc.expectedCapacity);
  }
}

TEST(BufferedArray, ReserveGrowsAsAddingWouldAndKeepsTheElements) {
  struct Case {
    uint32_t capacity;
    uint32_t reserved;
    uint32_t expectedCapacity;
  };
  // reserve picks the capacity repeated doubling would. For example, 3 reserving 13 goes through 6
  // and 12 to 24. Reserving 0 or 4 from capacity 4 keeps 4.
  for (const auto& tc : {Case{4, 0, 4}, Case{4, 4, 4}, Case{4, 5, 8}, Case{4, 17, 32},
                         Case{3, 13, 24}, Case{0, 2, 2}}) {
    BufferedArray<std::string> array(tc.capacity);
    array.add(std::string(40, 'a'));
    array.reserve(tc.reserved);
    EXPECT_EQ(array.capacity(), tc.expectedCapacity) << tc.capacity << " reserving " << tc.reserved;
    ASSERT_EQ(array.size(), 1u);
    EXPECT_EQ(array[0], std::string(40, 'a'));
    // Filling up to the reservation leaves the storage where it is.
    const std::string* storage = array.begin();
    while (array.size() < tc.reserved) array.add(std::string(40, 'b'));
    // Filling up to the reserved count moves no element.
    EXPECT_EQ(array.begin(), storage) << tc.capacity << " reserving " << tc.reserved;
  }
}

TEST(BufferedArray, ClearDropsReferencesHeldBySlots) {
  BufferedArray<std::shared_ptr<int>> array(2);
  auto value = std::make_shared<int>(1);
  array.add(value);
  array.add(value);
  // 3 counts the local plus two slots. clear destroys the slot values, bringing it back to 1, and
  // keeps capacity 2.
  EXPECT_EQ(value.use_count(), 3);
  array.clear();
  EXPECT_EQ(value.use_count(), 1);
  EXPECT_EQ(array.capacity(), 2u);
}

TEST(BufferedArray, AddingOneOfItsOwnElementsWhileFullCopiesItBeforeGrowing) {
  BufferedArray<std::string> array(2);
  array.add(std::string(40, 'a'));
  array.add(std::string(40, 'b'));
  array.add(array[0]);  // full: the storage moves while the copy is taken
  array.add(array[2]);
  ASSERT_EQ(array.capacity(), 4u);
  // After the add at 945 the array holds 4 of 4, so this add doubles to 8 while copying the 'b' in
  // array[1].
  array.add(array[1]);  // full again
  ASSERT_EQ(array.size(), 5u);
  EXPECT_EQ(array[2], std::string(40, 'a'));
  EXPECT_EQ(array[3], std::string(40, 'a'));
  EXPECT_EQ(array[4], std::string(40, 'b'));
}

// Room is made in whole blocks, and what the array holds stays where it
// is however far it grows: growing copies nothing.
TEST(BlockArray, GrowsInWholeBlocksAndNeverMovesItsElements) {
  struct Case {
    uint32_t capacity;
    uint32_t reserved;
    uint32_t expectedCapacity;
  };
  // Block size 4, so capacity rounds up to whole blocks. 0 gives one block of 4, 5 gives 8, and
  // 1001 gives 1004. 1000 is already a multiple of 4 and stays.
  for (const auto& tc : {Case{0, 0, 4}, Case{1, 4, 4}, Case{4, 5, 8}, Case{4, 9, 12},
                         Case{5, 5, 8}, Case{4, 1000, 1000}, Case{4, 1001, 1004}}) {
    BlockArray<std::string, 4> array(tc.capacity);
    array.add(std::string(40, 'a'));
    const std::string* first = &array[0];
    array.reserve(tc.reserved);
    EXPECT_EQ(array.capacity(), tc.expectedCapacity) << tc.capacity << " reserving " << tc.reserved;
    while (array.size() < tc.reserved + 9) array.add(std::string(40, 'b'));
    EXPECT_EQ(&array[0], first) << tc.capacity << " reserving " << tc.reserved;
    EXPECT_EQ(array[0], std::string(40, 'a'));
    EXPECT_EQ(array.end() - array.begin(), std::ptrdiff_t(array.size()));
  }
}

TEST(BlockArray, ClearDropsReferencesAndKeepsTheBlocks) {
  BlockArray<std::shared_ptr<int>, 2> array;
  auto value = std::make_shared<int>(1);
  for (int i = 0; i < 5; ++i) array.add(value);
  // 6 counts the local plus five slots. Five elements in blocks of 2 use three blocks, so capacity
  // 6 survives the clear.
  EXPECT_EQ(value.use_count(), 6);
  const std::shared_ptr<int>* slot = &array[4];
  array.clear();
  EXPECT_EQ(value.use_count(), 1);
  EXPECT_TRUE(array.empty());
  EXPECT_EQ(array.capacity(), 6u);
  for (int i = 0; i < 5; ++i) array.add(value);
  // Re-adding reuses the same slots, so element 4 is back at its old address.
  EXPECT_EQ(&array[4], slot);
}

TEST(BlockArray, AddingOneOfItsOwnElementsWhileFullKeepsIt) {
  BlockArray<std::string, 2> array;
  array.add(std::string(40, 'a'));
  array.add(std::string(40, 'b'));
  array.add(array[0]);  // full: a block is added, the element stays
  array.add(array[1]);
  // array[2] is a copy of 'a' moved into the new slot. array[3] copies 'b'.
  array.add(std::move(array[2]));  // full again
  ASSERT_EQ(array.size(), 5u);
  EXPECT_EQ(array[3], std::string(40, 'b'));
  EXPECT_EQ(array[4], std::string(40, 'a'));
}

// The block array's iterators serve the list's sort across blocks.
TEST(BlockArray, SortsAcrossBlocksThroughItsIterators) {
  BlockArray<int, 4> array;
  std::mt19937 random(5);
  for (int i = 0; i < 37; ++i) array.add(int(random() % 100));
  // 37 elements in blocks of 4 span 10 blocks; std::sort works across them through the iterators.
  std::sort(array.begin(), array.end());
  EXPECT_TRUE(std::is_sorted(array.begin(), array.end()));
  const BlockArray<int, 4>& constant = array;
  // The const end() minus 1 reaches the last element, which is the largest after sorting.
  EXPECT_EQ(*(constant.end() - 1), *std::max_element(array.begin(), array.end()));
}

// Iterators taken before the list of blocks grows (five blocks of room
// from one: the list's storage moves) still reach the elements after it.
TEST(BlockArray, IteratorsStayValidWhileTheArrayGrows) {
  BlockArray<int, 2> array;
  array.add(10);
  array.add(11);
  const BlockArray<int, 2>& constant = array;
  const auto first = array.begin();
  const auto constFirst = constant.begin();
  const auto oldEnd = array.end();
  for (int i = 2; i < 10; ++i) array.add(10 + i);
  // Ten elements in blocks of 2 fill 5 blocks.
  ASSERT_EQ(array.capacity(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(first[i], 10 + i) << i;
    EXPECT_EQ(constFirst[i], 10 + i) << i;
  }
  // oldEnd was taken at index 2 when the size was 2, so it now reads 12.
  EXPECT_EQ(*oldEnd, 12) << "an iterator stays at its index";
  EXPECT_EQ(array.end() - first, 10);
  *(first + 9) = 99;
  // A write through an iterator taken before the growth lands in the array.
  EXPECT_EQ(array[9], 99);
}

TEST(List, AddRemoveShiftAndVisit) {
  List<int> list;
  // shift on an empty list returns its argument and removes nothing.
  EXPECT_EQ(list.shift(-7), -7);
  EXPECT_EQ(list.count(), 0u);

  // add returns the list, so calls chain.
  list.add(1).add(2).add(3).add(2).add(4);
  list.remove(2);  // only the first 2
  EXPECT_EQ(std::vector<int>(list.begin(), list.end()), (std::vector<int>{1, 3, 2, 4}));
  list.remove(99);
  EXPECT_EQ(list.count(), 4u);

  list.remove([](int v) { return v % 2 == 0; });  // every match, the tail too
  EXPECT_EQ(std::vector<int>(list.begin(), list.end()), (std::vector<int>{1, 3}));
  EXPECT_EQ(list.count(), 2u);
  list.add(5);  // appends after the new last node
  EXPECT_EQ(std::vector<int>(list.begin(), list.end()), (std::vector<int>{1, 3, 5}));

  std::vector<int> visited;
  // visit stops at the first nonzero result and returns it, so 5 is never visited.
  EXPECT_EQ(list.visit([&](int& v) { return visited.push_back(v), v == 3 ? 42 : 0; }), 42);
  EXPECT_EQ(visited, (std::vector<int>{1, 3}));
  // The callback gets references, so the values become 10, 30 and 50. Every call returns 0, so
  // visit returns 0.
  EXPECT_EQ(list.visit([](int& v) { return v *= 10, 0; }), 0);

  // shift removes the head and returns its value, falling back to the argument once the list is
  // empty.
  EXPECT_EQ(list.shift(0), 10);
  EXPECT_EQ(list.shift(0), 30);
  EXPECT_EQ(list.shift(0), 50);
  EXPECT_EQ(list.shift(-1), -1);
  EXPECT_EQ(list.count(), 0u);
  list.add(8);  // the list is usable again after emptying
  EXPECT_EQ(list.count(), 1u);
  EXPECT_EQ(*list.begin(), 8);

  // A predicate that matches everything empties the list.
  list.remove([](int) { return true; });
  EXPECT_TRUE(list.empty());
  list.add(1).add(2);
  list.clear();
  EXPECT_EQ(list.begin(), list.end());
}

}  // namespace
}  // namespace wux::base
