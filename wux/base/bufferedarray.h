// wux.system.bufferedarray: a growable array that keeps its storage when emptied.
// The task lists and render queues fill and empty one every frame, so after
// warm-up they allocate only when they outgrow their largest size so far.
// The array owns its elements; clear() resets the used slots (dropping any
// references they hold) but never frees storage. Not thread-safe.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace wux::base {

template <class T>
class BufferedArray {
 public:
  // Capacity 0 is taken as 1: storage grows by doubling.
  explicit BufferedArray(uint32_t capacity = 4) : buffer_(std::max<uint32_t>(capacity, 1)) {}

  // x may be one of this array's own elements: it is taken before the
  // storage grows, as growing frees the old storage.
  void add(const T& x) {
    if (size_ == buffer_.size()) return add(T(x));
    buffer_[size_++] = x;
  }
  void add(T&& x) {
    if (size_ == buffer_.size()) {
      T kept(std::move(x));
      reserveOne();
      buffer_[size_++] = std::move(kept);
      return;
    }
    buffer_[size_++] = std::move(x);
  }

  // Grows the storage (doubling, as add does) until it holds n elements, so
  // that adding up to n later allocates nothing.
  void reserve(uint32_t n) {
    size_t capacity = buffer_.size();
    if (capacity >= n) return;
    while (capacity < n) capacity *= 2;
    if (capacity > UINT32_MAX) throw std::length_error("BufferedArray: capacity overflow");
    buffer_.resize(capacity);
  }

  // Empties the array; the storage stays.
  void clear() { truncate(0); }
  // Keeps the first n elements (all when there are fewer); the storage stays.
  void truncate(uint32_t n) {
    if (n >= size_) return;
    if constexpr (!std::is_trivially_destructible_v<T>) {
      for (uint32_t i = n; i < size_; ++i) buffer_[i] = T{};
    }
    size_ = n;
  }

  // The elements in use, in insertion order; valid until the next add.
  std::span<T> array() noexcept { return {buffer_.data(), size_}; }
  std::span<const T> array() const noexcept { return {buffer_.data(), size_}; }

  uint32_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  uint32_t capacity() const noexcept { return static_cast<uint32_t>(buffer_.size()); }

  T& operator[](uint32_t i) noexcept { return buffer_[i]; }
  const T& operator[](uint32_t i) const noexcept { return buffer_[i]; }
  T* begin() noexcept { return buffer_.data(); }
  T* end() noexcept { return buffer_.data() + size_; }
  const T* begin() const noexcept { return buffer_.data(); }
  const T* end() const noexcept { return buffer_.data() + size_; }

 private:
  void reserveOne() {
    if (size_ < buffer_.size()) return;
    if (buffer_.size() > UINT32_MAX / 2)
      throw std::length_error("BufferedArray: capacity overflow");
    buffer_.resize(buffer_.size() * 2);
  }

  std::vector<T> buffer_;  // its length is the capacity
  uint32_t size_ = 0;
};

}  // namespace wux::base
