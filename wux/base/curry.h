// wux.system.curry: bound callables and the helpers that build them.
// A Delegate<R(Args...)> is {shared record, code pointer}. curry() allocates one
// record holding the function and the bound leading arguments; every copy of the
// delegate shares that record (reference counted) and the last copy frees it.
// Calling a delegate never allocates; copying one only bumps a counter.
// Counting does not break cycles: a struct that holds a delegate bound to its
// own shared_ptr never dies, so bind a raw pointer for such back references.
// Also here: createStruct (shared, initialised heap records) and small array
// helpers (map, filter, range, has, remove, swap, case3).

// Usage:
//   int32_t step(Walk* walk, int32_t state, Animator* a, Animator::Context* c);
//   auto walk = createStruct<Walk>([&](Walk* w) { w->speed = speed; });
//   Delegate<int32_t(int32_t, Animator*, Animator::Context*)> updater = curry(step, walk);
//   updater(0, animator, &context);        // calls step(walk.get(), 0, animator, &context)
//
//   Delegate<void(Animator*)> ev = curry(playSound, sound);   // void(Sound, Animator*)
//   auto task = curry(countDown, &counter);                   // int32_t(int*, int32_t)
//   scene.tasks.add(task, 0);
//
//   // Nested: a factory that binds an updater to each animator it is given.
//   Updater makeUpdater(float speed, Animator* a);            // returns a delegate
//   Delegate<Updater(Animator*)> factory = curry(makeUpdater, 2.5);  // 2.5 stored as float
//   auto again = curry(factory);        // a delegate is curried like a function
//   Delegate<int32_t(int32_t)> lambda = [&](int32_t s) { return s + 1; };  // any callable
//   Delegate<int32_t(int32_t)> frame = curry(&Scene::execute, scene);     // a method
//
// Bound values are converted to the parameter type once, at binding time (2.5 for
// a float parameter is stored as 2.5f, -1 for a uint32_t parameter as 4294967295).
// A reference parameter receives the copy kept in the record. Two conversions
// keep their owner alive instead of dangling: a std::shared_ptr<T> bound to a T*
// parameter (the record shares ownership, the function gets the raw pointer) and
// a std::string bound to a std::string_view or const char* parameter.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace wux::base {

namespace detail {

// The shared part of every delegate. Counted atomically so a delegate may be
// copied on another thread; calls themselves never touch the count.
struct DelegateRecord {
  std::atomic<uint32_t> refs{1};
  void (*destroy)(DelegateRecord*) noexcept = nullptr;
};

template <class Payload>
struct DelegateBox final : DelegateRecord {
  template <class... A>
  explicit DelegateBox(A&&... a) : payload(std::forward<A>(a)...) {
    destroy = [](DelegateRecord* r) noexcept { delete static_cast<DelegateBox*>(r); };
  }
  Payload payload;
};

inline void retain(DelegateRecord* r) noexcept {
  if (r) r->refs.fetch_add(1, std::memory_order_relaxed);
}
inline void release(DelegateRecord* r) noexcept {
  if (r && r->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) r->destroy(r);
}

template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

}  // namespace detail

template <class Signature>
class Delegate;

// A bound callable. Default-constructed it is empty; calling an empty delegate
// throws std::bad_function_call (a programming fault, not a runtime condition).
template <class R, class... Args>
class Delegate<R(Args...)> {
 public:
  using Result = R;
  using Code = R (*)(detail::DelegateRecord*, Args...);

  Delegate() noexcept = default;
  Delegate(std::nullptr_t) noexcept {}

