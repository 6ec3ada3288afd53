// qel.animators (HUD): the on-screen aids: the pointer cursor of an input,
// a fighter's cursor and pick zone, a fighter's life bar (stacked down the
// top-left corner by the fighter's slot) and the radar of the scene's
// fighters. Each builder makes one animator around a renderer of the
// presentation and enters nothing: the fighter's cursor and life bar are
// tied to their fighter (they start and restart with it), the pointer
// cursor and the radar are entered by their scene, which owns them all.
// The life bar shows the fighter's own life gauge.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "qel/core/animator.h"
#include "qel/core/input.h"
#include "qel/renderers/radar.h"
#include "wux/system/scene.h"

namespace qel {

// "$LIB/player/<character>/icon.png" for a roster name; any other text
// (it comes from save files and peers) gets the life bar's own blank icon
// instead of steering the path.
std::string characterIconPath(std::string_view character);

// The pointer cursor of an input (the title scene's), not entered.
Animator* createCursor(wux::system::Scene& scene, Input* input);

// A fighter's cursor: the mark at its input's cursor with the dotted line
// from the fighter, and the zone that picks up the items it touches (the
// items fly to the fighter). Tied to the fighter; the fighter must have
// an Input.
Animator* createCursor(Animator* fighter);

// The life bar of fighter, 0.2 screen units lower per slot index.
Animator* createLifeBar(std::string_view character, int32_t index, Animator* fighter);

// The radar animator of the fighters, in the scene of their players.
template <class Fighters>
Animator* createRadar(Fighters* fighters) {
  return Animator::create(*fighters->players->scene, nullptr, "stand",
                          radar(radarCollector(fighters)));
}

}  // namespace qel
