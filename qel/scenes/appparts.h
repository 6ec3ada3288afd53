// qel.animators (application parts): fills the client's parts record with
// the scene-object, signboard, stair, door and enemy-placement builders of
// this folder, so the action scene reaches them through one place. The
// client's start-up calls it once after filling its own parts; it replaces
// only the fields it names.
#pragma once

#include "qel/scenes/clientparts.h"

namespace qel {

void installApplicationParts(ClientParts& parts);

}  // namespace qel
