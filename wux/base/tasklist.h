// wux.system.tasklist: the scheduler. A task is a Delegate int32_t(int32_t) called
// once per pass with the state it returned last (0 the first time); it leaves
// the list by returning a negative value. Tasks run in ascending priority; equal
// priorities keep their arrival order while the list holds at most 7 tasks.
// Tasks added during a pass first run in the next pass. The list owns copies of
// its delegates; a pass allocates nothing once both halves have grown. The
// halves grow a block at a time (BlockArray): room for one more task never
// copies the tasks held, however many the room is made for.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "wux/base/blockarray.h"
#include "wux/base/curry.h"

namespace wux::base {

using Task = Delegate<int32_t(int32_t)>;

// A task list's half: blocks of 256 tasks, so that most scenes' lists sort
// and run as one plain array, and room for more grows 6 KiB at a time.
template <class Item>
using TaskBlocks = BlockArray<Item, 256>;

// With endWhenEmpty, execute() returns -1 once a pass leaves no task.
template <bool endWhenEmpty>
class BasicTaskList {
 public:
  struct Item {
    Task task;
    int32_t priority = 0;
    int32_t state = 0;

    bool isBusy() const noexcept { return state >= 0; }
    bool isFree() const noexcept { return state < 0; }
    // Priorities compare directly; a difference would overflow for far-apart values.
    friend bool operator<(const Item& a, const Item& b) noexcept { return a.priority < b.priority; }
    friend void swap(Item& a, Item& b) noexcept {
      swap(a.task, b.task);
      std::swap(a.priority, b.priority);
      std::swap(a.state, b.state);
    }
  };

  BasicTaskList() = default;

  // Schedules the task for the next pass; it does not run it.
  void add(Task task, int32_t priority) {
    lists_[current_].add(Item{std::move(task), priority, 0});
  }

  // Makes room for n tasks in both halves, so that passes holding up to n
  // tasks allocate nothing. Growing moves no task, so it may happen during
  // a pass too.
  void reserve(uint32_t n) {
    lists_[0].reserve(n);
    lists_[1].reserve(n);
  }

  // One pass; the argument is ignored so the list itself fits a task's shape.
  int32_t execute(int32_t = 0);

  // Tasks that the next pass will run.
  uint32_t length() const noexcept { return lists_[current_].size(); }

 private:
  TaskBlocks<Item> lists_[2];
  uint32_t current_ = 0;
};

using TaskList = BasicTaskList<false>;

// Sorts by ascending priority in place with a fixed quicksort whose order of
// equal priorities callers may rely on for up to 7 items. Exposed for tests.
void sortTaskItems(std::span<TaskList::Item> items);
void sortTaskItems(std::span<BasicTaskList<true>::Item> items);

extern template class BasicTaskList<false>;
extern template class BasicTaskList<true>;

}  // namespace wux::base
