/*
 * Builds the small enemy shots and the spawner factories that fire them. Four spirit shots share
 * spiritShot, which turns a SpiritShot record into a moving particle cloud with a sphere attacker,
 * a collision transition and a terminator; only colors, sizes and timings differ. Fairy bullets
 * are state machines tied to their fairy's animation and hand, with child particle Animators
 * synced to restart with them. The maid's boomerang keeps its trajectory record alive through a
 * capturing updater.
 */
#include "qel/enemies/shots.h"

#include <memory>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/core/random.h"
#include "qel/core/transitions.h"
#include "qel/core/units.h"
#include "qel/enemies/enemybuilder.h"
#include "qel/enemies/timelines.h"
#include "qel/players/effects.h"
#include "qel/renderers/effect.h"
#include "qel/renderers/meshes.h"
#include "qel/renderers/simpleanimation.h"
#include "qel/renderers/skinnedmesh.h"
#include "qel/renderers/streaks.h"
#include "qel/starters/shots.h"
#include "qel/updaters/attachments.h"
#include "qel/updaters/attack.h"
#include "qel/updaters/component.h"
#include "qel/updaters/components.h"
#include "qel/updaters/dispatch.h"
#include "qel/updaters/enemymotions.h"
#include "qel/updaters/templates.h"
#include "wux/base/curry.h"
#include "wux/file/path.h"
#include "wux/system/scene.h"
#include "wux/video/texture.h"

