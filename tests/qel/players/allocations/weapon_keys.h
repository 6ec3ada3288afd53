// The weapons the allocation tests play: the first plain item of every
// weapon class of the equipment table, then every unique weapon.
#pragma once

#include <string>
#include <vector>

#include "qel/state/equipment.h"

namespace qeltest {

inline std::vector<std::string> weaponKeys() {
  std::vector<std::string> keys;
  for (int32_t type = 0; type < qel::Equipment::TYPE_COUNT; ++type) {
    if (qel::Equipment::Type(type) == qel::Equipment::Type::ring) continue;
    for (const auto& base : qel::EQUIPMENTS)
      if (int32_t(base.type) == type && base.unique == nullptr) {
        keys.emplace_back(base.key);
        break;
      }
  }
  for (const auto* base : qel::uniqueEquipments()) keys.emplace_back(base->key);
  return keys;
}

}  // namespace qeltest
