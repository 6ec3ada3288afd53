// The process-wide resource cache: sound buffers, terrain vertex lists,
// textures, mesh and armature files, keyed by the path text they were loaded
// from (two spellings of one file are two entries). It holds shared
// ownership; an evicted or cleared object lives on for whoever still holds it.
// The budget is 32 MiB of the sizes the loaders report; the least recently
// used entry goes first. Game thread only; it never loads anything itself:
// loaders reach it through Cached<T>.
#pragma once

#include "wux/file/path.h"

#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>

namespace wux::file {

class Cache {
 public:
  static constexpr uint32_t BUDGET = 0x2000000;

  // A cached object with the class it was stored as.
  struct Object {
    std::shared_ptr<void> pointer;
    std::type_index type = typeid(void);
    explicit operator bool() const { return pointer != nullptr; }
  };

  struct Container {
    uint32_t lastUse = 0;
    uint32_t size = 0;
    Object object;
  };

  // The one cache, created empty on first use.
  static Cache& instance();

  virtual ~Cache() = default;

  // A hit makes the entry the most recently used; a miss changes nothing.
  virtual Object get(const std::string& key);
  // Evicts least recently used entries while the total is over budget, then
  // stores the object; an entry already under the key is replaced and its
  // size taken off the total. Raises "cache full!" when the total is over
  // budget with nothing left to evict.
  virtual void add(const std::string& key, Object object, uint32_t size);
  // Drops every entry and restarts the use counter.
  virtual void clear();
  // Evicts the least recently used entry.
  void releaseOld();

  template <class T>
  std::shared_ptr<T> get(const std::string& key) {
    Object object = get(key);
    if (!object || object.type != std::type_index(typeid(T))) return nullptr;
    return std::static_pointer_cast<T>(object.pointer);
  }
  template <class T>
  void add(const std::string& key, std::shared_ptr<T> object, uint32_t size) {
    add(key, Object{std::move(object), typeid(T)}, size);
  }

  // Inspection without touching the use order.
  uint32_t total() const { return totalSize; }
  uint32_t counter() const { return useCounter; }
  size_t count() const { return entries.size(); }
  const Container* find(const std::string& key) const;

 protected:
  Cache() = default;

 private:
  // Ordered, so that eviction among equal use stamps is deterministic.
  std::map<std::string, Container, std::less<>> entries;
  uint32_t useCounter = 0;
  uint32_t totalSize = 0;
};

namespace detail {
template <class T>
uint32_t reportedSize(const T& object) {
  if constexpr (requires {
                  { object.size() } -> std::convertible_to<uint32_t>;
                })
    return static_cast<uint32_t>(object.size());
  else
    return static_cast<uint32_t>(object.size);
}
}  // namespace detail

// The cached constructor of a loader class T: T has a constructor from a Path
// and reports its byte size through a `size` field or a `size()` operation.
// A second request for the same path text returns the object already loaded;
// a loader's failure propagates and caches nothing.
template <class T>
struct Cached {
  static std::shared_ptr<T> get(const wux::file::Path& path) {
    Cache& cache = Cache::instance();
    if (auto object = cache.get<T>(path.path)) return object;
    auto object = std::make_shared<T>(path);
    cache.add<T>(path.path, object, detail::reportedSize(*object));
    return object;
  }
};

}  // namespace wux::file
