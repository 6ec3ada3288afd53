// The live heap of the code under test, for the tests that check a scene
// leaves the heap as it found it: the AddressSanitizer runtime's count in
// the sanitizer build (its malloc replaces the C library's, whose
// statistics then say nothing), operator new's bytes not yet deleted
// otherwise (the benchmarks' counting operator new, bench/alloc_count.cpp,
// which a test program that includes this header links). glibc's own
// figures count the freed blocks its per-thread cache keeps for reuse as in
// use, and what that cache holds follows the last few frees, not what the
// scene keeps; operator new's count reads the same with the allocator the
// game ships with. Defines QEL_TEST_ASAN in the sanitizer build for tests
// that differ by it.
#pragma once

#include <cstddef>

#include "bench/alloc_count.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QEL_TEST_ASAN 1
#endif

#ifdef QEL_TEST_ASAN
// From the AddressSanitizer runtime (its header is not always installed).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace qeltest {

inline size_t heapBytesInUse() {
#ifdef QEL_TEST_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return bench::bytesInUse();
#endif
}

}  // namespace qeltest
