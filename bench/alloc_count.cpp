/*
 * Replaces the global operator new and delete forms below with counting versions, all of which
 * route through one allocate/release pair over malloc, aligned_alloc and free. allocate adds one
 * to the call count, raises the largest-size record and adds the new block's usable size to the
 * byte total. release subtracts that same usable size before freeing, so the byte total goes back
 * to its earlier value once every counted block is freed. The bench:: accessors only read or reset
 * these relaxed atomics.
 */
#include "bench/alloc_count.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<size_t> allocations{0};
std::atomic<size_t> bytes{0};
std::atomic<size_t> largest{0};

void* allocate(size_t size, size_t alignment) {
  // Counted before the allocation, so a failed request still adds one.
  allocations.fetch_add(1, std::memory_order_relaxed);
  // A zero-byte request becomes one byte, so largest records 1 for it.
  if (size == 0) size = 1;
  size_t seen = largest.load(std::memory_order_relaxed);
  // On failure compare_exchange_weak reloads seen. The loop ends once the stored value is at least
  // size, or once the swap succeeds.
  while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
  }
  // aligned_alloc needs a size that is a multiple of the alignment. With size 40 and alignment 64,
  // (40+63)/64*64 = 64. Plain new passes alignment 0 and so always takes malloc.
  void* p = alignment > alignof(std::max_align_t)
                ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                : std::malloc(size);
  if (!p) throw std::bad_alloc();
  // Usable size can exceed the request. release subtracts the same figure, so the two stay
  // balanced.
  bytes.fetch_add(malloc_usable_size(p), std::memory_order_relaxed);
  return p;
}

void release(void* p) noexcept {
  if (p == nullptr) return;
  bytes.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
  std::free(p);
}
}  // namespace

size_t bench::allocationCount() noexcept { return allocations.load(std::memory_order_relaxed); }
size_t bench::bytesInUse() noexcept { return bytes.load(std::memory_order_relaxed); }
size_t bench::largestAllocation() noexcept { return largest.load(std::memory_order_relaxed); }
void bench::forgetLargestAllocation() noexcept { largest.store(0, std::memory_order_relaxed); }

void* operator new(size_t size) { return allocate(size, 0); }
void* operator new[](size_t size) { return allocate(size, 0); }
void* operator new(size_t size, std::align_val_t a) {
  return allocate(size, static_cast<size_t>(a));
}
void* operator new[](size_t size, std::align_val_t a) {
  return allocate(size, static_cast<size_t>(a));
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size, 0);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t& t) noexcept {
  return operator new(size, t);
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
// The sized and aligned forms ignore their extra arguments, because release measures the block
// itself.
void operator delete(void* p, size_t) noexcept { release(p); }
void operator delete[](void* p, size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { release(p); }
