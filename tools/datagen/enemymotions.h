// The strike motions of the enemies' armatures. An enemy that swings a blade
// strikes along the weapon trails of the game's trail table
// (qel/enemies/trailrows.h): each row names an animation, a window of its
// frames, a bone and the blade's two ends. An armature animation whose
// motion is "strike" is generated from those rows: within each window the
// blade sweeps across the space in front of the figure, lying straight
// ahead at the window's middle, from near the body out to reach= units from
// the figure's axis, at its own height or at height= units above the ground
// the figure stands on. Every other bone keeps its rest pose. Nothing here
// writes files or keeps state.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "tools/datagen/datagen.h"
#include "tools/datagen/manifest.h"

namespace tools::datagen {

// The pose lines of one animation of an armature entry (frames lines of one
// line per bone, as the armature file holds them) when its motion is
// "strike"; "" for every other motion and for every armature outside
// enemy/ (a player's strikes are strikemotions.h's). Throws ManifestError when
// the motion is "strike" and names no trail of the kind, lacks
// reach=, or a window does not fit; and when a trail row names the animation
// but its motion is not "strike" (a blade that does not sweep never hits).
std::string enemyStrikePoses(const Entry& armature, const Line& animation, int frames,
                             const std::vector<ArmatureBone>& bones);

}  // namespace tools::datagen
