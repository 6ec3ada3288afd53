/*
 * Builds the particle animators of the greatsword charge, each tied to its sound by linkSE. The
 * first stage follows the player at an offset and keeps to the player's animation up to
 * CHARGE_FRAMES. At frame 30 of its "stand" it spawns the second stage from a pool, and that stage
 * sits at the player's origin. The last three stages go through burst: loose, one-shot animators
 * with hand-built emitter layouts. The two following stages each take a priority one or two above
 * the player's, so they draw in a fixed order.
 */
#include "qel/players/greatsword.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/core/units.h"
#include "qel/players/effects.h"
#include "qel/renderers/effect.h"
#include "qel/starters/spawners.h"
#include "qel/updaters/attachments.h"

namespace qel {

using wux::video::Color;
using wux::video::WHITE;

namespace {

// Shared by all five stages as particleEffect's third and fourth arguments.
constexpr float RANDOM = 0.5f;
constexpr float LIFE = 0.5f;
// The charge follows the player's charge animation for at most 99/30 s.
constexpr float CHARGE_FRAMES = 100.0f;

// A burst at its spawn point: the particles, then the end.
Animator* burst(Animator* player, float size, std::vector<ParticleEmitter> emitters, Color second,
                const char* sound) {
  // Unlike stages 1 and 2, a burst is created with no parent and no syncParent, so it stays at the
  // pose it is entered with while "stand" plays out.
  Animator* a = Animator::create(*player->scene, nullptr, "stand",
                                 particleEffect(ParticleShape::shine, size, RANDOM, LIFE,
                                                std::move(emitters), 0.2f, WHITE, second),
                                 terminator(SpawnerFactory()));
  // Callers get back the animator that linkSE returns.
  return linkSE(a, sound);
}

}  // namespace

Animator* createGreatswordChargeEffect(Animator* player) {
  // The event fires once stage 1's "stand" reaches frame 30.
  EventSource second;
  second.animation = "stand";
  second.frame = 30.0;
  // The second stage's pool is made while this stage is built, before its
  // priority is set: the second stage takes its place in front of it from
  // the player's, so that this stage's end is seen before the second's.
  second.spawnerFactory = startFromPool({AnimatorMaker([front = player->priority + 2](Animator* first) {
    // createGreatswordChargeEffect2 sets its own priority from `first`, and the next line
    // overrides it with the captured value. With a player at priority 10, stage 1 gets 11 and
    // stage 2 gets 12, whatever stage 1 holds when it spawns.
    Animator* a = createGreatswordChargeEffect2(first);
    a->priority = front;
    return a;
  })});
  // Stage 1: 32 shine emitters, held 1 unit below and 0.4 behind on the player's axes, plus the
  // pooled event for stage 2.
  Animator* a = Animator::create(*player->scene, nullptr, "stand",
                                 particleEffect(ParticleShape::shine, 0.3f, RANDOM, LIFE,
                                                tetrahedronEmitters(32, 0.2f, 8.0f, 4.0f), 2.0f,
                                                WHITE, Color{192, 224, 255, 255}),
                                 syncParent(player, Vector3(0.0f, -1.0f, -0.4f)),
                                 syncParent(player, CHARGE_FRAMES), events({std::move(second)}),
                                 terminator(SpawnerFactory()));
  // Set after the pool lambda has already captured player->priority + 2.
  a->priority = player->priority + 1;
  return linkSE(a, "$LIB/se/yab1low.wav");
}

// The `player` here is the stage 1 animator that spawned it, so the zero offset puts it on that
// animator.
Animator* createGreatswordChargeEffect2(Animator* player) {
  Animator* a =
      Animator::create(*player->scene, nullptr, "stand",
                       particleEffect(ParticleShape::smoke, 0.4f, RANDOM, LIFE,
                                      tetrahedronEmitters(32, 0.2f, 6.0f, 6.0f, 1.0f), 1.0f,
                                      Color{255, 160, 64, 255}, Color{64, 96, 40, 255}),
                       syncParent(player, Vector3(0.0f, 0.0f, 0.0f)),
                       syncParent(player, CHARGE_FRAMES), terminator(SpawnerFactory()));
  a->priority = player->priority + 1;
  return linkSE(a, "$LIB/se/yab1high.wav");
}

Animator* createGreatswordChargeEffect3(Animator* player) {
  // Eight emitters, two per tetrahedron vertex, since i % 4 repeats the four vertices.
  std::vector<ParticleEmitter> emitters(8);
  for (size_t i = 0; i < emitters.size(); ++i) {
    const Vector3 p = TETRAHEDRON[i % 4];
    // The second vector is the first scaled by 6, so each emitter points straight out from the
    // centre through its vertex.
    emitters[i] = ParticleEmitter{p, p * 6.0f};
  }
  return burst(player, 0.4f, std::move(emitters), Color{255, 160, 64, 255}, "$LIB/se/yab2low.wav");
}

Animator* createGreatswordChargeEffect4(Animator* player) {
  std::vector<ParticleEmitter> emitters(16);
  for (size_t i = 0; i < emitters.size(); ++i) {
    // A corner of the cube per emitter; 16 emitters cover the 8 corners twice.
    const Vector3 s(float(2 * int(i % 2) - 1), float(2 * int((i / 2) % 2) - 1),
                    float(2 * int((i / 4) % 2) - 1));
    // The first vector is a corner of a unit cube centred on the spawn point. The second spreads x
    // and y by 7 but keeps z at ±1, so the burst is flat and wide.
    emitters[i] = ParticleEmitter{s * 0.5f, Vector3(7.0f * s.x, 7.0f * s.y, s.z)};
  }
  return burst(player, 0.5f, std::move(emitters), Color{128, 255, 192, 255},
               "$LIB/se/yab2middle.wav");
}

Animator* createGreatswordChargeEffect5(Animator* player) {
  std::vector<ParticleEmitter> emitters(16);
  for (size_t i = 0; i < emitters.size(); ++i) {
    // i % 4 gives angles of 0, 60, 120 and 180 degrees, each used by four emitters.
    const double a = double(i % 4) * PI / 3.0;
    // y is negated, so the four directions are (1,0), (0.5,-0.87), (-0.5,-0.87) and (-1,0): the
    // lower half-plane.
    const Vector3 p(float(std::cos(a)), float(-std::sin(a)), 0.0f);
    // Each direction is scaled by 12, the fastest of the three bursts.
    emitters[i] = ParticleEmitter{p, p * 12.0f};
  }
  return burst(player, 1.0f, std::move(emitters), Color{128, 192, 255, 255}, "$LIB/se/yab2max.wav");
}

}  // namespace qel
