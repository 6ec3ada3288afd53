// wux.physics.dispatcher: turns the physics layer's contact reports into
// typed calls of game handlers. Every physics object carries a
// CollisionObjectContainer naming its game object and that object's class;
// a CollisionDispatcher over a list of classes keeps one handler per pair of
// classes and installs itself as dispatchCollisionContainer, the one entry
// point of all reports. Reports for unregistered pairs, for containers of an
// unknown class, or made while no dispatcher exists are ignored.
// The dispatcher never owns game objects and never allocates while reporting.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "wux/math/vector.h"
#include "wux/base/curry.h"

namespace wux::physics {

// The common base of every game object a container can name.
class Collidable {
 public:
  virtual ~Collidable() = default;
};

struct CollisionObjectContainer {
  std::shared_ptr<Collidable> object;
  uint32_t type = 0;  // index of the object's class in the dispatcher's list
};

using ContainerCallback = base::Delegate<void(CollisionObjectContainer* a,
                                                CollisionObjectContainer* b, math::Vector3* point)>;
using CollisionHandler = base::Delegate<void(Collidable* a, Collidable* b, math::Vector3* point)>;

// Set by the most recently constructed CollisionDispatcher; empty before.
extern ContainerCallback dispatchCollisionContainer;

namespace detail {
void install(const void* owner, ContainerCallback callback);
void uninstall(const void* owner);

template <class T, class... Cs>
constexpr std::size_t indexOf() {
  constexpr bool found[] = {std::is_same_v<T, Cs>...};
  for (std::size_t i = 0; i < sizeof...(Cs); ++i)
    if (found[i]) return i;
  return sizeof...(Cs);
}
}  // namespace detail

template <class... Cs>
class CollisionDispatcher {
  static_assert(sizeof...(Cs) > 0, "a dispatcher needs at least one class");
  static_assert((std::is_base_of_v<Collidable, Cs> && ...),
                "container classes derive from Collidable");

 public:
  static constexpr std::size_t COUNT = sizeof...(Cs);

  CollisionDispatcher() {
    CollisionHandler ignore = base::curry(&CollisionDispatcher::nullCollide);
    for (auto& row : table)
      for (auto& entry : row) entry = ignore;
    detail::install(this, [this](CollisionObjectContainer* a, CollisionObjectContainer* b,
                                 math::Vector3* p) { collide(a, b, p); });
  }
  virtual ~CollisionDispatcher() { detail::uninstall(this); }
  // dispatchCollisionContainer holds this object's address.
  CollisionDispatcher(const CollisionDispatcher&) = delete;
  CollisionDispatcher& operator=(const CollisionDispatcher&) = delete;

  static void nullCollide(Collidable*, Collidable*, math::Vector3*) {}

  virtual void collide(CollisionObjectContainer* a, CollisionObjectContainer* b,
                       math::Vector3* point) {
    if (!a || !b || a->type >= COUNT || b->type >= COUNT) return;
    table[a->type][b->type](a->object.get(), b->object.get(), point);
  }

  std::array<std::array<CollisionHandler, COUNT>, COUNT> table;
};

// The registered handler of one pair of classes.
template <class A, class B>
struct Invoker {
  void (*handler)(A*, B*, math::Vector3*) = nullptr;

  static void collide(Invoker* self, Collidable* x, Collidable* y, math::Vector3* p) {
    self->handler(dynamic_cast<A*>(x), dynamic_cast<B*>(y), p);
  }
  static void collideI(Invoker* self, Collidable* x, Collidable* y, math::Vector3* p) {
    self->handler(dynamic_cast<A*>(y), dynamic_cast<B*>(x), p);
  }
};

// Registers handler for the pair (A, B) in both orders, so it always
// receives the A object first. For A == B the second store wins: the handler
// then gets the two objects in the opposite order of the report.
template <class A, class B, class... Cs>
void add(CollisionDispatcher<Cs...>& dispatcher, void (*handler)(A*, B*, math::Vector3*)) {
  constexpr std::size_t a = detail::indexOf<A, Cs...>();
  constexpr std::size_t b = detail::indexOf<B, Cs...>();
  static_assert(a < sizeof...(Cs) && b < sizeof...(Cs), "class not in the dispatcher's list");
  auto invoker =
      base::createStruct<Invoker<A, B>>([&](Invoker<A, B>* i) { i->handler = handler; });
  dispatcher.table[a][b] = base::curry(&Invoker<A, B>::collide, invoker);
  dispatcher.table[b][a] = base::curry(&Invoker<A, B>::collideI, invoker);
}

}  // namespace wux::physics
