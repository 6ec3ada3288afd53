/*
 * Builds the udrel wind attacks as animators from ribbon records, whirlwind meshes, smoke
 * particles and strikers. ribbons() makes an empty record and addItem() appends one item per
 * curve; each curve is a function of the item's time t, with its fixed leading arguments bound by
 * curry. polylineParticle turns a record into a renderer. Each maker creates one animator in the
 * owner's scene. A child made by another maker is attached through addEvent with
 * Animator::enterWithAnimator, so it is built together with its parent. Most of these animators
 * copy the owner's orientation and animation, and each carries a terminator.
 */
#include "qel/players/udrel.h"

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/core/transitions.h"
#include "qel/core/units.h"
#include "qel/players/effects.h"
#include "qel/players/swordtrails.h"
#include "qel/renderers/effect.h"
#include "qel/renderers/meshcomponent.h"
#include "qel/renderers/meshes.h"
#include "qel/renderers/streaks.h"
#include "qel/updaters/attachments.h"
#include "qel/updaters/attack.h"
#include "qel/updaters/components.h"
#include "qel/updaters/sphereattackers.h"
#include "qel/updaters/templates.h"
#include "qel/updaters/weaponmotions.h"
#include "wux/file/path.h"
#include "wux/video/material.h"

namespace qel {

using wux::base::curry;
using wux::video::Color;

namespace {

// Also used as the run-to-end delay in whirlwind() and as the spread of the stream ribbons.
constexpr double WHIRL = 40.0 / 30.0;  // the whirlwind's "stand" and "run" hold
// Four frames at 30 per second, about 0.133 s. It is the life of every stream ribbon item and the
// first argument of the stream's WindStriker.
constexpr double STREAM_LIFE = 4.0 / 30.0;
const char* const TRAJECTORY = "$LIB/player/onehandsword/udrel/trajectory.png";
const char* const WIND_R2 = "$LIB/player/onehandsword/udrel/wind_r2.png";

using Curve = Delegate<Vector3(double)>;

// Only sets loop and spread; the record starts with no items until addItem fills it.
std::shared_ptr<PolylineParticle> ribbons(bool loop, double spread) {
  auto record = std::make_shared<PolylineParticle>();
  record->loop = loop;
  record->spread = spread;
  return record;
}

// Items keep the order in which they are pushed. Every item gets mode 0, and the curve is moved
// into it.
void addItem(PolylineParticle& record, double life, double width, Curve curve) {
  PolylineParticle::Item item;
  item.duration = life;
  item.width = width;
  item.mode = 0;
  item.curve = std::move(curve);
  record.items.push_back(std::move(item));
}

// A point of radius r in the xy plane at angle sweep·t. With sweep = 3π, t = 1/3 gives angle π,
// the point (−r, 0, 0); a negative sweep runs the same circle the other way.
Vector3 bladeRing(double r, double sweep, double t) {
  return Vector3(float(r * std::cos(sweep * t)), float(r * std::sin(sweep * t)), 0.0f);
}

// A horizontal point (x, y) tipped about the x axis by phi.
Vector3 tipped(double x, double y, double phi) {
  return Vector3(float(x), float(y * std::cos(phi)), float(y * std::sin(phi)));
}

// Over t from 0 to 1 the angle advances by π while the radius shrinks from 3 to 0; at t = 0.5 the
// radius is 1.5. Item i starts at i·GOLDEN_ANGLE and its plane is tipped by that same angle, which
// scatters the 64 items around the whirlwind.
Vector3 fallingSpiral(double i, double t) {
  const double theta = PI * t + i * GOLDEN_ANGLE;
  const double r = 3.0 * (1.0 - t);
  return tipped(r * std::cos(theta), r * std::sin(theta), i * GOLDEN_ANGLE);
}

// Two full turns over t from 0 to 1. The radius grows with i over the first items and is then held
// at 0.6: i = 0 gives 0.03, i = 9 gives 0.3, and i = 19 or more gives 0.6.
Vector3 smallCircle(double i, double t) {
  const double theta = 4.0 * PI * t;
  const double r = i < 20.0 ? 0.6 * (i + 1.0) / 20.0 : 0.6;
  return tipped(r * std::cos(theta), r * std::sin(theta), i * GOLDEN_ANGLE);
}

// Rises 15 units over t from 0 to 1, matching the 15.0 passed to WindStriker. The sideways offset
// widens from half of (a, b) at t = 0 to 1.5 times it at t = 1.
Vector3 stream(double a, double b, double t) {
  return Vector3(float(a * (0.5 + t)), float(15.0 * t), float(b * (0.5 + t)));
}

// The blade and its smoke both use this with UDREL_L_WIND_V, so they travel together.
Animator::UpdaterFactory moveForward2(double speed) { return toComponent<MoveForward2, 1>(speed); }

// The three animations of a whirlwind mesh: "stand" grows while turning,
// "run" turns, "end" shrinks; turn(angle) makes the rotation.
template <class Turn>
std::vector<SimpleAnimation> whirlAnimations(Turn turn, double first, double second) {
  // stand lasts WHIRL and grows from 0 to 1, run lasts 0.25 s and swells to 1.1, and end lasts
  // 0.25 s and shrinks to 0. first drives only stand's turn; second drives both run and end.
  return {animation("stand", WHIRL, {turn(float(first)), linearScale(0.0f, 1.0f)}),
          animation("run", 0.25, {turn(float(second)), linearScale(1.0f, 1.1f)}),
          animation("end", 0.25, {linearScale(1.0f, 0.0f), turn(float(second))})};
}

// Starts in stand, switches to run when stand's animation ends, and switches to end after WHIRL
// has elapsed in run. The terminator is registered only for end. Orientation and animation follow
// the owner, with y as the up axis.
Animator* whirlwind(Animator* owner, std::shared_ptr<wux::video::Mesh> mesh,
                    std::vector<SimpleAnimation> animations) {
  return Animator::create(
      *owner->scene, nullptr, owner, "stand", loadMesh(std::move(mesh), std::move(animations)),
      transitions({TransitionSource{{"stand"}, TransitionPosition{0, "run"}, animationEnds()},
                   TransitionSource{{"run"}, TransitionPosition{0, "end"}, elapses(WHIRL)}}),
      updaters({updaterSource({"end"}, terminator(SpawnerFactory()))}),
      syncParentOrientation(owner, Vector3(0.0f, 1.0f, 0.0f)), animationSynchronizer(owner));
}

// The ribbons of the charged stream, the item angle shifted by shift.
std::shared_ptr<PolylineParticle> streamRibbons(double shift) {
  // Each of the 40 items lives STREAM_LIFE, and the widths cycle 0.1, 0.16, 0.25.
  auto record = ribbons(false, WHIRL);
  const std::array<double, 3> widths = {0.1, 0.16, 0.25};
  for (int i = 0; i < 40; ++i) {
    // Two turns across the 40 items: i = 10 gives π + shift. The cosine is scaled by 0.5 and the
    // sine by 0.125, so the ring is flattened along z.
    const double angle = 4.0 * PI * double(i) / 40.0 + shift;
    addItem(*record, STREAM_LIFE, widths[size_t(i % 3)],
            curry(&stream, 0.5 * std::cos(angle), 0.125 * std::sin(angle)));
  }
  return record;
}

// Starts in run, copies the owner's orientation and animation, and carries a terminator.
Animator* followingRibbons(Animator* owner, RendererFactory renderer) {
  return Animator::create(*owner->scene, nullptr, owner, "run", std::move(renderer),
                          syncParentOrientation(owner, Vector3(0.0f, 1.0f, 0.0f)),
                          animationSynchronizer(owner), terminator(SpawnerFactory()));
}

}  // namespace

// k sets the sweep: k = 1 gives 3π and k = −1 gives −3π. The three rings have radii 1.5, 2 and
// 2.5, from (i − 1)·0.5 + UDREL_L_WIND_R, and widths 0.15, 0.3 and 0.1.
Animator* createUdrelLWind(int k, Animator* owner) {
  const double sweep = 3.0 * PI * double(k);
  auto record = ribbons(false, UDREL_L_WIND_T);
  const std::array<double, 3> RLIST = {0.15, 0.3, 0.1};
  for (int i = 0; i < 3; ++i)
    addItem(*record, UDREL_L_WIND_LIFE, RLIST[size_t(i)],
            curry(&bladeRing, double(i - 1) * 0.5 + UDREL_L_WIND_R, sweep));
  Animator* a = Animator::create(
      *owner->scene, nullptr, owner, "run",
      polylineParticle(record, TRAJECTORY, wux::video::BLEND_ALPHA),
      toComponent<RingStriker, 4>(UDREL_L_WIND_R, sweep, UDREL_L_WIND_LIFE, UDREL_L_WIND_W),
      moveForward2(UDREL_L_WIND_V), terminator(SpawnerFactory()));
  // One frame of hit freeze at 30 frames per second.
  a->attack.freeze = 1.0f / 30.0f;
  a->attack.knockback = 6.0f;
  // Set from k: k = 1 gives π/2 and k = −1 gives −π/2.
  a->attack.angle = float(double(k) * PI / 2.0);
  a->collision.handler = showCollisionEffect(a, hit1Effect());
  // The smoke is built now with the same sweep, so its emitters lie along the blade's arc.
  a->addEvent(curry(&Animator::enterWithAnimator, createUdrelLWindSmoke(sweep, owner)), nullptr);
  return linkSE(a, "$LIB/se/wind.wav");
}

// The owner only supplies the scene; the smoke is created without a parent.
Animator* createUdrelLWindSmoke(double angle, Animator* owner) {
  constexpr int N = 16;
  std::vector<ParticleEmitter> emitters(N);
  for (int i = 0; i < N; ++i) {
    // Emitter i sits at angle·i/16 on a circle of radius 2 and moves at speed 4, aimed π/4 behind
    // its position angle. With angle 3π, i = 8 gives θ = 1.5π. The last emitter stops at 15/16 of
    // the sweep.
    const double theta = angle * double(i) / double(N);
    emitters[size_t(i)] =
        ParticleEmitter{Vector3(float(2.0 * std::cos(theta)), float(2.0 * std::sin(theta)), 0.0f),
                        Vector3(float(4.0 * std::cos(theta - PI / 4.0)),
                                float(4.0 * std::sin(theta - PI / 4.0)), 0.0f)};
  }
  const Color grey{128, 128, 128, 255};
  return Animator::create(*owner->scene, nullptr, "stand",
                          particleEffect(ParticleShape::smoke, 0.25f, 0.5f, 0.25f,
                                         std::move(emitters), 0.3f, grey, grey),
                          moveForward2(UDREL_L_WIND_V), terminator(SpawnerFactory()));
}

// The stand turn is 8π, four turns, and run and end use 2π. The mesh is set to billboard and rolls
// about its default axis. The three children are each built here and attached as events.
Animator* createUdrelRWind(Animator* owner) {
  auto mesh = firstPart("$LIB/player/onehandsword/udrel/wind_r.wuxm", graphicContextOf(owner));
  mesh->material()->billboard = true;
  auto roll = [](float angle) { return linearRotation(angle); };
  Animator* a = whirlwind(owner, mesh, whirlAnimations(roll, 8.0 * PI, 2.0 * PI));
  for (Animator* child :
       {createUdrelRWind1(owner), createUdrelRWind2(owner), createUdrelRWind2b(owner)})
    a->addEvent(curry(&Animator::enterWithAnimator, child), nullptr);
  return linkSE(a, "$LIB/se/killer.wav");
}

// 64 falling-spiral items, each living 0.25 s, with widths cycling 0.05, 0.08, 0.03.
Animator* createUdrelRWind1(Animator* owner) {
  auto record = ribbons(false, 2.6667);
  const std::array<double, 3> widths = {0.05, 0.08, 0.03};
  for (int i = 0; i < 64; ++i)
    addItem(*record, 0.25, widths[size_t(i % 3)], curry(&fallingSpiral, double(i)));
  return followingRibbons(owner, polylineParticle(record, TRAJECTORY, wux::video::BLEND_ALPHA));
}

// 40 small circles living 0.2 s each, drawn with WIND_R2 and inverse additive blending.
Animator* createUdrelRWind2(Animator* owner) {
  auto record = ribbons(false, 2.6667);
  const std::array<double, 3> widths = {0.1, 0.16, 0.06};
  for (int i = 0; i < 40; ++i)
    addItem(*record, 0.2, widths[size_t(i % 3)], curry(&smallCircle, double(i)));
  return followingRibbons(owner,
                          polylineParticle(record, WIND_R2, wux::video::BLEND_INVERSE_ADDITIVE));
}

Animator* createUdrelRWind2b(Animator* owner) {
  auto mesh = firstPart("$LIB/player/onehandsword/udrel/wind_r2.wuxm", graphicContextOf(owner));
  // The same numbers as the first whirlwind, read as turns about the up axis.
  auto spin = [](float turns) { return linearRotation(turns, Vector3(0.0f, 0.0f, 1.0f)); };
  // This mesh's material is left as loaded; only the rotation axis differs from createUdrelRWind.
  return whirlwind(owner, mesh, whirlAnimations(spin, 8.0 * PI, 2.0 * PI));
}

Animator* createUdrelRWind3(Animator* owner) {
  // Ten events share one sound factory, firing in run at frames 1, 5, …, 37 (4j + 1).
  std::vector<EventSource> sounds;
  SpawnerFactory wind = play(wux::audio::Sound(wux::file::Path("$LIB/se/wind.wav")));
  for (int j = 0; j < 10; ++j) {
    EventSource e;
    e.animation = "run";
    e.frame = double(4 * j + 1);
    e.spawnerFactory = wind;
    sounds.push_back(std::move(e));
  }
  auto heal = std::make_shared<WindHeal>();
  // Starts in run, follows the owner's orientation and animation, and can hit a target repeatedly
  // through multiAttack(8u).
  Animator* a = Animator::create(
      *owner->scene, nullptr, owner, "run",
      polylineParticle(streamRibbons(0.0), WIND_R2, wux::video::BLEND_INVERSE_ADDITIVE),
      syncParentOrientation(owner, Vector3(0.0f, 1.0f, 0.0f)),
      toComponent<WindStriker, 3>(STREAM_LIFE, 15.0, 0.25), events(std::move(sounds)),
      multiAttack(8u), animationSynchronizer(owner), terminator(SpawnerFactory()));
  a->attack.freeze = 1.0f / 30.0f;
  a->attack.knockback = 4.0f;
  a->attack.angle = 0.0f;
  // Each collision goes to both the heal handler, bound to the owner, and the hit effect.
  a->collision.handler = cons(heal->initialize(owner), showCollisionEffect(a, hit1Effect()));
  // The second stream, RWind4, is built here and attached as an event.
  a->addEvent(curry(&Animator::enterWithAnimator, createUdrelRWind4(owner)), nullptr);
  return a;
}

// The same stream shape turned by π/2, drawn with TRAJECTORY and alpha blending, and following the
// owner.
Animator* createUdrelRWind4(Animator* owner) {
  return followingRibbons(
      owner, polylineParticle(streamRibbons(PI / 2.0), TRAJECTORY, wux::video::BLEND_ALPHA));
}

}  // namespace qel
