/*
 * Keeps Flags::list sorted by sub and free of duplicates so that indexOf can bisect it. add and
 * set restore the order with sortUnique, and remove erases in place, which keeps it.
 */
#include "qel/core/flags.h"

#include <algorithm>

namespace qel {

namespace {

bool before(const std::string& a, const std::string& b) { return Flags::sub(a, b) < 0; }

void sortUnique(std::vector<std::string>& list) {
  std::sort(list.begin(), list.end(), before);
  // std::unique drops only adjacent equal words, which the sort has brought together.
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

}  // namespace

int32_t Flags::sub(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int32_t d =
        int32_t(static_cast<unsigned char>(a[i])) - int32_t(static_cast<unsigned char>(b[i]));
    if (d != 0) return d;
  }
  // Words are far shorter than 2^31 bytes; clamp all the same.
  int64_t d = int64_t(a.size()) - int64_t(b.size());
  // Example: sub("ab", "abc") finds no byte difference and returns 2 - 3 = -1, so the prefix sorts
  // first.
  return d < INT32_MIN ? INT32_MIN : d > INT32_MAX ? INT32_MAX : int32_t(d);
}

int32_t Flags::indexOf(std::string_view flag) const {
  size_t lo = 0, hi = list.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    // When c < 0, list[mid] sorts before flag, so a match can only lie above mid.
    int32_t c = sub(list[mid], flag);
    if (c == 0) return int32_t(mid);
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return -1;
}

Flags* Flags::add(std::string_view flag) {
  if (!contains(flag)) {
    list.emplace_back(flag);
    // The new word is appended, and the whole list is then re-sorted to move it into place.
    sortUnique(list);
  }
  return this;
}

Flags* Flags::remove(std::string_view flag) {
  int32_t i = indexOf(flag);
  if (i >= 0) list.erase(list.begin() + i);
  return this;
}

Flags* Flags::set(std::span<const std::string> words) {
  list.assign(words.begin(), words.end());
  sortUnique(list);
  return this;
}

}  // namespace qel
