// qel.animators (the ways from a return point): when the party arrives where
// no way painted on the ground starts (a return point, left wherever the
// lead stood when a floor ended, which the camp's portal disc brings it back
// to), the action scene lays rows of arrowheads from there to every stair it
// has built, planned and shaped as the painted ways are (qel/state/ways.h)
// and drawn with the place's own way pictures: "way.png" toward the stairs
// that lead on, "wayback.png" toward those that lead back, both beside the
// place's first terrain mesh. A row that the terrain blocks at knee height
// anywhere along it (a damaged save's point outside the walls) is left out.
// The rows are built once with the scene and lie on the ground under the
// figures and shadows; drawing them allocates nothing. Never moves the party.
#pragma once

#include <string>

#include "qel/core/animator.h"
#include "qel/state/locations.h"
#include "qel/state/scenefighters.h"
#include "qel/state/ways.h"
#include "wux/math/vector.h"

namespace qel {

// The rows laid from `arrival` in `place` for the stairs the first save's
// flags build, the rows the terrain blocks left out: empty when the party
// arrives where painted ways start.
std::vector<ways::Row> returnWayRows(const ScenePlayers& players, const Location& place,
                                     wux::math::Vector2 arrival);

// The picture of the rows toward stairs that lead on (on) or back, beside
// the place's first terrain mesh.
std::string wayPicture(const Location& place, bool on);

// The animator that draws returnWayRows (in the players' scene, not
// entered), or null when there is none to draw.
Animator* createReturnWays(const ScenePlayers& players, const Location& place,
                           wux::math::Vector2 arrival);

}  // namespace qel
