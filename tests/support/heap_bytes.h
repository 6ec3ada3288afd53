// The live heap of the test process, for the tests that check a scene
// leaves the heap as it found it: the AddressSanitizer runtime's count in
// the sanitizer build (its malloc replaces the C library's, whose
// statistics then say nothing), glibc's figure otherwise: the blocks in use
// in its arenas and those it mapped on their own. A large block (the GL
// driver's 1 MiB list storage) is mapped or taken from the arena as glibc's
// moving threshold stands when it is made, so either count alone jumps by
// the block when it moves. Defines QEL_TEST_ASAN in the sanitizer build for
// tests that differ by it.
#pragma once

#include <malloc.h>

#include <cstddef>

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
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

}  // namespace qeltest