  // Wraps any callable (function pointer, lambda, functor) in a new record;
  // a null function pointer gives an empty delegate.
  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, Delegate> &&
           !std::is_same_v<std::remove_cvref_t<F>, std::nullptr_t> &&
           std::is_invocable_r_v<R, std::decay_t<F>&, Args...>) Delegate(F&& f) {
    // A function reference is never null: only real pointers are checked.
    if constexpr (std::is_pointer_v<std::remove_cvref_t<F>> ||
                  std::is_member_pointer_v<std::remove_cvref_t<F>>) {
      if (!f) return;
    }
    using Box = detail::DelegateBox<std::decay_t<F>>;
    record_ = new Box(std::forward<F>(f));
    code_ = [](detail::DelegateRecord* r, Args... args) -> R {
      if constexpr (std::is_void_v<R>) {
        std::invoke(static_cast<Box*>(r)->payload, std::forward<Args>(args)...);
      } else {
        return std::invoke(static_cast<Box*>(r)->payload, std::forward<Args>(args)...);
      }
    };
  }

  // Adopts a record that already holds one reference (used by curry).
  Delegate(detail::DelegateRecord* record, Code code) noexcept : record_(record), code_(code) {}

  Delegate(const Delegate& o) noexcept : record_(o.record_), code_(o.code_) {
    detail::retain(record_);
  }
  Delegate(Delegate&& o) noexcept : record_(o.record_), code_(o.code_) {
    o.record_ = nullptr;
    o.code_ = &empty;
  }
  Delegate& operator=(const Delegate& o) noexcept {
    detail::retain(o.record_);
    detail::release(record_);
    record_ = o.record_;
    code_ = o.code_;
    return *this;
  }
  Delegate& operator=(Delegate&& o) noexcept {
    if (this != &o) {
      detail::release(record_);
      record_ = o.record_;
      code_ = o.code_;
      o.record_ = nullptr;
      o.code_ = &empty;
    }
    return *this;
  }
  ~Delegate() { detail::release(record_); }

  R operator()(Args... args) const { return code_(record_, std::forward<Args>(args)...); }

  friend void swap(Delegate& a, Delegate& b) noexcept {
    std::swap(a.record_, b.record_);
    std::swap(a.code_, b.code_);
  }

  explicit operator bool() const noexcept { return code_ != &empty; }
  void reset() noexcept { *this = Delegate(); }

  // Two delegates are the same when they share one record (copies of one binding).
  bool sameBinding(const Delegate& o) const noexcept {
    return record_ == o.record_ && code_ == o.code_;
  }
  // Number of delegates sharing this record (0 when empty); for tests and diagnostics.
  uint32_t useCount() const noexcept {
    return record_ ? record_->refs.load(std::memory_order_relaxed) : 0;
  }

 private:
  static R empty(detail::DelegateRecord*, Args...) { throw std::bad_function_call(); }

  detail::DelegateRecord* record_ = nullptr;
  Code code_ = &empty;
};

namespace detail {

// How a bound argument of type A is kept for a parameter of type P, and how
// the kept value is handed to the function.
template <class P, class A>
struct Bound {
  using Param = std::remove_cvref_t<P>;
  static_assert(!std::is_rvalue_reference_v<P>,
                "curry: an rvalue-reference parameter cannot be bound");
  static_assert(std::is_convertible_v<A, Param>,
                "curry: bound argument does not convert to the parameter type");
  using Stored = Param;
  static Stored& pass(Stored& s) { return s; }
};

// shared_ptr<T> bound to a T* parameter: the record shares ownership.
template <class T, class A>
requires IsSharedPtr<std::remove_cvref_t<A>>::value struct Bound<T*, A> {
  using Stored = std::remove_cvref_t<A>;
  static_assert(std::is_convertible_v<typename Stored::element_type*, T*>,
                "curry: shared_ptr element does not convert to the parameter's pointer type");
  static T* pass(Stored& s) { return s.get(); }
};

// A std::string bound to a view parameter keeps its own copy of the text.
template <class A>
requires std::is_same_v<std::remove_cvref_t<A>, std::string>
struct Bound<std::string_view, A> {
  using Stored = std::string;
  static std::string_view pass(Stored& s) { return s; }
};
template <class A>
requires std::is_same_v<std::remove_cvref_t<A>, std::string>
struct Bound<const char*, A> {
  using Stored = std::string;
  static const char* pass(Stored& s) { return s.c_str(); }
};

template <class F, class Bounds, class Rest>
struct Curried;

template <class F, class... B, class... Rest>
struct Curried<F, std::tuple<B...>, std::tuple<Rest...>> {
  F f;
  std::tuple<typename B::Stored...> bound;

