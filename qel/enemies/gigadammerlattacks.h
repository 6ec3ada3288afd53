// qel.enemies giga_dammerl's attack entities: the bite's flash, the
// butterfly particles of its breath, the breath (the taiko spirit shot),
// the aimed bullets, the drifting butterflies that burst and the roar at
// its head. Factories as the other boss attacks: built once per pooled
// entity for a boss (the boss comes last), reused at every start. Pooled
// entities keep the random layout they were built with; a butterfly draws
// its speed anew at every start. Nothing here allocates once pools are full.
#pragma once

#include <memory>
#include <optional>

#include "qel/core/animator.h"
#include "wux/video/armature.h"
#include "wux/video/trajectory.h"

namespace qel {

// The frame of a butterfly's "run" whose start plays the explosion sound.
inline constexpr double DAMMERL_BRENVOLO_SOUND_FRAME = 90.0;

// A flash of the bite for 0.2 s, without a hit of its own.
Animator* createDammerlKamitsuki(Animator* boss);
// Four butterflies flying out ahead and sideways for 0.625 s.
Animator* createPertiwelParticle(Animator* boss);
// The spirit shot of the taiko kind, unchanged.
Animator* createDammerlBreath(Animator* boss);
// The path of the boss's head during "attack3", along which the breath
// goes: the edge (0, 0.72, 1.2)..(0, 0.74, 1.2) on the bone "atama" from
// frame 25 to 61, in 32 samples; built once per timeline.
std::unique_ptr<wux::video::TrajectoryVertices> dammerlHeadTrajectory(
    const std::shared_ptr<wux::video::Armature>& bossArmature);
// The breath's spawn point at a frame of "attack3": the last vertex of the
// path swept by then, or, when that is empty, the last one up to frame 69;
// nothing when the whole path is empty (the breath is then not spawned).
std::optional<Vector3> dammerlHeadPoint(const wux::video::TrajectoryVertices& path, double frame);
// A bullet turning at each start toward the boss's cursor, flying at 20
// units a second through up to four targets for 0.5 s.
Animator* createDammerlBullet(Animator* boss);
// A butterfly drifting at a random speed, bursting from 3.0 s on; with the
// sound flag it plays the explosion one frame before the burst.
Animator* createDammerlBrenvolo(bool soundFlag, Animator* boss);
// The roar's billboard at the boss's head bone "atama", while the boss
// plays the animation it started in.
Animator* createDammerlHoukou(std::shared_ptr<wux::video::Armature> bossArmature, Animator* boss);

}  // namespace qel
