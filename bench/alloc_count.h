// Heap allocation counter for benchmarks: linking alloc_count.cpp into a
// benchmark program replaces the global operator new/delete with counting
// versions over malloc. Only for bench/ programs; never linked into the game.
#pragma once

#include <cstddef>

namespace bench {

// Number of operator new calls since the program started.
size_t allocationCount() noexcept;

}  // namespace bench
