/*
 * Makes the invisible melee striker over its pooled source, applies the special-move damage bonus
 * and binds the strike starter to this maker.
 */
#include "qel/players/striker.h"

#include <stdexcept>

#include "qel/updaters/components.h"

namespace qel {

Animator* createStriker(StrikerSource* source, Animator::CollisionHandler onHit) {
  if (source == nullptr || source->owner == nullptr)
    throw std::invalid_argument("createStriker: no striker source or no owner");
  Animator* owner = source->owner;
  Animator::UpdaterFactory repeat;
  // A hit rate of zero leaves the repeat factory empty; any other rate goes to multiAttack.
  if (source->hitRate != 0) repeat = multiAttack(source->hitRate);
  Animator* a = Animator::create(*owner->scene, nullptr, "stand", toComponent<Striker, 1>(source),
                                 std::move(repeat));
  a->collision.handler = std::move(onHit);
  a->priority = owner->priority + 1;
  return a;
}

bool applyHissatsuSkill(std::span<const std::string> skills, Fraction& damage) {
  for (const std::string& skill : skills) {
    if (skill == "hissatsu" || skill == "drainkill") {
      // Only the numerator grows: 2/3 becomes 6/3.
      damage.numerator *= 3;
      return true;
    }
  }
  return false;
}

SpawnerFactory strike(StrikeEventSource* source) {
  return strike(source, StrikerMaker(&createStriker));
}

}  // namespace qel
