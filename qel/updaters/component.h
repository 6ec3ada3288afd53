// qel.updaters, component adapter: toComponent<S, N>(p1, ..., pN) turns a
// component struct into an updater factory. A component struct is a plain
// aggregate whose first N fields are the builder's parameters and whose
// other fields are one animator's working state, starting at their
// declared defaults, with two members:
//   Animator::Updater create(Animator* a, const std::shared_ptr<S>& self)
//     binding work only (animation lookups, enter events, shapes, testers);
//     returns the updater bound to self (curry(&S::update, self));
//   int32_t update(int32_t state, Animator* a, Animator::Context* c).
// The adapter makes one heap record per call; the factory and every updater
// made by create share it, so each animator gets a factory of its own.
// The instances are listed in qel/updaters/components.h.
#pragma once

#include <cstddef>
#include <memory>
#include <tuple>
#include <utility>

#include "qel/core/animator.h"

namespace qel {

// The parameter types of an instance of the adapter, in field order;
// defined (in components.h) only for the instances that exist.
template <class S, std::size_t N>
struct ComponentParameters;

template <class S, std::size_t N, class... A>
Animator::UpdaterFactory toComponent(A&&... arguments) {
  using P = typename ComponentParameters<S, N>::type;
  static_assert(std::tuple_size_v<P> == N && sizeof...(A) == N,
                "toComponent: the count of parameters differs from the instance");
  std::shared_ptr<S> record = [&]<std::size_t... I>(std::index_sequence<I...>) {
    // Only the leading fields come from the builder; the rest keep their defaults.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
    return std::shared_ptr<S>(
        new S{static_cast<std::tuple_element_t<I, P>>(std::forward<A>(arguments))...});
#pragma GCC diagnostic pop
  }
  (std::make_index_sequence<N>{});
  return wux::base::curry([](std::shared_ptr<S>& self,
                             Animator* a) -> Animator::Updater { return self->create(a, self); },
                          std::move(record));
}

}  // namespace qel
