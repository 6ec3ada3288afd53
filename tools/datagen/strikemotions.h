// The player's strike motions: for every animation whose weapon trails are
// blades, fists or shins, the poses that carry each trail's bone across the
// space in front of the fighter within the trail's own window. A blade lies
// straight ahead at the middle of its window and reaches from the body out
// to its length; a fist or forearm thrusts straight out and back; a kick
// pitches the shin forward. Before the first window the bone winds up from
// its rest, after the last it follows through and comes back to rest, so
// that the animation ends where the next one starts.
//
// The windows, bones, blade points and sweeps are the game's own trail rows
// (qel/players/trailrows.h), which the fighters' trails are made of too.
// Nothing here reads files.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "tools/datagen/datagen.h"
#include "tools/datagen/manifest.h"

namespace tools::datagen {

// The poses of the animation line (motion "strike"), frames of them, each
// listing every bone as the armature file does: location, rotation
// (x y z w), scale. A ManifestError names the line when no trail row has
// the animation, a row names a bone the armature lacks, or the blades that
// share a bone cannot all reach a target straight ahead.
std::string strikePoses(const Entry& armature, const Line& animation, int frames,
                        const std::vector<ArmatureBone>& bones);

}  // namespace tools::datagen
