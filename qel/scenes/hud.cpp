#include "qel/scenes/hud.h"

#include "qel/renderers/lifebar.h"
#include "qel/updaters/gui.h"

namespace qel {

std::string characterIconPath(std::string_view character) {
  bool plain = !character.empty();
  for (char c : character)
    plain = plain && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
  if (!plain) return "$LIB/player/lifebar/icon.png";
  return "$LIB/player/" + std::string(character) + "/icon.png";
}

Animator* createLifeBar(std::string_view character, int32_t index, Animator* fighter) {
  const float y = float(double(index) * 0.2);
  Animator* bar = Animator::create(*fighter->scene, nullptr, "stand",
                                   lifebar(&fighter->life, characterIconPath(character)),
                                   alignTopLeft(wux::math::Vector2(0.0f, y)));
  bar->sync(fighter);
  return bar;
}

}  // namespace qel
