// Heap allocation counter for benchmarks: linking alloc_count.cpp into a
// benchmark program replaces the global operator new/delete with counting
// versions over malloc. Only for bench/ programs; never linked into the game.
#pragma once

#include <cstddef>

namespace bench {

// Number of operator new calls since the program started.
size_t allocationCount() noexcept;
// The bytes operator new handed out that operator delete has not taken
// back, as malloc_usable_size counts them: exact whatever the C library's
// own statistics say of the blocks it keeps for reuse.
size_t bytesInUse() noexcept;
// The largest block operator new handed out since the last call of
// forgetLargestAllocation (or since the program started).
size_t largestAllocation() noexcept;
void forgetLargestAllocation() noexcept;

}  // namespace bench
