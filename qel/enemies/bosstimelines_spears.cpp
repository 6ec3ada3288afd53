// The timed events of pelmu, pindrel and zorvalna.
#include "qel/enemies/bosstimelines_spears.h"

#include <cmath>
#include <memory>

#include "qel/core/units.h"
#include "qel/enemies/pelmuattacks.h"
#include "qel/enemies/pindrelattacks.h"
#include "qel/enemies/shots.h"
#include "qel/players/lasers.h"
#include "qel/starters/effects.h"
#include "qel/starters/spawners.h"

namespace qel {

namespace {}  // namespace

// In "attack_r", target is set from the cursor at frame 0. The tapes at frames 0, 30, 60 and 90
// read it. So does the aimed ball at frame 99, while the ball at frame 0 is thrown unaimed.
void pelmuTimeline(Timeline& t) {
  // Written at the start of "attack_r", read by the tapes and by the ball
  // thrown at frame 99: the tapes mark where it lands.
  auto target = std::make_shared<Vector3>(0.0f, 0.0f, 0.0f);
  // Each call builds its own pool. ball(false) passes a null target to createPelmuExplosionBullet.
  // ball(true) passes the shared target, which keeps the point alive through its captured
  // shared_ptr.
  const auto ball = [target](bool aimed) {
    return startFromPool({AnimatorMaker([target, aimed](Animator* boss) {
      return createPelmuExplosionBullet(aimed ? target.get() : nullptr, boss);
    })});
  };

  t.add("run", 5, runningSmoke(), {0.05f, 0.1f, -0.5f});
  t.add("run", 17, runningSmoke(), {-0.05f, 0.1f, -0.5f});
  t.add("attack_l", 1, soundEffect("$LIB/se/greatswing.wav"));
  SpawnerFactory spirit = shared(shotOnryou(5.0f));
  for (int32_t i = 0; i < 5; ++i) {
    // There are five directions 72° apart. For example, i = 1 gives a = 2π/5 ≈ 1.257 rad and out ≈
    // (0.309, 0.951, 0). Each row passes out both as offset and as direction, and all five rows
    // share the spirit pool.
    const float a = 2.0f * PI_F * float(i) / 5.0f;
    const Vector3 out(std::cos(a), std::sin(a), 0.0f);
    t.add("attack_l", 10, spirit, out, out);
  }
  t.add("attack_l", 27, lookatCursor());
  t.add("attack_l", 35,
        pack(startFromPool({AnimatorMaker([](Animator* boss) {
               return createLaser(Fraction{1, 1}, 1, 10.0f, 0.4f, 0.25f, boss);
             })}),
             soundEffect("$LIB/se/chargeshot.wav")),
        {0, 1.3f, 0});
  t.add("attack_r", 0, soundEffect("$LIB/se/yab1high.wav"));
  // The cursor copy and the first, unaimed ball go out in one event at frame 0. This row is added
  // ahead of the tape row at the same frame.
  t.add("attack_r", 0, pack(copyCursorPosition(target.get()), ball(false)));
  SpawnerFactory tape = shared(startFromPool({AnimatorMaker(
      [target](Animator* boss) { return createPelmuDangerTape(target.get(), boss); })}));
  // One shared tape pool serves four rows 30 frames apart. Every tape reads the same target
  // pointer.
  for (int32_t frame : {0, 30, 60, 90}) t.add("attack_r", frame, tape);
  t.add("attack_r", 99, pack(hit1Effect(billboardMaker()), ball(true)));
}

void pindrelTimeline(Timeline& t) {
  t.add("attack_r", 17, soundEffect("$LIB/se/swing.wav"));
  SpawnerFactory knife = shared(startFromPool({AnimatorMaker(&createHomingKnife)}));
  for (int32_t i = 0; i < 4; ++i) {
    // Four knives fan out from π/4 in steps of π/6: 45°, 75°, 105° and 135°. They fire one a
    // frame, from 17 to 20. Each starts half a unit out along its own direction and flies along
    // it.
    const float a = PI_F / 4.0f + float(i) * PI_F / 6.0f;
    t.add("attack_r", 17 + i, knife, {0.5f * std::cos(a), 0.5f * std::sin(a), 0.0f},
          {std::cos(a), std::sin(a), 0.0f});
  }
}

void zorvalnaTimeline(Timeline& t) {
  SpawnerFactory swing = shared(soundEffect("$LIB/se/swing.wav"));
  for (int32_t i = 0; i < 4; ++i) {
    // Four sweeps 15 frames apart: sweep i starts at 1 + 15i and strikes at 5 + 15i. For example,
    // i = 3 swings at 46 and strikes over frames 50 to 52.
    const double first = 1 + 15 * i, hit = 5 + 15 * i;
    t.add("attack_l", first, swing);
    t.add("attack_l", first, addStrikeImpulse(3.0f));
    t.add(
        "attack_l", hit,
        {1.0f, hit, hit + 2, {1, 1}, 0.4f, 5.0f, true, true, {-0.3f, 1.7f, 0}, {0.3f, 1.7f, 0}, 1});
  }
  t.add("attack_r", 6, soundEffect("$LIB/se/charge.wav"));
  t.add("attack_r", 7, startFromPool({AnimatorMaker(&createBarskelParticle)}), {0, 0, 1});
  t.add("attack_r", 33, soundEffect("$LIB/se/greatswing.wav"));
  t.add("attack_r", 35, startFromPool({AnimatorMaker(&createBarskel)}), {-0.8f, -0.9f, 0.8f});
}

}  // namespace qel
