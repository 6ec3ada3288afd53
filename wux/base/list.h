// wux.system.list: a singly linked list with a count, one heap node per value.
// The GUI listener keeps its animators in one. The list owns its nodes (not
// what the values point to); it is movable, not copyable. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>

namespace wux::base {

template <class T>
class List {
  struct Node {
    Node* next;
    T value;
  };

 public:
  List() = default;
  List(const List&) = delete;
  List& operator=(const List&) = delete;
  List(List&& o) noexcept
      : head_(std::exchange(o.head_, nullptr)),
        tail_(std::exchange(o.tail_, nullptr)),
        count_(std::exchange(o.count_, 0)) {}
  List& operator=(List&& o) noexcept {
    if (this != &o) {
      clear();
      head_ = std::exchange(o.head_, nullptr);
      tail_ = std::exchange(o.tail_, nullptr);
      count_ = std::exchange(o.count_, 0);
    }
    return *this;
  }
  ~List() { clear(); }

  List& add(T x) {
    Node* n = new Node{nullptr, std::move(x)};
    (tail_ ? tail_->next : head_) = n;
    tail_ = n;
    ++count_;
    return *this;
  }

  // Unlinks the first node holding x; nothing when absent.
  List& remove(const T& x) {
    auto same = [&](const T& v) { return v == x; };
    unlinkWhere(same, true);
    return *this;
  }

  // Unlinks every node whose value satisfies the predicate.
  template <class P>
  requires(std::is_invocable_r_v<bool, P&, const T&> &&
           !std::is_convertible_v<P, const T&>) List& remove(P&& predicate) {
    unlinkWhere(predicate, false);
    return *this;
  }

  // The first value, unlinked; the fallback (and no change) when empty.
  T shift(T fallback) {
    if (!head_) return fallback;
    Node* n = head_;
    head_ = n->next;
    if (!head_) tail_ = nullptr;
    --count_;
    T value = std::move(n->value);
    delete n;
    return value;
  }

  void clear() noexcept {
    for (Node* n = head_; n;) {
      Node* next = n->next;
      delete n;
      n = next;
    }
    head_ = tail_ = nullptr;
    count_ = 0;
  }

  // Visits the values from the head; stops at the first non-zero result and returns it.
  template <class V>
  int visit(V&& visitor) {
    for (Node* n = head_; n; n = n->next)
      if (int r = visitor(n->value)) return r;
    return 0;
  }

  uint32_t count() const noexcept { return count_; }
  bool empty() const noexcept { return count_ == 0; }

  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = T*;
    using reference = T&;

    Iterator() = default;
    explicit Iterator(Node* n) : n_(n) {}
    T& operator*() const { return n_->value; }
    Iterator& operator++() {
      n_ = n_->next;
      return *this;
    }
    Iterator operator++(int) {
      Iterator old = *this;
      n_ = n_->next;
      return old;
    }
    bool operator==(const Iterator&) const = default;

   private:
    Node* n_ = nullptr;
  };
  Iterator begin() const { return Iterator(head_); }
  Iterator end() const { return Iterator(nullptr); }

 private:
  template <class P>
  void unlinkWhere(P& match, bool firstOnly) {
    Node* prev = nullptr;
    for (Node* n = head_; n;) {
      Node* next = n->next;
      if (match(static_cast<const T&>(n->value))) {
        (prev ? prev->next : head_) = next;
        if (tail_ == n) tail_ = prev;
        delete n;
        --count_;
        if (firstOnly) return;
      } else {
        prev = n;
      }
      n = next;
    }
  }

  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  uint32_t count_ = 0;
};

}  // namespace wux::base
