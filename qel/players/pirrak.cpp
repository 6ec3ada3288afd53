/*
 * Builds the pirrak stone shot: a mesh animator that grows in "stand" while synchronised with its
 * thrower, then accelerates forward in "run" with a sphere attack, and shrinks away in "end" on
 * its first collision or once run's 5 s are over. Two particle trails, one light and one fire,
 * follow it. Each call builds a new stone with its own two trails.
 */
#include "qel/players/pirrak.h"

#include <cmath>
#include <utility>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/core/random.h"
#include "qel/core/transitions.h"
#include "qel/core/units.h"
#include "qel/players/effects.h"
#include "qel/renderers/effect.h"
#include "qel/renderers/meshcomponent.h"
#include "qel/renderers/meshes.h"
#include "qel/starters/spawners.h"
#include "qel/updaters/attachments.h"
#include "qel/updaters/components.h"
#include "qel/updaters/sphereattackers.h"
#include "qel/updaters/templates.h"
#include "wux/file/path.h"

namespace qel {

namespace {

// Turning by 4π: two turns in each animation.
constexpr float TURNS = 2.0f;
// Particle emitters per trail, each placed from two fraction() draws when the trail is built.
constexpr int N = 16;

// Trail k: 1 light, 2 fire, drifting backward k times as fast.
Animator* trail(Animator* stone, int k) {
  std::vector<ParticleEmitter> emitters(N);
  for (ParticleEmitter& e : emitters) {
    // The radius is 0.5·k times one fraction and the angle a full turn times another, so the fire
    // trail (k = 2) spreads over twice the light trail's radius.
    const double r = 0.5 * double(k) * fraction();
    const double a = 2.0 * PI * fraction();
    const float x = float(r * std::cos(a)), y = float(r * std::sin(a));
    e.position = Vector3(x, y, 0.0f);
    // Velocity is the offset scaled by k plus k units toward −y: for k = 2, an emitter at (0.3,
    // 0.4) moves at (0.6, −1.2), spreading out while it drifts back.
    e.velocity = Vector3(float(k) * x, float(k) * (y - 1.0f), 0.0f);
  }
  // Any k other than 1 takes the fire pair; each pair supplies the effect's two colours.
  const wux::video::Color* colors = k == 1 ? PIRRAK_SHINE_COLOR : PIRRAK_FIRE_COLOR;
  // The trail is held 0.5 below the stone along the stone's own orientation, so it stays behind
  // the stone as the stone turns.
  Animator* a = Animator::create(*stone->scene, nullptr, "stand",
                                 particleEffect(ParticleShape::swellingSmoke, 0.25f, 0.5f, 1.0f,
                                                std::move(emitters), -1.0f, colors[0], colors[1]),
                                 syncParentOrientation(stone, Vector3(0.0f, -0.5f, 0.0f)));
  // One priority above the stone, which is itself one above the thrower.
  a->priority = stone->priority + 1;
  a->sync(stone);
  return a;
}

}  // namespace

Animator* createPirrakShot(Animator* thrower) {
  auto mesh = firstPart("$LIB/player/onehandsword/krando/pirrak.wuxm", graphicContextOf(thrower));
  const Vector3 axis(0.0f, 1.0f, 0.0f);
  Animator* stone = Animator::create(
      *thrower->scene, nullptr, thrower, "stand",
      loadMesh(mesh,
               {animation("stand", 1.0, {linearRotation(TURNS, axis), linearScale(0.25f, 1.0f)}),
                animation("end", 0.25, {linearRotation(TURNS, axis), linearScale(1.0f, 0.25f)}),
                animation("run", 5.0, {linearRotation(TURNS, axis)})}),
      transitions({TransitionSource{{"stand"}, TransitionPosition{0, "run"}, animationEnds()},
                   TransitionSource{{"run"}, TransitionPosition{0, "end"}, collides()},
                   TransitionSource{{"run"}, TransitionPosition{0, "end"}, animationEnds()}}),
      events({EventSource{.animation = "stand",
                          .spawnerFactory =
                              play(wux::audio::Sound(wux::file::Path("$LIB/enemy/plosso/r0.wav")))},
              EventSource{.animation = "run",
                          .offset = Vector3(0.0f, -0.5f, 0.0f),
                          .spawnerFactory = hit1Effect()}}),
      updaters({updaterSource({"stand"}, animationSynchronizer(thrower)),
                updaterSource({"stand"}, syncParentOrientation(thrower, Vector3(0.0f, 0.5f, 0.0f))),
                updaterSource({"run"}, toComponent<ForwardAccelerator, 3>(
                                           5.0f, createCollisionEffectViewer(hit1Effect()),
                                           createCollisionEffectViewer(hit2Effect()))),
                updaterSource({"run"}, movingSphereAttacker(thrower, 0.5f)),
                updaterSource({"end"}, terminator(SpawnerFactory()))}));
  stone->priority = thrower->priority + 1;
  // These attack values go with the sphere attacker's hits: a 0.4 freeze, knockback 4 and angle 0.
  stone->attack.freeze = 0.4f;
  stone->attack.knockback = 4.0f;
  stone->attack.angle = 0.0f;
  stone->collision.handler = showCollisionEffect(stone, hit1Effect());
  // Both trails are left to the stone; their returned pointers are not kept here.
  trail(stone, 1);
  trail(stone, 2);
  return stone;
}

}  // namespace qel
