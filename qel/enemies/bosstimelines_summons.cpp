// The timed events of belvasho, gembrol, giga_dammerl, hendrel and nalve:
// their sounds, smoke, strikes and the attack entities they start.
#include "qel/enemies/bosstimelines_summons.h"

#include <cmath>
#include <stdexcept>

#include "qel/core/units.h"
#include "qel/enemies/belvashoattacks.h"
#include "qel/enemies/bossattacks.h"
#include "qel/enemies/gembrolattacks.h"
#include "qel/enemies/gigadammerlattacks.h"
#include "qel/players/groundattacks.h"
#include "qel/starters/spawners.h"
#include "wux/video/armature.h"
#include "wux/video/trajectory.h"

namespace qel {

namespace {

// Eight frames at 30 per second is about 0.267. Hendrel's slams put it in the slot where the other
// strikes here put 0.4.
constexpr float HIT_STOP = 8.0f / 30.0f;

// The fire-pillar ring of gembrol: its radius and how far ahead its centre is.
constexpr float R = 4.5f;
constexpr float OFFSET_Y = 1.83f;
// gembrol's three strike windows of "attack2".
constexpr int32_t GEMBROL_ATTACK2_WINDOWS[3][2] = {{16, 29}, {44, 54}, {84, 187}};
// The frames of hendrel's four slams, one line each.
constexpr int32_t HENDREL_SLAM_FRAMES[4] = {61, 72, 83, 94};
// The slam lines' directions in (x, y): forward, one side, back, the other.
constexpr float HENDREL_LINES[4][2] = {{0.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}, {-1.0f, 0.0f}};
// The window of nalve's strike.
constexpr int32_t RANGE[2] = {18, 20};

// Wraps one maker in a pool starter. Each call makes a separate pool, so rows meant to share one
// go through shared().
SpawnerFactory spawn(AnimatorMaker maker) { return startFromPool({std::move(maker)}); }

// A shock wave and the rock upheaval in one event.
SpawnerFactory groundSlam() {
  // The shock wave and the upheaval start in the same event, at the row's position.
  return pack(spawn(AnimatorMaker(&createVirleshShockwave)),
              spawn(AnimatorMaker(&createIwamoriagari)));
}

// A big body's heavy footstep.
SpawnerFactory bigStep() { return shared(smokeWith("$LIB/enemy/taiko/walk.wav")); }

// Gembrol's strikes differ only in their window. For example, (44, 69) gives attack3 a 25-frame
// window. All the other values stay fixed: 2.0, damage 1/1, 0.4, 5.0, the first flag set and the
// second clear, and no segment points.
EnemyStrike gembrolStrike(int32_t from, int32_t to) {
  return {2.0f, double(from), double(to), {1, 1}, 0.4f, 5.0f, true, false, {}, {}, 1};
}

}  // namespace

void belvashoTimeline(Timeline& t) {
  SpawnerFactory swing = shared(soundEffect("$LIB/se/swing.wav"));
  // The swing sound and the strike impulse share frames 26 and 50.
  for (int32_t frame : {26, 50}) {
    t.add("attack0", frame, swing);
    t.add("attack0", frame, addStrikeImpulse(4.0f));
  }
  SpawnerFactory pull = shared(soundEffect("$LIB/se/pullcoin.wav"));
  for (int32_t frame : {8, 12, 16}) t.add("attack1", frame, pull);
  SpawnerFactory coin = shared(pack(spawn(AnimatorMaker(&createBelvashoCoin)),
                                    spawn(AnimatorMaker(&createBelvashoCoinEffect)),
                                    soundEffect("$LIB/player/twinblade/r1.wav")));
  // There are sixteen coins every 4 frames, from 36 to 96, and all share one pool. Even k throws
  // from x = −0.16 and odd k from 0.16, so k = 15 is thrown at frame 96 from the 0.16 side.
  for (int32_t k = 0; k < 16; ++k)
    t.add("attack1", 36 + 4 * k, coin, {k % 2 == 0 ? -0.16f : 0.16f, -0.25f, -0.2f});
}

void gembrolTimeline(Timeline& t) {
  SpawnerFactory step = bigStep();
  SpawnerFactory swing = shared(soundEffect("$LIB/se/greatswing.wav"));
  t.add("run", 1, step, {-0.5f, 0.5f, -2.8f});
  t.add("run", 21, step, {0.5f, 0.5f, -2.8f});

  t.add("attack0", 1, soundEffect("$LIB/se/yab1low.wav"));
  t.add("attack0", 20, swing);
  t.add("attack0", 30, soundEffect("$LIB/se/explosion.wav"));
  SpawnerFactory pillar = shared(spawn(AnimatorMaker(&createGembrolHibashira)));
  // Eight pillars sit 45° apart on a circle of radius R whose centre is OFFSET_Y along y. For
  // example, i = 2 gives a = π/2 and a point of about (0, 6.33, −2.8). All eight start at frame 30
  // from one pool.
  for (int32_t i = 0; i < 8; ++i) {
    const float a = float(i) * PI_F / 4.0f;
    t.add("attack0", 30, pillar, {R * std::cos(a), R * std::sin(a) + OFFSET_Y, -2.8f});
  }

  t.add("attack1", 1, soundEffect("$LIB/se/houkou.wav"));
  t.add("attack1", 41, swing);
  t.add("attack1", 44, groundSlam(), {0.0f, 4.0f, -2.8f});

  // The three strikes are made first, then placed so that the rows keep
  // their frame order.
  EnemyStrike strikes[3];
  for (int32_t w = 0; w < 3; ++w)
    strikes[w] = gembrolStrike(GEMBROL_ATTACK2_WINDOWS[w][0], GEMBROL_ATTACK2_WINDOWS[w][1]);
  constexpr Vector3 FOOT(0.0f, 0.0f, -2.8f);
  t.add("attack2", 16, addFrontImpulse(10.0f));
  t.add("attack2", 16, strikes[0]);
  t.add("attack2", 17, swing, FOOT);
  t.add("attack2", 32, step, FOOT);
  t.add("attack2", 44, addFrontImpulse(10.0f));
  t.add("attack2", 44, strikes[1]);
  t.add("attack2", 45, swing, FOOT);
  t.add("attack2", 59, step, FOOT);
  t.add("attack2", 84, strikes[2]);
  SpawnerFactory spin = shared(soundEffect("$LIB/player/twinblade/r1.wav"));
  // The spin sound repeats every 4 frames across strikes[2]'s window: 84, 88, …, 184. That makes
  // 26 rows, the last before the window closes at 187.
  for (int32_t frame = 84; frame < 187; frame += 4) t.add("attack2", frame, spin);

  t.add("attack3", 1, spawn(AnimatorMaker(&createGembrolMist)));
  t.add("attack3", 44, gembrolStrike(44, 69));
  t.add("attack4", 1, spawn(AnimatorMaker(&createGembrolBH)));
}

void gigaDammerlTimeline(Timeline& t, const std::shared_ptr<wux::video::Armature>& armature) {
  // A null armature throws before dammerlHeadTrajectory is asked for a path.
  if (!armature) throw std::invalid_argument("giga_dammerl: timeline without an armature");
  // The path is only read while the rows are made.
  auto head = dammerlHeadTrajectory(armature);
  gigaDammerlTimeline(t, armature, *head);
}

void gigaDammerlTimeline(Timeline& t, const std::shared_ptr<wux::video::Armature>& armature,
                         const wux::video::TrajectoryVertices& head) {
  SpawnerFactory step = bigStep();
  SpawnerFactory swing = shared(soundEffect("$LIB/se/greatswing.wav"));
  t.add("run", 1, step, {-0.5f, 0.5f, -2.8f});
  t.add("run", 21, step, {0.5f, 0.5f, -2.8f});
  t.add("attack2_start", 1, soundEffect("$LIB/se/houkou.wav"));
  t.add("attack2_run", 1, step, {-0.5f, 0.5f, -2.8f});
  t.add("attack2_run", 11, step, {0.5f, 0.5f, -2.8f});

  t.add("attack0", 11, swing);
  t.add("attack0", 23, groundSlam(), {-0.35f, 2.39f, -2.8f});

  for (int32_t i = 0; i < 4; ++i)
    t.add("attack3", 3 + 6 * i, step, {i % 2 == 0 ? 0.5f : -0.5f, -0.5f, -2.8f});
  t.add("attack3", 24, soundEffect("$LIB/se/houkou.wav"));
  SpawnerFactory particle = shared(spawn(AnimatorMaker(&createPertiwelParticle)));
  // A path with no vertex at all gives no point: its rows are left out
  // rather than read beyond its end.
  const bool anyHead = !head.vertices.empty();
  // The head is sampled every other frame from 25 to 61, which is 19 samples. A frame for which
  // dammerlHeadPoint gives nothing is skipped, not placed at some default point.
  for (int32_t frame = 25; frame <= 61 && anyHead; frame += 2) {
    const std::optional<Vector3> p = dammerlHeadPoint(head, frame);
    if (!p) continue;
    // The direction runs from the origin toward the head point's x and y, with z fixed at −0.0625
    // before normalizing. A head point at x = y = 0 therefore still normalizes, to (0, 0, −1).
    Vector3 direction(p->x, p->y, -0.0625f);
    direction.normalize();
    // Frames 25 to 45 start particles only. From 47 each row also starts a breath, from a new pool
    // per row, packed with the shared particle pool.
    if (frame < 47)
      t.add("attack3", frame, particle, *p, direction);
    else
      t.add("attack3", frame, pack(particle, spawn(AnimatorMaker(&createDammerlBreath))), *p,
            direction);
  }

  t.add("attack4", 13, swing);
  SpawnerFactory bullet = shared(pack(spawn(AnimatorMaker(&createDammerlBullet)),
                                      soundEffect("$LIB/player/twinblade/r1.wav")));
  // Eleven bullets fire 4 frames apart, from 49 to 89. They use one shared pool and one fixed
  // point.
  for (int32_t frame = 49; frame <= 89; frame += 4)
    t.add("attack4", frame, bullet, {0.0f, 2.62f, 1.27f});

  t.add("attack5", 5, swing);
  t.add("attack5", 19, spawn(AnimatorMaker(&createDammerlKamitsuki)));
  // The bite strike runs from frame 19 to 24 with damage 1/2, and its flags are the reverse of
  // gembrol's. Its segment runs 2.428 units along y, from y = 1.0 to 3.428.
  t.add("attack5", 19,
        {1.46f,
         19,
         24,
         {1, 2},
         0.4f,
         5.0f,
         false,
         true,
         {0.0f, 1.0f, -1.54f},
         {0.0f, 3.428f, -1.54f},
         1});

  t.add("attack6", 30, swing);
  SpawnerFactory sounding =
      spawn(AnimatorMaker([](Animator* boss) { return createDammerlBrenvolo(true, boss); }));
  SpawnerFactory silent = shared(
      spawn(AnimatorMaker([](Animator* boss) { return createDammerlBrenvolo(false, boss); })));
  // Twelve entities start at frame 33, at 30° steps around a ring of radius 1 at z = −2.3, each
  // facing outward. Only l = 0 takes sounding; the other eleven share the one silent pool.
  for (int32_t l = 0; l < 12; ++l) {
    const float b = 2.0f * PI_F * float(l) / 12.0f;
    t.add("attack6", 33, l == 0 ? sounding : silent, {std::cos(b), std::sin(b), -2.3f},
          {std::cos(b), std::sin(b), 0.0f});
  }
  t.add("attack6", 120, soundEffect("$LIB/se/houkou.wav"));
  // The lambda holds its own copy of the armature shared_ptr, so the armature lives as long as
  // this spawner.
  t.add("attack6", 122, spawn(AnimatorMaker([armature](Animator* boss) {
          return createDammerlHoukou(armature, boss);
        })));
}

void hendrelTimeline(Timeline& t) {
  t.add("run", 2, runningSmoke(), {0.06f, 0.05f, -0.5f});
  t.add("run", 9, runningSmoke(), {-0.06f, 0.05f, -0.5f});
  t.add("attack0_start", 36, soundEffect("$LIB/se/gekitotu.wav"));
  t.add("attack0_start", 44, soundEffect("$LIB/se/sidou.wav"));
  t.add("attack1", 0, spawn(AnimatorMaker(&createDorventasama)));
  t.add("attack1", 0, soundEffect("$LIB/se/dorventasama.wav"));
  // Each slam is a two-frame strike along its line from 1.44 to 9.71 units out, with an effect at
  // the far end. For example, i = 1 at frame 72 strikes from (1.44, 0, 0.7) to (9.71, 0, 0.7). The
  // strike's last value is 0, where every other strike here uses 1.
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t frame = HENDREL_SLAM_FRAMES[i];
    const float dx = HENDREL_LINES[i][0];
    const float dy = HENDREL_LINES[i][1];
    t.add("attack1", frame,
          {0.5f,
           double(frame),
           double(frame + 2),
           {1, 1},
           HIT_STOP,
           5.0f,
           false,
           true,
           {1.44f * dx, 1.44f * dy, 0.7f},
           {9.71f * dx, 9.71f * dy, 0.7f},
           0});
    t.add("attack1", frame, spawn(AnimatorMaker(&createVirleshTatakitsukeEffect)),
          {9.71f * dx, 9.71f * dy, 0.7f});
  }
}

void nalveTimeline(Timeline& t) {
  for (int32_t frame : {4, 14}) t.add("run", frame, runningSmoke(), {0.0f, 0.0f, -0.5f});
  SpawnerFactory swing = shared(soundEffect("$LIB/se/greatswing.wav"));
  t.add("attack0", 1,
        spawn(AnimatorMaker([](Animator* boss) { return createNalveEffect(0, boss); })));
  t.add("attack0", 14, swing);
  // The row is added at the first frame of its own window, 18 to 20, both taken from RANGE. This
  // strike uses 12.0 where the others use 5.0.
  t.add("attack0", RANGE[0],
        {0.5f,
         double(RANGE[0]),
         double(RANGE[1]),
         {1, 1},
         0.4f,
         12.0f,
         true,
         true,
         {0.0f, 0.0f, 0.0f},
         {0.0f, 4.0f, 0.0f},
         1});
  t.add("attack1", 1,
        spawn(AnimatorMaker([](Animator* boss) { return createNalveEffect(1, boss); })));
  t.add("attack1", 18, swing);
  t.add("attack1", 22, groundSlam(), {-0.16f, 0.4f, -0.5f});
}

}  // namespace qel
