// wux.base.blockarray: a growable array kept in blocks of a fixed size,
// which keeps its storage when emptied, like BufferedArray. Growing adds
// blocks and never moves or copies the elements it holds, so room made for
// one more element costs at most one block however many the array holds
// (a contiguous array copies them all and touches twice the memory when it
// doubles). Elements stay where they are until the array goes. Random-access
// iterators that hold the array and an index, so that add, reserve and
// clear leave them valid (each stays at its index: one taken at end() is
// not the end after an add); moving the array itself leaves them with the
// emptied one. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace wux::base {

template <class T, uint32_t BLOCK = 64>
class BlockArray {
  static_assert(BLOCK > 0 && (BLOCK & (BLOCK - 1)) == 0, "BLOCK is a power of two");
  using Blocks = std::vector<std::unique_ptr<T[]>>;

 public:
  static constexpr uint32_t BLOCK_SIZE = BLOCK;

  template <class E>
  class Iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::remove_const_t<E>;
    using difference_type = std::ptrdiff_t;
    using pointer = E*;
    using reference = E&;

    Iterator() = default;
    Iterator(const Blocks* blocks, difference_type i) : blocks_(blocks), i_(i) {}

    reference operator*() const { return (*blocks_)[size_t(i_) / BLOCK][size_t(i_) % BLOCK]; }
    pointer operator->() const { return &**this; }
    reference operator[](difference_type n) const { return *(*this + n); }
    Iterator& operator++() { return ++i_, *this; }
    Iterator& operator--() { return --i_, *this; }
    Iterator operator++(int) { return Iterator(blocks_, i_++); }
    Iterator operator--(int) { return Iterator(blocks_, i_--); }
    Iterator& operator+=(difference_type n) { return i_ += n, *this; }
    Iterator& operator-=(difference_type n) { return i_ -= n, *this; }
    friend Iterator operator+(Iterator a, difference_type n) { return a += n; }
    friend Iterator operator+(difference_type n, Iterator a) { return a += n; }
    friend Iterator operator-(Iterator a, difference_type n) { return a -= n; }
    friend difference_type operator-(const Iterator& a, const Iterator& b) { return a.i_ - b.i_; }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.i_ == b.i_; }
    friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.i_ <=> b.i_; }

   private:
    // The array's list of blocks, not its storage: growth moves that.
    const Blocks* blocks_ = nullptr;
    difference_type i_ = 0;
  };
  using iterator = Iterator<T>;
  using const_iterator = Iterator<const T>;

  // Room for at least `capacity` elements (one block at least).
  explicit BlockArray(uint32_t capacity = 1) { reserve(capacity > 0 ? capacity : 1); }

  void add(const T& x) {
    reserve(size_ + 1);  // x stays where it is, even one of this array's own
    at(size_++) = x;
  }
  void add(T&& x) {
    reserve(size_ + 1);
    at(size_++) = std::move(x);
  }

  // Adds blocks until the array holds room for n elements, so that adding
  // up to n later allocates nothing.
  void reserve(uint32_t n) {
    if (n <= capacity()) return;
    const size_t blocks = (size_t(n) + BLOCK - 1) / BLOCK;
    if (blocks * BLOCK > UINT32_MAX) throw std::length_error("BlockArray: capacity overflow");
    blocks_.reserve(blocks);
    while (blocks_.size() < blocks) blocks_.push_back(std::make_unique<T[]>(BLOCK));
  }

  // Empties the array, dropping what the used slots hold; the storage stays.
  void clear() {
    if constexpr (!std::is_trivially_destructible_v<T>)
      for (uint32_t i = 0; i < size_; ++i) at(i) = T{};
    size_ = 0;
  }

  uint32_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  uint32_t capacity() const noexcept { return uint32_t(blocks_.size() * BLOCK); }

  T& operator[](uint32_t i) noexcept { return at(i); }
  const T& operator[](uint32_t i) const noexcept { return blocks_[i / BLOCK][i % BLOCK]; }
  iterator begin() noexcept { return iterator(&blocks_, 0); }
  iterator end() noexcept { return iterator(&blocks_, size_); }
  const_iterator begin() const noexcept { return const_iterator(&blocks_, 0); }
  const_iterator end() const noexcept { return const_iterator(&blocks_, size_); }

 private:
  T& at(uint32_t i) noexcept { return blocks_[i / BLOCK][i % BLOCK]; }

  Blocks blocks_;
  uint32_t size_ = 0;
};

}  // namespace wux::base
