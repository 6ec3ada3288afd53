// qel.equipment (status): a fighter's attack, life and passed-on skill codes,
// computed from the two items a party member wears and the bonus of the last
// dish eaten at the food stall. Values only: nothing is stored or cached,
// the fighter builder and the item descriptions compute them when needed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qel/core/capacity.h"
#include "qel/state/equipment.h"

namespace qel {

struct CookBonus {
  Fraction lifeRate{1, 1};
  Fraction attackRate{1, 1};

  void reset() { *this = CookBonus{}; }
  // No dish in effect: each rate is n/n.
  bool isEmpty() const {
    return lifeRate.numerator == lifeRate.denominator &&
           attackRate.numerator == attackRate.denominator;
  }
};

struct CharacterStatus {
  int32_t attack = 0;
  int32_t life = 0;
  // Skill codes that act in fights rather than as multipliers, in the order met.
  std::vector<std::string> skills;

  // equipment is weapon first; an empty list gives zeros.
  static CharacterStatus of(std::span<const Equipment> equipment, const CookBonus& bonus);
  bool hasSkill(std::string_view code) const;
};

}  // namespace qel