namespace qel {

namespace {

constexpr float SHOT_FREEZE = 8.0f / 30.0f;
constexpr float SHOT_KNOCK = 4.0f;
constexpr Color SPIRIT_DARK{0, 0, 0, 255};
constexpr Color SPIRIT_LIGHT{128, 0, 224, 255};
// First and second particle colors, chosen by createHighOnryouShot from its kind; BAKU_COLORS
// below is used the same way.
constexpr Color NEN_COLORS[2] = {{27, 104, 41, 255}, {61, 61, 66, 255}};
constexpr Color BAKU_COLORS[2] = {{100, 64, 0, 255}, {75, 75, 19, 255}};

// The spirit-shot family: 32 emitters four times on the corners of a cube
// of half-size L, trailing back along the flight and slightly up.
struct SpiritShot {
  // Used both for moveForward and for the emitters' backward drift.
  float speed;
  float size;
  float emitTime;  // the shot lives LIFE + emitTime
  Color first, second;
  // Radius of the moving sphere attacker; it equals size in every shot here.
  float radius;
};
constexpr int32_t SPIRIT_N = 32;
constexpr float SPIRIT_RANDOM = 0.5f;
constexpr float SPIRIT_LIFE = 0.5f;
constexpr float SPIRIT_L = 0.2f;
constexpr float SPIRIT_MARGIN = 0.5f;

ParticleEmitters spiritEmitters(float speed) {
  auto list = std::make_shared<std::vector<ParticleEmitter>>();
  for (int32_t i = 0; i < SPIRIT_N; ++i) {
    // Bits 0, 1 and 2 of i pick the signs of x, y and z: i = 5 (binary 101) gives (+L, −L, +L). i
    // and i + 8 share a corner, so each of the eight corners gets four emitters.
    const auto sign = [&](int32_t bit) { return (i >> bit) & 1 ? SPIRIT_L : -SPIRIT_L; };
    // Every emitter has the same velocity: −speed along y and 0.4 along z.
    list->push_back({Vector3(sign(0), sign(1), sign(2)), Vector3(0.0f, -speed, 0.4f)});
  }
  return list;
}

Animator* spiritShot(const SpiritShot& s, Animator* owner) {
  // A collision moves the shot to frame 100 of "stand".
  Animator* shot =
      Animator::create(*owner->scene, nullptr, "stand",
                       particle(ParticleShape::smoke, s.size, SPIRIT_RANDOM, SPIRIT_LIFE,
                                spiritEmitters(s.speed), s.emitTime, s.first, s.second),
                       moveForward(s.speed), movingSphereAttacker(owner, s.radius, SPIRIT_MARGIN),
                       hitTransition(100, "stand"), terminator(SpawnerFactory()));
  // Same freeze, knockback and angle as setShotHit, set after create because lightHit builds the
  // handler from the shot.
  shot->attack.freeze = SHOT_FREEZE;
  shot->attack.knockback = SHOT_KNOCK;
  shot->attack.angle = 0.0f;
  shot->collision.handler = lightHit()(shot);
  return shot;
}

}  // namespace

// Wraps a single collides() transition from the states in from to the given frame of to.
Animator::UpdaterFactory hitTransition(int32_t frame, std::string to,
                                       std::vector<std::string> from) {
  return transitions({TransitionSource{std::move(from), {frame, std::move(to)}, collides()}});
}

Animator* createOnryouShot(float v, Animator* owner) {
  return spiritShot({v, 0.4f, 2.0f, SPIRIT_DARK, SPIRIT_LIGHT, 0.4f}, owner);
}

Animator* createHighOnryouShot(std::string_view kind, Animator* owner) {
  // Only the exact kind "hitodama_baku" takes BAKU_COLORS; any other string, the empty one
  // included, takes NEN_COLORS.
  const Color* colors = kind == "hitodama_baku" ? BAKU_COLORS : NEN_COLORS;
  Animator* shot = spiritShot({10.0f, 0.4f, 1.0f, colors[0], colors[1], 0.4f}, owner);
  // linkSE's result is not used; the shot itself is returned.
  linkSE(shot, "$LIB/se/swing.wav");
  return shot;
}

// Same colors and emit time as the onryou shot, but at a fixed speed of 10, with size and radius
// 1.2.
Animator* createTaikoShot(Animator* owner) {
  return spiritShot({10.0f, 1.2f, 2.0f, SPIRIT_DARK, SPIRIT_LIGHT, 1.2f}, owner);
}

Animator* createWasureShot(Animator* owner) {
  return spiritShot({10.0f, 1.2f, 1.0f, {50, 53, 92, 255}, {56, 56, 51, 255}, 1.2f}, owner);
}

namespace {

constexpr Vector3 FAIRY_HAND(0.0f, 0.9f, 0.0f);
// Builds a fresh list on each call, so no two trails share an emitter vector.
ParticleEmitters bulletTrailEmitters() {
  return std::make_shared<std::vector<ParticleEmitter>>(tetrahedronEmitters(16, 0.2f, 8.0f, 4.0f));
}

// The trail that follows a bullet and restarts with it.
void addBulletTrail(Animator* bullet, Color first, Color second) {
  Animator* trail = Animator::create(
      *bullet->scene, nullptr, "stand",
      particle(ParticleShape::smoke, 0.2f, 0.5f, 3.0f, bulletTrailEmitters(), 4.0f, first, second),
      syncParent(bullet, Vector3(0.0f, 0.0f, 0.0f)), terminator(SpawnerFactory()));
  // Drawn one priority step above its bullet.
  trail->priority = bullet->priority + 1;
  trail->sync(bullet);
}

void setShotHit(Animator* shot) {
  shot->attack.freeze = SHOT_FREEZE;
  shot->attack.knockback = SHOT_KNOCK;
  shot->attack.angle = 0.0f;
  shot->collision.handler = lightHit()(shot);
}

}  // namespace

// Starts in "attack1", following the fairy's animation, hand and facing. When that animation ends,
// it switches to "wb" and flies at 10 units a second with a 0.5 sphere attack. After 1.0 s, or at
// a collision, it moves to "end", where the terminator runs.
Animator* createWaterBullet(Animator* fairy) {
  Animator* bullet = Animator::create(
      *fairy->scene, nullptr, "attack1",
      loadBillboard(armatureOf("$LIB/enemy/water_fairy/water_bullet_armature.wuxa"),
                    {"$LIB/enemy/water_fairy/waterbullet.wuxm"}),
      transitions({{{"attack1"}, {0, "wb"}, animationEnds()},
                   {{"wb"}, {0, "end"}, elapses(1.0)},
                   {{}, {0, "end"}, collides()}}),
      updaters({{{"attack1"}, animationSynchronizer(fairy)},
                {{"attack1"}, syncParent(fairy, FAIRY_HAND)},
                {{"attack1"}, syncParentOrientation()},
                {{"wb"}, moveForward(10.0f)},
                {{"wb"}, movingSphereAttacker(fairy, 0.5f)},
                {{"end"}, terminator(SpawnerFactory())}}));
  bullet->parent = fairy;
  setShotHit(bullet);
  addBulletTrail(bullet, {192, 224, 255, 255}, {64, 64, 64, 255});
  return bullet;
}

// Same three-state shape as the water bullet, with "wb_start", "wb" and "wb_end". Here the hit is
// a MovingSphereAttacker component built from 1.0 and 3/4.
Animator* createLeafBullet(Animator* fairy) {
  Animator* bullet = Animator::create(
      *fairy->scene, nullptr, fairy, "wb_start",
      loadMesh(armatureOf("$LIB/enemy/leaf_fairy/armature_bullet.wuxa"),
               std::vector<std::string>{"$LIB/enemy/leaf_fairy/leafbullet.wuxm"}),
      transitions({{{"wb"}, {0, "wb_end"}, collides()},
                   {{"wb"}, {0, "wb_end"}, elapses(1.0)},
                   {{"wb_start"}, {0, "wb"}, animationEnds()}}),
      updaters({{{"wb_start"}, animationSynchronizer(fairy)},
                {{"wb_start"}, syncParentOrientation(fairy, FAIRY_HAND)},
                {{"wb_end"}, terminator(SpawnerFactory())},
                {{"wb"}, moveForward(10.0f)},
                {{"wb"}, toComponent<MovingSphereAttacker, 2>(1.0f, Fraction{3, 4})}}));
  setShotHit(bullet);
  addBulletTrail(bullet, {0, 160, 0, 255}, {128, 224, 64, 255});
  return bullet;
}

Animator* createFireFairyBullet(Animator* fairy) {
  constexpr float R = 0.7f;
  // Eight emitters at radius 0.5 × fraction() in random directions, each moving outward at its own
  // distance per second.
  auto ball = std::make_shared<std::vector<ParticleEmitter>>();
  for (int32_t i = 0; i < 8; ++i) {
    const float r = 0.5f * float(fraction());
    const float a = 2.0f * PI_F * float(fraction());
    const Vector3 p(r * std::cos(a), r * std::sin(a), 0.0f);
    ball->push_back({p, p});
  }
  auto flames = std::make_shared<std::vector<ParticleEmitter>>();
  for (int32_t i = 0; i < 12; ++i) {
    // Each pair shares an angle step of 4π/11, and odd i is turned by a half turn: i = 2 and 3
    // give 4π/11 and 4π/11 + π.
    const float a = float(i / 2) * 4.0f * PI_F / 11.0f + (i % 2 == 1 ? PI_F : 0.0f);
    const Vector3 p(0.4f * std::cos(a), 0.4f * std::sin(a), 0.0f);
    // Radius 0.4 times 1/0.4 gives each flame a speed of 1 unit a second outward.
    flames->push_back({p, p * (1.0f / 0.4f)});
  }
  // Sits R = 0.7 above the fairy's origin on y and hits with an explosion attacker of the same
  // radius R.
  Animator* bullet =
      Animator::create(*fairy->scene, nullptr, fairy, "stand",
                       particle(ParticleShape::smoke, 0.5f, 0.5f, 1.0f, ball, -1.0f,
                                {255, 255, 0, 255}, {255, 255, 192, 255}),
                       syncParent(fairy, Vector3(0.0f, R, 0.0f)),
                       toComponent<ExplosionAttacker, 4>(R, Fraction{1, 1}, 0.0f, uint32_t(1)),
                       syncAnimation(fairy, "attack1"));
  bullet->priority = fairy->priority + 1;
  setShotHit(bullet);
  // The red flame layer is created with the bullet as owner, one priority step above it, and
  // synced so it restarts with the bullet.
  Animator* second = Animator::create(*fairy->scene, nullptr, bullet, "stand",
                                      particle(ParticleShape::smoke, 0.4f, 0.5f, 1.0f, flames,
                                               -1.0f, {255, 0, 0, 255}, {255, 160, 64, 255}),
                                      syncParent(bullet, Vector3(0.0f, 0.0f, 0.0f)));
  second->priority = bullet->priority + 1;
  second->sync(bullet);
  return bullet;
}

Animator* createMaidBoomerang(Animator* maid) {
  constexpr int32_t F = 43;
  // 43 frames at 30 frames a second, about 1.43 s, is the length of the "run" animation.
  constexpr float T = float(F) / 30.0f;
  auto trail = std::make_shared<BallTrajectory>();
  trail->points.resize(32);
  trail->width = 0.25f;
  trail->texture = wux::video::Texture::Cached(wux::file::Path("$LIB/player/trajectory.png"));
  std::vector<EventSource> whooshes;
  // Integer division spreads the four whooshes over F: frames 1, 11, 22 and 33.
  for (int32_t i = 0; i < 4; ++i)
    whooshes.push_back({"run", double(F * i / 4 + 1), Vector3(0.0f, 0.0f, 0.0f),
                        Vector3(0.0f, 1.0f, 0.0f), soundEffect("$LIB/player/twinblade/r1.wav")});
  auto mesh = loadFirstMesh("$LIB/enemy/maid_boomerang/boomerang.wuxm", graphicContextOf(maid));
  // BallTrajectoryUpdater gets a raw pointer to the trail. The capturing updater at the end holds
  // the shared_ptr and passes the state s through unchanged.
  Animator* boomerang = Animator::create(
      *maid->scene, nullptr, maid, "run",
      pack(loadMesh(mesh, {animation("run", T, {linearRotation(8.0f, Vector3(0, 0, 1))})}),
           ballTrajectoryRenderer(trail)),
      events(std::move(whooshes)), animationSynchronizer(maid),
      toComponent<BoomerangMotion, 1>(8.0f), movingSphereAttacker(maid, 0.5f),
      toComponent<BallTrajectoryUpdater, 1>(trail.get()), terminator(SpawnerFactory()),
      // The trail record lives as long as the boomerang.
      pass(Animator::Updater([trail](int32_t s, Animator*, Animator::Context*) { return s; })));
  boomerang->priority = maid->priority + 1;
  boomerang->attack.freeze = 0.4f;
  boomerang->attack.knockback = 8.0f;
  boomerang->attack.angle = 0.0f;
  boomerang->collision.handler = lightHit()(boomerang);
  return boomerang;
}

// Forwards to the overload that takes a SpiritShotMaker, with createOnryouShot as the maker.
SpawnerFactory shotOnryou(float v) { return shotOnryou(v, SpiritShotMaker(&createOnryouShot)); }

// Same pattern for the taiko shot, through an AnimatorMaker.
SpawnerFactory shotTaikoOnryou() { return shotTaikoOnryou(AnimatorMaker(&createTaikoShot)); }

}  // namespace qel
