// qel.starters effects: smoke puffs and rings, one-shot skinned billboards
// at hits, guards, knock-outs and pick-ups, and the collision handlers that
// pick the effect from a collision's result. The effect animators are made
// by the makers these starters are given (the effect entities of the
// players' module); a starter prepares its pools and sounds when bound and
// only enters and plays when spawned. A collision handler keeps its own
// effect pools, shared by every striker of one bound strike.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "qel/core/animator.h"
#include "qel/starters/spawners.h"
#include "wux/audio/sound.h"

namespace wux::system {
class Scene;
}

namespace qel {

// What a one-shot skinned billboard is made of.
struct SkinnedBillboardSource {
  std::string armature;
  std::string mesh;
  std::string sound;
};

// Builds a smoke puff (not entered) in a scene.
using SmokeMaker = Delegate<Animator*(wux::system::Scene* scene)>;
// Builds a one-shot skinned billboard (not entered) in a scene; the source
// lives as long as the pool that holds the maker.
using BillboardMaker =
    Delegate<Animator*(SkinnedBillboardSource* source, wux::system::Scene* scene)>;

// One pooled puff (the pool made at binding, sized by qel/core/pool.h), then the sound
// at the starter's position when given: without it returns the puff, else null.
SpawnerFactory smoke(SmokeMaker maker, std::optional<wux::audio::Sound> sound);
// smoke with the footstep sound.
SpawnerFactory runSmoke(SmokeMaker maker);
// A ring of eight puffs of radius 0.5 around the pose, then the evasion or
// the stamp sound once at the pose.
SpawnerFactory avoidSmoke(SmokeMaker maker);
SpawnerFactory stampSmoke(SmokeMaker maker);

// count copies of the effect on a horizontal circle around the pose, the
// first on its +x side; the starter is put back after each copy. A count of
// 0 spawns nothing. Returns null.
SpawnerFactory circle(float radius, uint32_t count, SpawnerFactory effect);

// One pooled billboard entered at the starter; the spawner returns it.
SpawnerFactory skinnedBillboardEffect(SkinnedBillboardSource source, BillboardMaker maker);

// The effects' sources, a new one per call.
SkinnedBillboardSource hit1EffectSource();
SkinnedBillboardSource hit2EffectSource();
SkinnedBillboardSource daggerHitEffectSource();
SkinnedBillboardSource hissatsuEffectSource();
SkinnedBillboardSource guardEffectSource();
SkinnedBillboardSource outEffectSource();
SkinnedBillboardSource pickEffectSource();
SkinnedBillboardSource getEffectSource();
SkinnedBillboardSource volmitarLExplosionBillboardSource();

SpawnerFactory hit1Effect(BillboardMaker maker);
SpawnerFactory hit2Effect(BillboardMaker maker);
SpawnerFactory daggerHitEffect(BillboardMaker maker);
SpawnerFactory hissatsuEffect(BillboardMaker maker);
SpawnerFactory guardEffect(BillboardMaker maker);
SpawnerFactory outEffect(BillboardMaker maker);
SpawnerFactory pickEffect(BillboardMaker maker);
SpawnerFactory getEffect(BillboardMaker maker);
SpawnerFactory volmitarLExplosionBillboard(BillboardMaker maker);

// A collision handler for owner that shows, at the contact and facing along
// the hit, the given effect on a hit, the guard effect on a guarded blow and
// the heavy hit effect on a knock-out; any other result shows nothing. Each
// call binds its own three pools to owner.
Animator::CollisionHandler showCollisionEffect(Animator* owner, SpawnerFactory effect,
                                               BillboardMaker maker);
// A factory of such handlers, one per owner it is bound to.
Animator::HandlerFactory createCollisionEffectViewer(SpawnerFactory effect, BillboardMaker maker);

}  // namespace qel
