/*
 * Builds plosso's breath ring, ice block and icicles as Animators in the boss's scene. The breath
 * is a particle ring with a sound. The block plays a growing "stand" and then a long "ready" while
 * synced to the boss. Each icicle is a small state machine: it spins in "stand", then moves,
 * attacks and ends in "run".
 */
#include "qel/enemies/plossoattacks.h"

#include <cmath>
#include <memory>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/core/transitions.h"
#include "qel/core/units.h"
#include "qel/enemies/enemybuilder.h"
#include "qel/players/effects.h"
#include "qel/renderers/effect.h"
#include "qel/renderers/meshes.h"
#include "qel/renderers/simpleanimation.h"
#include "qel/starters/spawners.h"
#include "qel/updaters/attachments.h"
#include "qel/updaters/templates.h"
#include "wux/audio/sound.h"
#include "wux/file/path.h"

namespace qel {

namespace {

// The block's rotation axis in both of its animations.
constexpr Vector3 UP{0.0f, 0.0f, 1.0f};

}  // namespace

Animator* createPlossoL(Animator* boss) {
  constexpr int32_t N = 32;
  constexpr float L = 1.0f, SIZE = 1.0f, RANDOM = 0.5f, LIFE = 0.5f, T = 0.5f;
  // Consecutive puffs lie far apart: 0°, 180°, 270°, 90°, 45°, 225°, 315°, 135°.
  constexpr int32_t ORDER[8] = {0, 4, 6, 2, 1, 5, 7, 3};
  auto emitters = std::make_shared<std::vector<ParticleEmitter>>();
  for (int32_t i = 0; i < N; ++i) {
    // i % 8 walks ORDER four times over 32 puffs, so each of the eight directions gets four
    // emitters.
    const float a = float(ORDER[i % 8]) * 2.0f * PI_F / 8.0f;
    const Vector3 p(L * std::cos(a), L * std::sin(a), 0.0f);
    // Velocity is twice the unit-radius position: 2 units a second outward.
    emitters->push_back({p, p * (1.0f / 0.5f)});
  }
  Animator* breath = Animator::create(*boss->scene, nullptr, "stand",
                                      particle(ParticleShape::smoke, SIZE, RANDOM, LIFE, emitters,
                                               T, {64, 160, 255, 255}, {64, 96, 40, 255}),
                                      terminator(SpawnerFactory()));
  return linkSE(breath, "$LIB/enemy/plosso/l.wav");
}

Animator* createPlossoR0(Animator* boss) {
  auto mesh = loadFirstMesh("$LIB/enemy/plosso/plossoR0.wuxm", graphicContextOf(boss));
  // When "stand" ends (1.0 s, scaling from 0.25 to 1.0), the block moves to frame 0 of "ready",
  // which keeps the same spin.
  Animator* block = Animator::create(
      *boss->scene, nullptr, boss, "stand",
      loadMesh(mesh, {animation("stand", 1.0, {linearScale(0.25f, 1.0f), linearRotation(2.0f, UP)}),
                      animation("ready", 100.0, {linearRotation(2.0f, UP)})}),
      transitions({{{"stand"}, {0, "ready"}, animationEnds()}}), syncParent(boss, 38.0f));
  block->parent = boss;
  block->priority = boss->priority + 1;
  return linkSE(block, "$LIB/enemy/plosso/r0.wav");
}

Animator* createPlossoR1(float delay, Animator* boss) {
  // A delay that is not positive (or not a number) starts the flight at once.
  const bool waits = delay > 0.0f;
  auto mesh = loadFirstMesh("$LIB/enemy/plosso/tsurara.wuxm", graphicContextOf(boss));
  // With delay 0.5, the icicle starts in "stand", whose length is then 0.5 s, and moves to frame 0
  // of "run" when it ends. With delay 0, it starts in "run" and the 1.0 s "stand" is never played.
  // A collision moves it to frame 100 of "run".
  Animator* icicle = Animator::create(
      *boss->scene, nullptr, waits ? "stand" : "run",
      loadMesh(mesh, {animation("stand", waits ? double(delay) : 1.0,
                                {linearRotation(2.0f, Vector3(1.0f, 0.0f, 0.0f))}),
                      animation("run", 2.0, {linearRotation(2.0f, Vector3(0.0f, 1.0f, 0.0f))})}),
      transitions({{{}, {100, "run"}, collides()}, {{"stand"}, {0, "run"}, animationEnds()}}),
      events({{"run", 0.0, Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f),
               play(wux::audio::Sound(wux::file::Path("$LIB/se/shotarrow.wav")))}}),
      updaters({{{"run"}, moveForward(10.0f)},
                {{"run"}, movingSphereAttacker(boss, 0.4f)},
                {{"run"}, terminator(SpawnerFactory())}}));
  // No parent: the volley flies on whatever the boss does next.
  icicle->parent = nullptr;
  // Hit settings come after create because lightHit builds the handler from the finished icicle.
  icicle->attack.freeze = 0.4f;
  icicle->attack.knockback = 4.0f;
  icicle->attack.angle = 0.0f;
  icicle->collision.handler = lightHit()(icicle);
  return icicle;
}

}  // namespace qel