  template <class R>
  static R call(DelegateRecord* r, Rest... rest) {
    auto& self = static_cast<DelegateBox<Curried>*>(r)->payload;
    return self.template invoke<R>(std::index_sequence_for<B...>{}, std::forward<Rest>(rest)...);
  }
  template <class R, std::size_t... I>
  R invoke(std::index_sequence<I...>, Rest... rest) {
    return std::invoke(f, B::pass(std::get<I>(bound))..., std::forward<Rest>(rest)...);
  }
};

template <class... T>
struct TypeList {};

template <std::size_t K, class List, class Head = TypeList<>>
struct SplitAt;
template <class... H>
struct SplitAt<0, TypeList<>, TypeList<H...>> {
  using Head = TypeList<H...>;
  using Tail = TypeList<>;
};
template <class T, class... Ts, class... H>
struct SplitAt<0, TypeList<T, Ts...>, TypeList<H...>> {
  using Head = TypeList<H...>;
  using Tail = TypeList<T, Ts...>;
};
template <std::size_t K, class T, class... Ts, class... H>
requires(K > 0) struct SplitAt<K, TypeList<T, Ts...>, TypeList<H...>>
    : SplitAt<K - 1, TypeList<Ts...>, TypeList<H..., T>> {
};

// The call operator of a lambda or functor, without its object.
template <class M>
struct CallOperator;
template <class C, class R, class... P>
struct CallOperator<R (C::*)(P...)> {
  using Result = R;
  using Params = TypeList<P...>;
};
template <class C, class R, class... P>
struct CallOperator<R (C::*)(P...) const> : CallOperator<R (C::*)(P...)> {};
template <class C, class R, class... P>
struct CallOperator<R (C::*)(P...) noexcept> : CallOperator<R (C::*)(P...)> {};
template <class C, class R, class... P>
struct CallOperator<R (C::*)(P...) const noexcept> : CallOperator<R (C::*)(P...)> {};

// Signature of a plain function, a member function (its object pointer comes
// first), a delegate or a callable with one operator().
template <class F>
struct Signature : CallOperator<decltype(&F::operator())> {};
template <class R, class... P>
struct Signature<R (*)(P...)> {
  using Result = R;
  using Params = TypeList<P...>;
};
template <class R, class... P>
struct Signature<R (*)(P...) noexcept> : Signature<R (*)(P...)> {};
template <class R, class... P>
struct Signature<R(P...)> : Signature<R (*)(P...)> {};
template <class R, class... P>
struct Signature<Delegate<R(P...)>> : Signature<R (*)(P...)> {};
template <class C, class R, class... P>
struct Signature<R (C::*)(P...)> : Signature<R (*)(C*, P...)> {};
template <class C, class R, class... P>
struct Signature<R (C::*)(P...) const> : Signature<R (*)(const C*, P...)> {};
template <class C, class R, class... P>
struct Signature<R (C::*)(P...) noexcept> : Signature<R (*)(C*, P...)> {};
template <class C, class R, class... P>
struct Signature<R (C::*)(P...) const noexcept> : Signature<R (*)(const C*, P...)> {};

template <class R, class F, class BoundParams, class Rest, class... A>
struct Binder;
template <class R, class F, class... BP, class... Rest, class... A>
struct Binder<R, F, TypeList<BP...>, TypeList<Rest...>, A...> {
  using Payload = Curried<F, std::tuple<Bound<BP, A>...>, std::tuple<Rest...>>;
  using Result = Delegate<R(Rest...)>;

  template <class G, class... X>
  static Result bind(G&& f, X&&... a) {
    auto* box = new DelegateBox<Payload>(
        Payload{std::forward<G>(f),
                std::tuple<typename Bound<BP, A>::Stored...>(
                    static_cast<typename Bound<BP, A>::Stored>(std::forward<X>(a))...)});
    return Result(box, &Payload::template call<R>);
  }
};

}  // namespace detail

