/*
 * Builds the tirmo spirit, the special's sparks and its laser flash, each as an animator on the
 * owner's scene.
 */
#include "qel/players/tirmo.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/core/random.h"
#include "qel/core/units.h"
#include "qel/players/effects.h"
#include "qel/renderers/effect.h"
#include "qel/renderers/skinnedmesh.h"
#include "qel/renderers/streaks.h"
#include "qel/updaters/attachments.h"

namespace qel {

using wux::video::WHITE;

Animator* createGollavin(Animator* owner) {
  Animator* a =
      Animator::create(*owner->scene, nullptr, "stand",
                       loadMesh(armatureOf("$LIB/player/tirmo/gollavin_armature.wuxa"),
                                std::vector<std::string>{"$LIB/player/tirmo/gollavin_mesh.wuxm"}),
                       syncParent(owner));
  a->sync(owner);
  return a;
}

Animator* createFostrabellinSpark(int32_t kind, Animator* owner) {
  const bool burst = kind == 0;
  // Kind 0 gives 3 large sparks; any other kind gives 16 small ones.
  const size_t n = burst ? 3 : 16;
  const float size = burst ? 2.0f : 0.5f;
  std::vector<ParticleEmitter> emitters(n);
  for (ParticleEmitter& e : emitters) {
    // Each emitter starts at a random angle on a ring of radius 1 − 0.25·fraction(), then moves
    // outward, twice as fast sideways as vertically.
    const double r = 1.0 - 0.25 * fraction();
    const double a = 2.0 * PI * fraction();
    const float x = float(r * std::cos(a)), y = float(r * std::sin(a));
    e.position = Vector3(x, y, 0.0f);
    // Velocity is divided by the sprite size, so at x = 1 the burst (size 2) moves at 4 and small
    // sparks (size 0.5) at 16.
    e.velocity = Vector3(8.0f * x / size, 4.0f * y / size, 0.0f);
  }
  Animator* sparks = Animator::create(*owner->scene, nullptr, "stand",
                                      particleEffect(ParticleShape::sparkMesh, size, 0.5f, 0.5f,
                                                     std::move(emitters), 0.125f, WHITE, WHITE),
                                      terminator(SpawnerFactory()));
  if (burst) linkSE(sparks, "$LIB/se/ougi.wav");
  return sparks;
}

Animator* createFostrabellinLaserEffect(Animator* owner) {
  return createAlphaBillboard(owner, "$LIB/player/twinblade/tirmo/armature_effect.wuxa",
                              "$LIB/player/twinblade/tirmo/effect.wuxm");
}

}  // namespace qel
