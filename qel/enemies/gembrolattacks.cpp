/*
 * Builds the entities of gembrol's and nalve's attacks. Each is made by Animator::create in the
 * boss's scene, as a child of the boss or, for the gathering effect, of the black hole. Each pairs
 * a renderer with updaters, and most end with a terminator. The fire pillar is a chain: the inner
 * column starts the outer column through an added event, and spawns a ring from a pool bound to
 * the boss at frame 2 of "stand". The black hole likewise starts its gathering effect from a pool
 * at frame 57 of "run". Hit settings are applied after creation with setHit.
 */
#include "qel/enemies/gembrolattacks.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/core/units.h"
#include "qel/enemies/bossattacks.h"
#include "qel/enemies/enemybuilder.h"
#include "qel/players/effects.h"
#include "qel/renderers/effect.h"
#include "qel/renderers/skinnedmesh.h"
#include "qel/starters/spawners.h"
#include "qel/updaters/attachments.h"
#include "qel/updaters/attack.h"
#include "qel/updaters/bossmotions.h"
#include "qel/updaters/component.h"
#include "qel/updaters/components.h"
#include "qel/updaters/templates.h"
#include "wux/audio/sound.h"
#include "wux/base/curry.h"
#include "wux/file/path.h"

namespace qel {

namespace {

// The position and direction given to every event in this file: the entity's own origin, facing up
// z.
constexpr Vector3 ORIGIN{0.0f, 0.0f, 0.0f};
constexpr Vector3 UP{0.0f, 0.0f, 1.0f};

RendererFactory skinned(const char* armature, const char* mesh) {
  return loadMesh(armatureOf(armature), std::vector<std::string>{mesh});
}

SpawnerFactory playFile(const char* path) {
  return play(wux::audio::Sound::opCall(wux::file::Path(path)));
}

// Emitters on one circle, each the golden angle on from the one before,
// all rising straight up.
ParticleEmitters pillarEmitters(int32_t n, float distance, float speed) {
  // Held in a shared_ptr so the renderer factory shares the emitters rather than a local vector.
  auto emitters = std::make_shared<std::vector<ParticleEmitter>>();
  for (int32_t k = 0; k < n; ++k) {
    // Emitter k sits at angle k × GOLDEN_ANGLE radians, at height 0, and moves only along z at
    // speed.
    const float a = float(k) * float(GOLDEN_ANGLE);
    emitters->push_back({Vector3(distance * std::cos(a), distance * std::sin(a), 0.0f),
                         Vector3(0.0f, 0.0f, speed)});
  }
  return emitters;
}

}  // namespace

RendererFactory gembrolPillarRenderer(int32_t i) {
  // Any i other than 0 gives the outer column. Inner: 16 emitters at 0.5 rising at 2. Outer: 12
  // emitters at 0.8 rising at 3.
  if (i == 0)
    return particle(ParticleShape::smoke, 0.5f, 0.5f, 0.5f, pillarEmitters(16, 0.5f, 2.0f), 0.25f,
                    {255, 255, 0, 255}, {255, 255, 192, 255});
  return particle(ParticleShape::smoke, 0.4f, 0.5f, 1.0f, pillarEmitters(12, 0.8f, 3.0f), 0.25f,
                  {255, 0, 0, 255}, {255, 160, 64, 255});
}

Animator* createGembrolRing(Animator* boss) {
  constexpr float T = 1.0f / 3.0f;
  Animator* ring =
      Animator::create(*boss->scene, nullptr, boss, "stand",
                       qel::ring(GEMBROL_RING_RADIUS, T, {255, 255, 255, 255}, {255, 255, 0, 255}),
                       toComponent<ExplosionAttacker, 4>(GEMBROL_RING_REACH, Fraction{1, 1},
                                                         0.2222222f, uint32_t(1)),
                       terminator(SpawnerFactory()));
  // 0.5333334 equals 16/30, the HEAVY_STOP value used by the event timelines.
  setHit(ring, 0.5333334f, 8.0f, heavyHit());
  return ring;
}

Animator* createGembrolHibashira(Animator* boss) {
  // The ring pool is bound once to the boss: every ring's parent is the boss.
  const Spawner ringSpawner = startFromPool({AnimatorMaker(&createGembrolRing)})(boss);
  Animator* inner = Animator::create(*boss->scene, nullptr, boss, "stand", gembrolPillarRenderer(0),
                                     events({{"stand", 2.0, ORIGIN, UP, pass(ringSpawner)}}),
                                     terminator(SpawnerFactory()));
  Animator* outer = Animator::create(*boss->scene, nullptr, boss, "stand", gembrolPillarRenderer(1),
                                     terminator(SpawnerFactory()));
  // The outer column has no events of its own, so it appears only when this hook on the inner
  // column enters it.
  inner->addEvent(wux::base::curry(&Animator::enterWithAnimator, outer), Animator::Event());
  return inner;
}

Animator* createGembrolMist(Animator* boss) {
  // syncParent and animationSynchronizer both follow the boss, keeping the mist on it and in step
  // with its animation.
  Animator* mist = Animator::create(
      *boss->scene, nullptr, boss, "stand",
      skinned("$LIB/enemy/gembrol/gembrol_mist_a.wuxa", "$LIB/enemy/gembrol/gembrol_mist.wuxm"),
      syncParent(boss, ORIGIN), animationSynchronizer(boss), terminator(SpawnerFactory()));
  return linkSE(mist, "$LIB/enemy/pembrik_z/attack.wav");
}

Animator* createGembrolBH(Animator* boss) {
  // A single armature is passed to both the mesh and GembrolBHMotion, so the motion poses the same
  // skeleton that is drawn.
  auto armature = armatureOf("$LIB/enemy/gembrol/armature_bh.wuxa");
  Animator* hole = Animator::create(
      *boss->scene, nullptr, boss, "run",
      loadMesh(armature, std::vector<std::string>{"$LIB/enemy/gembrol/gembrol_bh.wuxm"}),
      events({{"run", 57.0, ORIGIN, UP, startFromPool({AnimatorMaker(&createGembrolShuchu)})},
              {"run", 57.0, ORIGIN, UP, playFile("$LIB/se/houkou.wav")}}),
      toComponent<GembrolBHMotion, 1>(armature));
  // One above the boss, as with nalve's effect, so the hole is ordered after the boss.
  hole->priority = boss->priority + 1;
  // Angle π: whatever it hits is knocked toward the sphere that hit it.
  setHit(hole, 0.5333334f, 8.0f, heavyHit(), PI_F);
  return linkSE(hole, "$LIB/player/volmitar/r/charge.wav");
}

Animator* createGembrolShuchu(Animator* hole) {
  return Animator::create(
      *hole->scene, nullptr, hole, "houkou",
      loadBillboard(armatureOf("$LIB/enemy/gembrol/houkou_a.wuxa"),
                    {"$LIB/enemy/gembrol/houkou0.wuxm", "$LIB/enemy/gembrol/houkou1.wuxm",
                     "$LIB/enemy/gembrol/houkou2.wuxm", "$LIB/enemy/gembrol/houkou3.wuxm",
                     "$LIB/enemy/gembrol/houkou4.wuxm"}),
      syncParent(hole, 86.0f));
}

Animator* createNalveEffect(int32_t k, Animator* boss) {
  // char('0' + k) spells a single digit only for k from 0 to 9: k = 1 gives "attack1".
  const std::string start = std::string("attack") + char('0' + k);
  Animator* effect = Animator::create(
      *boss->scene, nullptr, boss, start,
      skinned("$LIB/enemy/nalve/naalve_effect_a.wuxa", "$LIB/enemy/nalve/naalve_effect.wuxm"),
      events({{"attack1", 30.0, ORIGIN, Vector3(0.0f, 1.0f, 0.0f), playFile("$LIB/se/stamp.wav")}}),
      syncParentOrientationI(boss, ORIGIN), terminator(SpawnerFactory()),
      animationSynchronizer(boss));
  effect->priority = boss->priority + 1;
  return effect;
}

}  // namespace qel