// Binds the leading arguments of f (a plain function, a member function whose
// object pointer is its first parameter, a delegate, or a lambda with one call
// operator) into one new record; the result takes the remaining parameters.
// curry(f) with nothing bound simply wraps f.
template <class F, class... A>
auto curry(F&& f, A&&... a) {
  using Fn = std::decay_t<F>;
  using Sig = detail::Signature<Fn>;
  using Split = detail::SplitAt<sizeof...(A), typename Sig::Params>;
  using B =
      detail::Binder<typename Sig::Result, Fn, typename Split::Head, typename Split::Tail, A...>;
  return B::bind(std::forward<F>(f), std::forward<A>(a)...);
}

// A new heap T with every field at its declared default, handed to init, then
// returned. Bind the result into several delegates with curry() to share it
// between the components of one entity; it lives as long as any of them.
template <class T, class Init>
requires std::is_invocable_v<Init&, T*> std::shared_ptr<T> createStruct(Init&& init) {
  auto p = std::make_shared<T>();
  init(p.get());
  return p;
}

template <class T>
std::shared_ptr<T> createStruct() {
  return std::make_shared<T>();
}

// A new array whose element i is f(xs[i]), called once each in index order.
template <class F, std::ranges::input_range Range>
requires std::is_invocable_v<F&, std::ranges::range_reference_t<const Range>>
auto map(F&& f, const Range& xs) {
  using B = std::decay_t<std::invoke_result_t<F&, std::ranges::range_reference_t<const Range>>>;
  std::vector<B> out;
  if constexpr (std::ranges::sized_range<const Range>) out.reserve(std::ranges::size(xs));
  for (const auto& x : xs) out.push_back(f(x));
  return out;
}
// The same with the array first, as the particle builders read best.
template <std::ranges::input_range Range, class F>
requires(
    !std::ranges::input_range<F> &&
    std::is_invocable_v<F&, std::ranges::range_reference_t<const Range>>) auto map(const Range& xs,
                                                                                   F&& f) {
  return map(f, xs);
}

// Moves the elements for which the predicate holds to the front of xs, in
// order, and returns that prefix of the same storage; the rest of xs keeps
// whatever it held.
template <class P, class T>
std::span<T> filter(P&& predicate, std::span<T> xs) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (predicate(xs[i])) {
      if (kept != i) xs[kept] = xs[i];
      ++kept;
    }
  }
  return xs.first(kept);
}
template <class P, class T>
std::span<T> filter(P&& predicate, std::vector<T>& xs) {
  return filter(std::forward<P>(predicate), std::span<T>(xs));
}

// 0, 1, ..., n - 1; empty when n <= 0.
std::vector<int32_t> range(int32_t n);

namespace detail {
template <class T>
constexpr bool IS_C_STRING =
    std::is_same_v<std::decay_t<T>, const char*> || std::is_same_v<std::decay_t<T>, char*>;
}

// True when an element equals value; texts compare by content.
template <class Range, class V>
bool has(const Range& list, const V& value) {
  for (const auto& x : list) {
    if constexpr (detail::IS_C_STRING<decltype(x)> || detail::IS_C_STRING<V>) {
      if (std::string_view(x) == std::string_view(value)) return true;
    } else {
      if (x == value) return true;
    }
  }
  return false;
}

// A new array of xs without element index; an index at or past the end gives
// an empty array.
template <class T>
std::vector<T> remove(std::span<const T> xs, std::size_t index) {
  std::vector<T> out;
  if (index >= xs.size()) return out;
  out.reserve(xs.size() - 1);
  for (std::size_t i = 0; i < xs.size(); ++i)
    if (i != index) out.push_back(xs[i]);
  return out;
}
template <class T>
std::vector<T> remove(const std::vector<T>& xs, std::size_t index) {
  return remove(std::span<const T>(xs), index);
}

// The standard exchange, so algorithms never see two competing swaps.
using std::swap;

// One of three values by the sign of x.
template <class T>
T case3(int64_t x, T whenNegative, T whenZero, T whenPositive) {
  return x < 0 ? whenNegative : x == 0 ? whenZero : whenPositive;
}

}  // namespace wux::base
