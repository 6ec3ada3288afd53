/*
 * Keeps posted notices in one function-local static vector; takeNotices swaps in an empty one and
 * returns the old contents.
 */
#include "qel/core/notices.h"

#include <utility>

namespace qel {

namespace {

std::vector<std::string>& pending() {
  static std::vector<std::string> notices;
  return notices;
}

}  // namespace

void postNotice(std::string text) { pending().push_back(std::move(text)); }

std::vector<std::string> takeNotices() { return std::exchange(pending(), {}); }

}  // namespace qel
