#include "wux/file/cache.h"

#include <cstdio>
#include <stdexcept>

namespace wux::file {

Cache& Cache::instance() {
  // Lives to the end of the process; objects it still holds are released then.
  static Cache* _instance = new Cache();
  return *_instance;
}

Cache::Object Cache::get(const std::string& key) {
  auto it = entries.find(key);
  if (it == entries.end()) return {};
  it->second.lastUse = useCounter++;
  return it->second.object;
}

void Cache::add(const std::string& key, Object object, uint32_t size) {
  while (totalSize > BUDGET) releaseOld();
  auto [it, inserted] = entries.try_emplace(key);
  if (!inserted) totalSize -= it->second.size;
  it->second = Container{useCounter++, size, std::move(object)};
  totalSize += size;
}

void Cache::clear() {
  entries.clear();
  totalSize = 0;
  useCounter = 0;
}

void Cache::releaseOld() {
  if (entries.empty()) throw std::runtime_error("cache full!");
  uint32_t oldest = 0xFFFFFFFF;
  auto victim = entries.end();
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (it->second.lastUse < oldest) {
      oldest = it->second.lastUse;
      victim = it;
    }
  }
  if (victim == entries.end()) {
    // Every stamp is at the counter's maximum: the order is lost, start over.
    std::printf("vorn.system.cache: invalid key(%s)\n", "");
    std::fflush(stdout);
    clear();
    return;
  }
  totalSize -= victim->second.size;
  entries.erase(victim);
}

const Cache::Container* Cache::find(const std::string& key) const {
  auto it = entries.find(key);
  return it == entries.end() ? nullptr : &it->second;
}

}  // namespace wux::file
