// The timed events of the bosses: their sounds, smoke, strikes and the
// attack entities they start at fixed frames of their animations.
#include <cmath>

#include "qel/core/units.h"
#include "qel/enemies/bossattacks.h"
#include "qel/enemies/bosstimelines_beams.h"
#include "qel/enemies/bosstimelines_spears.h"
#include "qel/enemies/bosstimelines_summons.h"
#include "qel/enemies/timelines.h"
#include "qel/players/lasers.h"
#include "qel/starters/spawners.h"

namespace qel {

namespace {

// Frames of folmek's "attack_r" at which it throws a spanner.
constexpr int32_t FOLMEK_THROW_FRAMES[4] = {5, 21, 39, 55};

// Puts a running-smoke event on "run" at each of the two frames, the first at the left offset and
// the second at the right; every caller here passes offsets that mirror each other in x.
void footsteps(Timeline& t, double first, double second, Vector3 left, Vector3 right) {
  t.add("run", first, runningSmoke(), left);
  t.add("run", second, runningSmoke(), right);
}

void folmek(Timeline& t) {
  footsteps(t, 5, 17, {0.05f, 0.1f, -0.5f}, {-0.05f, 0.1f, -0.5f});
  // The hammer starts at frame 0 so that it follows the whole of "attack_l" and covers both strike
  // windows. The two swing sounds are keyed to the first frame of each window in
  // FOLMEK_HAMMER_FRAMES, so they stay in step if the windows move.
  t.add("attack_l", 0, startFromPool({AnimatorMaker(&createFolmekHammer)}));
  t.add("attack_l", FOLMEK_HAMMER_FRAMES[0][0], soundEffect("$LIB/se/greatswing.wav"));
  t.add("attack_l", FOLMEK_HAMMER_FRAMES[1][0], soundEffect("$LIB/se/greatswing.wav"));
  // Each of the four throw frames packs a spanner start with a swing sound, both at the same hand
  // offset.
  for (int32_t frame : FOLMEK_THROW_FRAMES)
    t.add("attack_r", frame,
          pack(startFromPool({AnimatorMaker(&createSpanner)}), soundEffect("$LIB/se/swing.wav")),
          {0, 0.2f, 0});
}

void kovrel(Timeline& t) {
  // Two lasers start at frame 23, with angle -1 and angle 1, so they sweep in from opposite sides
  // towards the facing. The lambda captures angle by value, so each pooled laser keeps its own
  // side. The sound is added only once, for the pair.
  for (float angle : {-1.0f, 1.0f})
    t.add("laser", 23,
          startFromPool(
              {AnimatorMaker([angle](Animator* boss) { return createKovrelLaser(angle, boss); })}),
          {0, 0.7f, 0});
  t.add("laser", 23, soundEffect("$LIB/enemy/kovrel/laser.wav"));
  footsteps(t, 5, 17, {0.05f, 0.1f, -0.5f}, {-0.05f, 0.1f, -0.5f});
  t.add("spin", 13, soundEffect("$LIB/enemy/kovrel/spin.wav"));
  for (int32_t i = 0; i < 8; ++i) {
    // Eight fires are spaced 45° apart on a ring of radius 0.2 in the x-y plane. For example, i =
    // 2 gives a = π/2 and the offset {0, 0.2, 0}.
    const float a = float(i) * PI_F / 4.0f;
    t.add("spin", 13, startFromPool({AnimatorMaker(&createKovrelFire)}),
          {0.2f * std::cos(a), 0.2f * std::sin(a), 0.0f});
  }
}

void darvune(Timeline& t) {
  footsteps(t, 5, 17, {0.05f, 0.1f, -0.5f}, {-0.05f, 0.1f, -0.5f});
  t.add("attack_l", 2, soundEffect("$LIB/se/swing.wav"));
  t.add("attack_l1", 2, soundEffect("$LIB/se/swing.wav"));
  for (int32_t i = 0; i < 4; ++i) {
    // Four notes start at frames 8, 23, 38 and 53, each with its song at the same offset.
    t.add("attack_r", 8 + 15 * i, startFromPool({AnimatorMaker(&createOnpu)}), {0, 0.2f, 0});
    t.add("attack_r", 8 + 15 * i, soundEffect("$LIB/enemy/darvune/song.wav"), {0, 0.2f, 0});
  }
}

void garvel(Timeline& t) {
  footsteps(t, 5, 17, {0.05f, 0.1f, -0.5f}, {-0.05f, 0.1f, -0.5f});
  t.add("attack_l", 2, soundEffect("$LIB/se/swing.wav"));
  t.add("attack_l1", 1, soundEffect("$LIB/se/swing.wav"));
  t.add("attack_r", 1, startFromPool({AnimatorMaker(&createGarvelLaserParticle)}), {0, 1, 0});
  t.add("attack_r", 11, soundEffect("$LIB/se/swing.wav"));
  t.add("attack_r", 14, soundEffect("$LIB/se/chargeshot.wav"));
  for (int32_t i = 0; i < 4; ++i) {
    // a takes the values -45°, -15°, 15° and 45°, measured from +y towards +x. Each laser starts
    // 1.3 out along its own direction (sin a, cos a); for i = 0 that direction is about (-0.71,
    // 0.71).
    const float a = -PI_F / 4.0f + float(i) * PI_F / 6.0f;
    t.add("attack_r", 14, startFromPool({AnimatorMaker([](Animator* boss) {
            return createLaser(Fraction{1, 2}, 2, 10.0f, 0.2f, 0.25f, boss);
          })}),
          {1.3f * std::sin(a), 1.3f * std::cos(a), 0.0f}, {std::sin(a), std::cos(a), 0.0f});
  }
}

void gorvi(Timeline& t) {
  t.add("attack_l", 1, soundEffect("$LIB/se/greatswing.wav"));
  t.add("attack_l", 3, startFromPool({AnimatorMaker(&createGorviStrikeEffect)}), {0, 1, -0.7f});
  t.add("attack_l", 3,

        {1.0f, 3, 30, {1, 1}, 0.4f, 5.0f, true, true, {-0.3f, 1.7f, 0}, {0.3f, 1.7f, 0}, 1});
  // One factory, wrapped by shared, is handed to all six events.
  SpawnerFactory bullet = shared(
      pack(startFromPool({AnimatorMaker(&createGorviBullet)}), soundEffect("$LIB/se/swing.wav")));
  for (int32_t i = 0; i < 6; ++i) {
    // c runs from 45° to 135° in steps of 18°, a fan symmetric about +y. The bullets leave at
    // frames 2, 8, … 32, each starting 0.5 out along its own direction.
    const float c = PI_F / 4.0f + float(i) * PI_F / 10.0f;
    t.add("attack_r", 2 + 6 * i, bullet, {0.5f * std::cos(c), 0.5f * std::sin(c), 0.0f},
          {std::cos(c), std::sin(c), 0.0f});
  }
}

void lurbe(Timeline& t) {
  // The swing and bullet factories are each built once and shared by every event that uses them.
  // "attack_l" fires a bullet after each opening swing, at frames 6 and 46, and adds a swing with
  // an impulse at frames 21 and 41.
  SpawnerFactory swing = shared(soundEffect("$LIB/se/swing.wav"));
  SpawnerFactory bullet = shared(startFromPool({AnimatorMaker(&createLurbeBullet)}));
  t.add("attack_l", 1, swing);
  t.add("attack_l", 6, bullet);
  t.add("attack_l", 21, swing);
  t.add("attack_l", 21, addStrikeImpulse(4.0f));
  t.add("attack_l", 27,
        {1.0f, 27, 32, {1, 1}, 0.4f, 5.0f, true, true, {-0.3f, 1, 0}, {0.3f, 1, 0}, 1});
  t.add("attack_l", 41, swing);
  t.add("attack_l", 41, addStrikeImpulse(4.0f));
  t.add("attack_l", 46, bullet);
  t.add("attack_r", 1, swing);
  t.add("attack_r", 15, startFromPool({AnimatorMaker(&createLurbeLaser)}), {0, 1, 0});
}

void gersk(Timeline& t) {
  // The colour of laser k of the fan.
  constexpr BeamColor COLORS[9] = {BeamColor::purple, BeamColor::green, BeamColor::yellow,
                                   BeamColor::red,    BeamColor::line,  BeamColor::red,
                                   BeamColor::yellow, BeamColor::green, BeamColor::purple};
  t.add("attack0", 20, soundEffect("$LIB/enemy/pembrik_z/walk.wav"));
  SpawnerFactory swing = shared(soundEffect("$LIB/se/swing.wav"));
  // Each of frames 40, 46 and 90 gets both the shared swing sound and an impulse of 4.
  for (int32_t frame : {40, 46, 90}) {
    t.add("attack0", frame, swing);
    t.add("attack0", frame, addStrikeImpulse(4.0f));
  }
  t.add("attack0", 98, {0.5f, 98, 120, {5, 4}, 0.4f, 5.0f, true, true, {0, 0, 0}, {0, 2.1f, 0}, 1});
  for (int32_t frame : {1, 13, 25}) t.add("attack1", frame, swing);
  t.add("attack1", 40, soundEffect("$LIB/player/volmitar/r/shot.wav"));
  for (int32_t k = 0; k < 9; ++k) {
    // u runs from -1 to 1 in steps of 0.25 and a from +40° to -40°. The lasers start at x = -u, so
    // k = 0 starts at x = 1 and aims at about (0.64, 0.77), making the fan spread outward. COLORS
    // is symmetric about k = 4.
    const float u = float(k - 4) / 4.0f;
    const float a = -40.0f * PI_F / 180.0f * u;
    ColorLaser laser;
    laser.color = COLORS[k];
    laser.damage = Fraction{5, 4};
    laser.range = 10.0f;
    laser.radius = 0.25f;
    laser.time = 1.0f;
    // laser is captured by copy, so the nine entities share damage, range, radius and time and
    // differ only in colour, start and direction.
    t.add("attack1", 40,
          startFromPool({AnimatorMaker([laser](Animator* owner) { return laser.create(owner); })}),
          {-u, 1.52f, 0.0f}, {std::sin(a), std::cos(a), 0.0f});
  }
}

void nuvra(Timeline& t) {
  t.add("attack_l", 7, soundEffect("$LIB/se/greatswing.wav"));
  t.add("attack_l", 13, startFromPool({AnimatorMaker(&createNuvraneStrikeEffect)}), {0, 1, -0.7f});
  t.add("attack_l", 13,

        {1.0f, 3, 30, {1, 1}, 0.4f, 5.0f, true, true, {-0.3f, 1.7f, 0}, {0.3f, 1.7f, 0}, 1});
  t.add("attack_r", 7, soundEffect("$LIB/se/swing.wav"));
  for (int32_t i = 0; i < 4; ++i) {
    // amplitude takes the values -3, -1, 1 and 3, so four bullets leave from one point at frame 12
    // and swing apart to either side.
    const float amplitude = float(2 * i - 3);
    t.add("attack_r", 12, startFromPool({AnimatorMaker([amplitude](Animator* owner) {
            return createNuvraneBullet(amplitude, owner);
          })}),
          {0, 0.5f, 0});
  }
}

void wolb(Timeline& t) {
  t.add("attack_r", 1, startFromPool({AnimatorMaker(&createSkinnedWolbKabocha)}));
  // The rolling pumpkin starts at frame 41, the frame until which the held one stays, so one takes
  // over from the other.
  t.add("attack_r", 41, startFromPool({AnimatorMaker(&createWolbKabocha)}), {0, 0.2f, -0.4f});
}

void vaskurn(Timeline& t) {
  // The throw runs in order: smoke at frame 1, the snowman at 3, the impulse at 10 and the swing
  // sound at 12.
  t.add("attack_r", 1, startFromPool({AnimatorMaker(&createVaskurnSnowmanSmoke)}));
  t.add("attack_r", 3, startFromPool({AnimatorMaker(&createVaskurnSnowman)}));
  t.add("attack_r", 10, addStrikeImpulse(4.0f));
  t.add("attack_r", 12, soundEffect("$LIB/se/greatswing.wav"));
}

void virlesh(Timeline& t) {
  footsteps(t, 4, 13, {0.05f, 0.1f, -0.5f}, {-0.05f, 0.1f, -0.5f});
  t.add("attack0", 16, soundEffect("$LIB/se/greatswing.wav"));
  t.add("attack0", 37, addStrikeImpulse(5.0f));
  t.add("attack0", 41, soundEffect("$LIB/se/greatswing.wav"));
  t.add("attack0", 46, startFromPool({AnimatorMaker(&createVirleshTatakitsukeEffect)}),
        {0, 2.5f, -0.7f});
  SpawnerFactory pillar = shared(startFromPool({AnimatorMaker(&createVirleshPlummendarFall)}));
  for (int32_t i = 0; i < 8; ++i) {
    const float a = float(i) * PI_F / 4.0f;
    // The pillars stand on a circle of radius 2 centred 4 ahead of the boss. 83 * i / 7 is integer
    // division, which gives frames 41, 52, 64, 76, 88, 100, 112 and 124; the gaps alternate
    // between 11 and 12, and the last lands exactly 83 frames after the first.
    t.add("attack1", 41 + 83 * i / 7, pillar,
          {2.0f * std::cos(a), 2.0f * std::sin(a) + 4.0f, -0.7f});
  }
}

}  // namespace

// Builds a Timeline over the build's event and strike tables, then adds events by exact match on
// the source's name; any other name adds nothing. Only giga_dammerl's timeline also receives the
// armature.
void addBossTimeline(EnemyBuild& b) {
  Timeline t{b.tables.events, b.tables.strikes};
  const std::string& name = b.source->name;
  if (name == "folmek")
    folmek(t);
  else if (name == "kovrel")
    kovrel(t);
  else if (name == "darvune")
    darvune(t);
  else if (name == "garvel")
    garvel(t);
  else if (name == "gersk")
    gersk(t);
  else if (name == "gorvi")
    gorvi(t);
  else if (name == "lurbe")
    lurbe(t);
  else if (name == "nuvra")
    nuvra(t);
  else if (name == "wolb")
    wolb(t);
  else if (name == "vaskurn")
    vaskurn(t);
  else if (name == "virlesh")
    virlesh(t);
  else if (name == "belvasho")
    belvashoTimeline(t);
  else if (name == "gembrol")
    gembrolTimeline(t);
  else if (name == "giga_dammerl")
    gigaDammerlTimeline(t, b.armature);
  else if (name == "hendrel")
    hendrelTimeline(t);
  else if (name == "nalve")
    nalveTimeline(t);
  else if (name == "pelmu")
    pelmuTimeline(t);
  else if (name == "pindrel")
    pindrelTimeline(t);
  else if (name == "zorvalna")
    zorvalnaTimeline(t);
  else if (name == "plosso")
    addPlossoTimeline(t);
  else if (name == "pembrik_z")
    addPembrikZTimeline(t);
  else if (name == "nollo")
    addNolloTimeline(t);
}

}  // namespace qel
