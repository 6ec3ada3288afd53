/*
 * Builds range's index list, reserving n slots first so filling it never reallocates.
 */
#include "wux/base/curry.h"

namespace wux::base {

std::vector<int32_t> range(int32_t n) {
  std::vector<int32_t> out;
  if (n <= 0) return out;
  out.reserve(static_cast<std::size_t>(n));
  for (int32_t i = 0; i < n; ++i) out.push_back(i);
  return out;
}

}  // namespace wux::base
