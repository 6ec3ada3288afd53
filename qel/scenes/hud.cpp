/*
 * Builds the HUD animators: pointer cursors, fighter cursors and life bars. Each wraps one
 * renderer in an Animator and is not entered. The fighter-bound ones are synced to their fighter.
 */
#include "qel/scenes/hud.h"

#include "qel/renderers/cursor.h"
#include "qel/renderers/lifebar.h"
#include "qel/state/characters.h"
#include "qel/updaters/gui.h"
#include "qel/updaters/sceneobjects.h"

namespace qel {

std::string characterIconPath(std::string_view character) {
  // A name outside the roster, from a save or a peer, gets the blank icon instead of forming a
  // path.
  if (findCharacter(character) == nullptr) return "$LIB/player/lifebar/icon.png";
  return "$LIB/player/" + std::string(character) + "/icon.png";
}

Animator* createCursor(wux::system::Scene& scene, Input* input) {
  return Animator::create(scene, input, "stand", loadCursor(nullptr));
}

Animator* createCursor(Animator* fighter) {
  Animator* cursor =
      Animator::create(*fighter->scene, fighter->input, "stand", loadCursor(fighter), itemPick());
  // Syncing ties the cursor's start and restart to the fighter.
  cursor->sync(fighter);
  return cursor;
}

Animator* createLifeBar(std::string_view character, int32_t index, Animator* fighter) {
  // Slot 2, for example, places the bar 0.4 screen units down.
  const float y = float(double(index) * 0.2);
  Animator* bar = Animator::create(*fighter->scene, nullptr, "stand",
                                   lifebar(&fighter->life, characterIconPath(character)),
                                   alignTopLeft(wux::math::Vector2(0.0f, y)));
  bar->sync(fighter);
  return bar;
}

}  // namespace qel
