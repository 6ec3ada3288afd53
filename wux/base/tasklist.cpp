#include "wux/base/tasklist.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace wux::base {

namespace {

constexpr std::ptrdiff_t INSERTION_LIMIT = 7;

using std::swap;

template <class It>
void insertionSort(It lo, It hi) {
  for (It i = lo + 1; i < hi; ++i)
    for (It j = i; j > lo && *j < *(j - 1); --j) swap(*(j - 1), *j);
}

// Median-of-three quicksort on [first, last); the larger part is deferred on a
// small stack and the smaller one continued, so the stack stays logarithmic.
template <class It>
void quicksort(It first, It last) {
  struct Range {
    It lo;
    It hi;
  };
  Range stack[64];
  int top = 0;
  It lo = first;
  It hi = last;
  for (;;) {
    while (hi - lo > INSERTION_LIMIT) {
      swap(lo[(hi - lo) / 2], *lo);
      It i = lo + 1;
      It j = hi - 1;
      if (*j < *i) swap(*i, *j);
      if (*j < *lo) swap(*lo, *j);
      if (*lo < *i) swap(*i, *lo);
      // *lo is the pivot now, with *i <= pivot <= *j as sentinels; it stays
      // where it is until the partition ends.
      const auto& pivot = *lo;
      for (;;) {
        do ++i;
        while (*i < pivot);
        do --j;
        while (pivot < *j);
        if (i > j) break;
        swap(*i, *j);
      }
      swap(*lo, *j);
      if (j - lo > hi - i) {
        stack[top++] = {lo, j};
        lo = i;
      } else {
        stack[top++] = {i, hi};
        hi = j;
      }
    }
    insertionSort(lo, hi);
    if (top == 0) return;
    --top;
    lo = stack[top].lo;
    hi = stack[top].hi;
  }
}

}  // namespace

void sortTaskItems(std::span<TaskList::Item> items) {
  quicksort(items.data(), items.data() + items.size());
}
void sortTaskItems(std::span<BasicTaskList<true>::Item> items) {
  quicksort(items.data(), items.data() + items.size());
}

template <bool endWhenEmpty>
int32_t BasicTaskList<endWhenEmpty>::execute(int32_t) {
  current_ ^= 1;
  TaskBlocks<Item>& fresh = lists_[current_];
  TaskBlocks<Item>& old = lists_[current_ ^ 1];
  fresh.clear();
  // A list within one block sorts in place as a plain array.
  if (old.size() <= TaskBlocks<Item>::BLOCK_SIZE)
    quicksort(&old[0], &old[0] + old.size());
  else
    quicksort(old.begin(), old.end());
  // Tasks may add tasks: those go to the fresh half, so the old one stays put.
  for (uint32_t i = 0; i < old.size(); ++i) {
    Item& item = old[i];
    item.state = item.task(item.state);
    if (item.state >= 0) {
      fresh.add(std::move(item));
    } else {
      item.task.reset();
    }
  }
  if constexpr (endWhenEmpty) return fresh.empty() ? -1 : 0;
  return 0;
}

template class BasicTaskList<false>;
template class BasicTaskList<true>;

}  // namespace wux::base
