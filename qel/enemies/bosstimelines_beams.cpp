// The timed events of plosso, pembrik_z and nollo: plosso's breath, ice
// block and icicle volley, pembrik_z's hand-beam sweeps, charge and waist
// beam, nollo's swings, charge and broad beam.
#include <cmath>

#include "qel/enemies/bosstimelines_beams.h"

#include "qel/core/units.h"
#include "qel/enemies/bossattacks.h"
#include "qel/enemies/pembrikzattacks.h"
#include "qel/enemies/plossoattacks.h"
#include "qel/starters/spawners.h"

namespace qel {

namespace {

constexpr float D = 0.7071068f;

SpawnerFactory spawn(AnimatorMaker maker) { return startFromPool({std::move(maker)}); }

SpawnerFactory chargeGlow() {
  return spawn([](Animator* boss) { return createPembrikZChargeEffect(0, boss); });
}

}  // namespace

void addPlossoTimeline(Timeline& t) {
  t.add("run", 5, runningSmoke(), {0.05f, 0.1f, -0.5f});
  t.add("run", 17, runningSmoke(), {-0.05f, 0.1f, -0.5f});
  t.add("attack_l", 13, spawn(&createPlossoL));
  t.add("attack_l", 16, {2.0f, 16, 24, {1, 1}, 0.4f, 5.0f, true, false, {}, {}, 1});
  t.add("attack_r", 0, spawn(&createPlossoR0), {0, 0, 2});
  // Eight icicles on a unit circle 2 above the boss, pointing forward and
  // down, the later ones flatter and later.
  for (int32_t i = 0; i < 8; ++i) {
    const float a = float(i) * PI_F / 4.0f;
    const float delay = float(i) * PLOSSO_ICICLE_STEP;
    Vector3 direction(0.0f, float(i + 3), -1.3f);
    direction.normalize();
    t.add("attack_r", 37, spawn([delay](Animator* boss) { return createPlossoR1(delay, boss); }),
          {std::sin(a), std::cos(a), 2.0f}, direction);
  }
}

void addPembrikZTimeline(Timeline& t) {
  t.add("ko", 4, soundEffect("$LIB/enemy/pembrik_z/ko.wav"));
  t.add("walk", 1, smokeWith("$LIB/enemy/pembrik_z/walk.wav"), {0, 0, -0.5f});
  t.add("attack0_0", 1, soundEffect("$LIB/enemy/pembrik_z/attack.wav"));
  t.add("attack0_0", 70, soundEffect("$LIB/se/swing.wav"));
  // The hand beams sweep from one side to the other, and back in attack0_1.
  const Vector3 LEFT(-0.37f, 4.32f, 0.23f), MIDDLE(0.0f, 4.5f, 0.23f), RIGHT(0.37f, 4.32f, 0.23f);
  const Vector3 TO_LEFT(-D, D, 0.0f), AHEAD(0.0f, 1.0f, 0.0f), TO_RIGHT(D, D, 0.0f);
  t.add("attack0_0", 106, spawn(&createPembrikZHandBeam), LEFT, TO_LEFT);
  t.add("attack0_0", 121, spawn(&createPembrikZHandBeam), MIDDLE, AHEAD);
  t.add("attack0_0", 136, spawn(&createPembrikZHandBeam), RIGHT, TO_RIGHT);
  t.add("attack0_1", 106, spawn(&createPembrikZHandBeam), RIGHT, TO_RIGHT);
  t.add("attack0_1", 121, spawn(&createPembrikZHandBeam), MIDDLE, AHEAD);
  t.add("attack0_1", 136, spawn(&createPembrikZHandBeam), LEFT, TO_LEFT);
  t.add("attack1_0", 26, chargeGlow(), {0, 0.5f, 0});
  t.add("attack1_0", 62, spawn(&createPembrikZWaistBeam), {0, 0.5f, 0});
}

void addNolloTimeline(Timeline& t) {
  SpawnerFactory swing = shared(soundEffect("$LIB/se/swing.wav"));
  for (int32_t frame : NOLLO_SWING_FRAMES)
    t.add("attack0", frame, pack(swing, addStrikeImpulse(4.0f)));
  t.add("attack1", 18, chargeGlow(), {0, 0.5f, 0});
  t.add("attack1", 54, spawn(&createLurbeLaser), {0, 1, 0});
}

}  // namespace qel
