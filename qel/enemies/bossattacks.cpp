/*
 * Builds the animators that bosses spawn for their attacks: bullets and particle clouds that fly
 * and hit, beams, strike effects synced to the boss, and thrown or summoned objects. Each factory
 * calls Animator::create with a renderer and a list of updater factories. It then sets attack
 * values through setHit, which must follow creation because it builds the collision handler from
 * the animator. Most spawned animators draw one priority above their boss or bullet, and most end
 * through a terminator.
 */
#include "qel/enemies/bossattacks.h"

#include <cmath>
#include <string>

#include "qel/core/combinators.h"
#include "qel/core/input.h"
#include "qel/core/random.h"
#include "qel/core/transitions.h"
#include "qel/core/units.h"
#include "qel/enemies/enemybuilder.h"
#include "qel/enemies/shots.h"
#include "qel/players/effects.h"
#include "qel/players/groundattacks.h"
#include "qel/renderers/beam.h"
#include "qel/renderers/effect.h"
#include "qel/renderers/meshes.h"
#include "qel/renderers/nametag.h"
#include "qel/renderers/shadow.h"
#include "qel/renderers/simpleanimation.h"
#include "qel/renderers/skinnedmesh.h"
#include "qel/renderers/trail.h"
#include "qel/updaters/attached.h"
#include "qel/updaters/attachments.h"
#include "qel/updaters/attack.h"
#include "qel/updaters/component.h"
#include "qel/updaters/components.h"
#include "qel/updaters/dispatch.h"
#include "qel/updaters/enemymotions.h"
#include "qel/updaters/templates.h"
#include "wux/file/path.h"
#include "wux/system/scene.h"
#include "wux/video/texture.h"

namespace qel {

namespace {

// What keeps the hammer's own Input alive with it.
int32_t keepInput(std::shared_ptr<Input>&, int32_t state, Animator*, Animator::Context*) {
  // The state is returned unchanged; only the bound pointer matters.
  return state;
}

// A skinned effect playing the boss's animation at the boss's time.
Animator* timedEffect(Animator* boss, const char* armature, const char* mesh,
                      const char* animation) {
  // The effect's timer follows the boss's time in the named animation, and the effect stays on the
  // boss's position with no offset.
  Animator* effect =
      Animator::create(*boss->scene, nullptr, boss, animation,
                       loadMesh(armatureOf(armature), std::vector<std::string>{mesh}),
                       toComponent<AnimationTimeSynchronizer, 1>(std::string(animation)),
                       syncParent(boss, Vector3(0.0f, 0.0f, 0.0f)));
  effect->priority = boss->priority + 1;
  return effect;
}

// n emitters on the corners of the tetrahedron, each with the velocity.
ParticleEmitters cornerEmitters(int32_t n, Vector3 velocity) {
  auto list = std::make_shared<std::vector<ParticleEmitter>>();
  // Corners repeat every four emitters, so 64 emitters put 16 on each corner.
  for (int32_t i = 0; i < n; ++i) list->push_back({TETRAHEDRON[i % 4], velocity});
  return list;
}

// A particle cloud flying from the boss, hitting during all but its last
// second; a hit moves it on to 100/30 s.
Animator* flyingCloud(Animator* boss, ParticleShape shape, float size, ParticleEmitters emitters,
                      Color first, Color second, Animator::UpdaterFactory steering) {
  constexpr float LIFE = 1.0f, T = 4.0f, VELOCITY = 5.0f;
  std::vector<Animator::UpdaterFactory> list;
  // An empty steering factory is skipped, as createOnpu passes; otherwise it is listed before the
  // forward move.
  if (steering) list.push_back(steering);
  list.push_back(moveForward(VELOCITY));
  // LIFE goes both to the attacker and to the particles.
  list.push_back(movingSphereAttacker(boss, size, LIFE));
  list.push_back(hitTransition(100, "stand"));
  list.push_back(terminator(SpawnerFactory()));
  Animator* cloud = Animator::create(*boss->scene, nullptr, boss, "stand",
                                     particle(shape, size, 0.5f, LIFE, emitters, T, first, second),
                                     std::span<const Animator::UpdaterFactory>(list));
  setHit(cloud, 8.0f / 30.0f, 4.0f, lightHit());
  return cloud;
}

}  // namespace

// The handler comes from calling effect on the animator, so setHit must run after create; the
// attack values are stored before it.
void setHit(Animator* a, float freeze, float knock, Animator::HandlerFactory effect, float angle) {
  a->attack.freeze = freeze;
  a->attack.knockback = knock;
  a->attack.angle = angle;
  a->collision.handler = effect(a);
}

namespace {

Animator* straightBullet(Animator* boss, const char* mesh, ParticleShape trailShape) {
  auto body = loadFirstMesh(mesh, graphicContextOf(boss));
  // The bullet is created without a parent and gets the boss as its parent afterwards. run leaves
  // for end after a 1 s count or on any collision, and collides clears every result bit it sees.
  // end, a 0.25 s shrink, carries the terminator.
  Animator* bullet = Animator::create(
      *boss->scene, nullptr, "run",
      loadMesh(body,
               {animation("run", 0.5, {linearRotation(16.0f * PI_F), linearScale(0.5f, 1.0f)}),
                animation("end", 0.25, {linearScale(1.0f, 0.0f)})}),
      transitions({{{"run"}, {0, "end"}, elapses(1.0)}, {{"run"}, {0, "end"}, collides()}}),
      updaters({{{"run"}, moveForward(10.0f)},
                {{"run"}, movingSphereAttacker(boss, 0.5f)},
                {{"end"}, terminator(SpawnerFactory())}}));
  bullet->parent = boss;
  setHit(bullet, 8.0f / 30.0f, 4.0f, lightHit());
  auto emitters = std::make_shared<std::vector<ParticleEmitter>>();
  for (int32_t i = 0; i < 16; ++i) {
    const Vector3 p = TETRAHEDRON[i % 4];
    // The velocity stretches each corner eight times in x and four times in y, with none in z.
    emitters->push_back({p, Vector3(8.0f * p.x, 4.0f * p.y, 0.0f)});
  }
  // The trail's particles use these 16 emitters. The trail draws one priority above the bullet and
  // is tied to it through syncParent and sync.
  Animator* trail = Animator::create(
      *boss->scene, nullptr, bullet, "stand",
      particle(trailShape, 0.2f, 0.5f, 3.0f, emitters, -1.0f, wux::video::WHITE, wux::video::WHITE),
      syncParent(bullet, Vector3(0.0f, 0.0f, 0.0f)));
  trail->priority = bullet->priority + 1;
  trail->sync(bullet);
  return bullet;
}

}  // namespace

Animator* createGorviStrikeEffect(Animator* boss) {
  constexpr int32_t N = 64;
  constexpr float L = 0.2f, V = 6.0f;
  auto emitters = std::make_shared<std::vector<ParticleEmitter>>();
  // The first emitter is the default-built one; each of the other 63 takes an angle and a radius
  // from two fraction() draws.
  emitters->push_back({});
  for (int32_t i = 1; i < N; ++i) {
    const float a = float(fraction()) * 2.0f * PI_F;
    const float r = float(fraction()) * L;
    const Vector3 p(r * std::cos(a), r * std::sin(a), 0.0f);
    // Outward speed grows with radius: a point at r = L = 0.2 spreads at 3 units a second, and
    // every point rises at V = 6.
    emitters->push_back({p, Vector3(p.x * V * 0.5f / L, p.y * V * 0.5f / L, V)});
  }
  Animator* effect =
      Animator::create(*boss->scene, nullptr, boss, "stand",
                       particle(ParticleShape::bulletMesh, 0.6f, 0.5f, 0.5f, emitters, 1.0f,
                                wux::video::WHITE, wux::video::WHITE),
                       animationSynchronizer(boss), terminator(SpawnerFactory()));
  effect->priority = boss->priority + 1;
  return effect;
}

Animator* createGorviBullet(Animator* boss) {
  return straightBullet(boss, "$LIB/enemy/gorvi/bullet.wuxm", ParticleShape::bulletMesh);
}

// This is the same straight bullet as gorvi's, with lurbe's mesh and trail shape.
Animator* createLurbeBullet(Animator* boss) {
  return straightBullet(boss, "$LIB/enemy/lurbe/himawari.wuxm", ParticleShape::himawariMesh);
}

Animator* createLurbeLaser(Animator* boss) {
  constexpr float RANGE = 10.0f, RADIUS = 1.0f, TIME = 2.0f;
  Animator* beam = Animator::create(*boss->scene, nullptr, boss, "stand",
                                    beamPolyline(RANGE, RADIUS, TIME, 1, BeamColor::line),
                                    chargeShotMotion(RANGE, RADIUS, Fraction{1, 1}), multiAttack(8),
                                    syncParentOrientation(boss, Vector3(0.0f, 1.0f, 0.0f)),
                                    animationSynchronizer(boss), terminator(SpawnerFactory()));
  // heavyHit is given a 0.4 s freeze and knockback 12.
  setHit(beam, 0.4f, 12.0f, heavyHit());
  return linkSE(beam, "$LIB/player/volmitar/r/shot.wav");
}

Animator* createKovrelLaser(float angle, Animator* boss) {
  constexpr float RANGE = 10.0f, RADIUS = 0.4f, TIME = 1.0f;
  // Unlike lurbe's laser, it is created without the boss and linked by parent afterwards; angle
  // goes to KovrelLaserMotion together with 0.7.
  Animator* laser = Animator::create(
      *boss->scene, nullptr, "stand", beamPolyline(RANGE, RADIUS, TIME, 1, BeamColor::line),
      animationSynchronizer(boss), toComponent<KovrelLaserMotion, 2>(angle, 0.7f),
      chargeShotMotion(RANGE, RADIUS, Fraction{1, 2}), terminator(SpawnerFactory()));
  laser->parent = boss;
  // 0.0625 s is just under two frames at 30 a second.
  setHit(laser, 0.0625f, 12.0f, heavyHit());
  return laser;
}

Animator* createKovrelFire(Animator* boss) {
  // With turnScrew steering, kovrel's fire is the only steered cloud in this file.
  return flyingCloud(boss, ParticleShape::smoke, 0.6f,
                     cornerEmitters(64, Vector3(0.0f, -5.0f, 1.6f)), {64, 0, 64, 255},
                     {160, 0, 0, 255}, turnScrew());
}

Animator* createOnpu(Animator* boss) {
  // With no steering, the notes fly straight at flyingCloud's speed of 5.
  return flyingCloud(boss, ParticleShape::onpuMesh, 0.5f,
                     cornerEmitters(16, Vector3(0.0f, -1.25f, 1.6f)), wux::video::WHITE,
                     wux::video::WHITE, {});
}

Animator* createGarvelLaserParticle(Animator* boss) {
  auto emitters = std::make_shared<std::vector<ParticleEmitter>>();
  for (int32_t i = 0; i < 16; ++i) {
    const Vector3 p = TETRAHEDRON[i % 4];
    // Dividing by 0.2 spreads each corner at five times its length, rising at 3.
    emitters->push_back({p, Vector3(p.x / 0.2f, p.y / 0.2f, 3.0f)});
  }
  return Animator::create(*boss->scene, nullptr, "stand",
                          particle(ParticleShape::shine, 0.5f, 0.5f, 0.5f, emitters, 0.4f,
                                   wux::video::WHITE, {160, 224, 255, 255}),
                          terminator(SpawnerFactory()));
}

Animator* createFolmekHammer(Animator* boss) {
  auto armature = armatureOf("$LIB/enemy/folmek/hammer_armature.wuxa");
  // The two hands mirror in x, and P2 lies slightly farther out than P1 along the same line.
  const Vector3 P1[2] = {{-4.064f, 0.159f, 0.064f}, {4.064f, 0.159f, 0.064f}};
  const Vector3 P2[2] = {{-4.449f, 0.159f, 0.064f}, {4.449f, 0.159f, 0.064f}};
  const char* BONES[2] = {"Bone.002.R", "Bone.002.L"};
  std::vector<UpdaterSource> trails;
  for (int32_t i = 0; i < 2; ++i) {
    const TrailStrikeValues values{{1, 1}, 16.0f / 30.0f, 8.0f, true};
    // Each trail runs between its bone's frame pair, ending two frames late. For a pair {10, 20}
    // that is 9/30 = 0.3 s to 21/30 = 0.7 s.
    trails.push_back({{"attack_l"},
                      enemyTrail(float(f2t(FOLMEK_HAMMER_FRAMES[i][0])),
                                 float(f2t(FOLMEK_HAMMER_FRAMES[i][1] + 2)), P1[i], P2[i], BONES[i],
                                 armature, 32, values)});
  }
  // The hammer reads this Input through a raw pointer, and the shared pointer bound by keepInput
  // below holds it.
  auto input = std::make_shared<Input>();
  // Three rows on attack_l tie the hammer to the boss: two syncParent variants and syncTimer.
  Animator* hammer = Animator::create(
      *boss->scene, input.get(), "attack_l",
      cull(1.0f, pack(loadMesh(armature, std::vector<std::string>{"$LIB/enemy/folmek/hammer.wuxm"}),
                      updaters(std::move(trails)))),
      updaters({{{"attack_l"}, syncParent(boss, 60.0f)},
                {{"attack_l"}, syncTimer(boss)},
                {{"attack_l"}, syncParent(boss, Vector3(0.0f, 0.0f, 0.0f))}}),
      pass(Animator::Updater(wux::base::curry(&keepInput, input))));
  hammer->priority = boss->priority + 1;
  // Damage is set through setAttackDamage with Fraction{1, 1} and a null third argument, not
  // through setHit.
  setAttackDamage(hammer, Fraction{1, 1}, nullptr);
  return hammer;
}

Animator* createNuvraneStrikeEffect(Animator* boss) {
  constexpr int32_t N = 64;
  constexpr float L = 1.0f, V = 6.0f;
  auto emitters = std::make_shared<std::vector<ParticleEmitter>>();
  // This is the same scatter as gorvi's with a radius of up to 1, but every particle rises
  // straight at 6 with no outward spread.
  emitters->push_back({});
  for (int32_t i = 1; i < N; ++i) {
    const float a = float(fraction()) * 2.0f * PI_F;
    const float r = float(fraction()) * L;
    emitters->push_back({Vector3(r * std::cos(a), r * std::sin(a), 0.0f), Vector3(0.0f, 0.0f, V)});
  }
  Animator* effect =
      Animator::create(*boss->scene, nullptr, boss, "stand",
                       particle(ParticleShape::garvelMesh, 0.6f, 0.5f, 0.5f, emitters, 1.0f,
                                wux::video::WHITE, wux::video::WHITE),
                       animationSynchronizer(boss), terminator(SpawnerFactory()));
  effect->priority = boss->priority + 1;
  return effect;
}

Animator* createNuvraneBullet(float amplitude, Animator* boss) {
  // The bullet waves at speed 5 with the given amplitude, for a 2 s count or until any collision.
  constexpr float VELOCITY = 5.0f;
  auto mesh = loadFirstMesh("$LIB/enemy/nuvra/garvel.wuxm", graphicContextOf(boss));
  Animator* bullet = Animator::create(
      *boss->scene, nullptr, "run",
      loadMesh(mesh, {animation("run", 0.5, {linearRotation(16.0f * PI_F)}),
                      animation("end", 0.25, {linearScale(1.0f, 0.0f)})}),
      transitions({{{"run"}, {0, "end"}, elapses(2.0)}, {{"run"}, {0, "end"}, collides()}}),
      updaters({{{"run"}, toComponent<WaveMotion, 2>(amplitude, VELOCITY)},
                {{"run"}, movingSphereAttacker(boss, 0.5f)},
                {{"end"}, terminator(SpawnerFactory())}}));
  bullet->parent = boss;
  setHit(bullet, 8.0f / 30.0f, 4.0f, lightHit());
  auto emitters =
      std::make_shared<std::vector<ParticleEmitter>>(tetrahedronEmitters(16, 0.2f, 8.0f, 4.0f));
  Animator* trail = Animator::create(*boss->scene, nullptr, bullet, "stand",
                                     particle(ParticleShape::garvelMesh, 0.2f, 0.5f, 3.0f, emitters,
                                              -1.0f, wux::video::WHITE, wux::video::WHITE),
                                     syncParent(bullet, Vector3(0.0f, 0.0f, 0.0f)));
  trail->priority = bullet->priority + 1;
  trail->sync(bullet);
  return bullet;
}

Animator* createWolbastuStrikeEffect(Animator* boss) {
  return timedEffect(boss, "$LIB/enemy/wolb/armature_rash.wuxa", "$LIB/enemy/wolb/rash.wuxm",
                     "attack_l");
}

Animator* createVaskurnStrikeEffect(Animator* boss) {
  return timedEffect(boss, "$LIB/enemy/vaskurn/armature_harite.wuxa",
                     "$LIB/enemy/vaskurn/harite.wuxm", "attack_l");
}

Animator* createSkinnedWolbKabocha(Animator* boss) {
  // It plays the boss's attack_r in step with the boss's time, at the boss's position.
  Animator* pumpkin =
      Animator::create(*boss->scene, nullptr, boss, "attack_r",
                       loadMesh(armatureOf("$LIB/enemy/wolb/armature.wuxa"),
                                std::vector<std::string>{"$LIB/enemy/wolb/kabocha-skinned.wuxm"}),
                       syncParent(boss, Vector3(0.0f, 0.0f, 0.0f)),
                       toComponent<AnimationTimeSynchronizer, 1>(std::string("attack_r")),
                       terminator(SpawnerFactory()));
  pumpkin->priority = boss->priority + 1;
  // Its own table only: the throw lets go of it at frame 41.
  pumpkin->timer.lengths[size_t(pumpkin->timer.indexOf("attack_r"))] = f2t(41);
  return pumpkin;
}

Animator* createWolbKabocha(Animator* boss) {
  auto mesh = loadFirstMesh("$LIB/enemy/wolb/kabocha.wuxm", graphicContextOf(boss));
  // run loops eight x-axis turns every 2 s while moveForward carries the pumpkin at 5.
  Animator* pumpkin = Animator::create(
      *boss->scene, nullptr, boss, "run",
      loadMesh(mesh,
               {animation("run", 2.0, {linearRotation(8.0f, Vector3(1.0f, 0.0f, 0.0f))})}),
      hitTransition(10000, "run", {"run"}), moveForward(5.0f), movingSphereAttacker(boss, 0.5f),
      terminator(SpawnerFactory()));
  pumpkin->priority = boss->priority + 1;
  setHit(pumpkin, 0.4f, 8.0f, lightHit());
  return pumpkin;
}

Animator* createVaskurnSnowman(Animator* boss) {
  // ANIM lists timed positions for AttachedMotion, which is also given the run animation's name
  // and 0.
  const std::vector<AttachedMotion::Item> ANIM = {{0.0666667f, {0.0f, 0.954f, -0.356f}},
                                                  {0.1f, {0.0f, 0.065f, 1.038f}},
                                                  {0.3f, {0.0f, -0.682f, 0.82f}},
                                                  {0.6f, {0.0f, -0.562f, 0.863f}},
                                                  {0.6333333f, {0.0f, -0.073f, 1.038f}}};
  auto mesh = loadFirstMesh("$LIB/enemy/vaskurn/snowman.wuxm", graphicContextOf(boss));
  // The mesh and a 0.4 shadow are packed into one renderer. While standing, the snowman follows
  // the boss and ANIM. In run it moves forward at 10, attacks and carries the terminator.
  Animator* snowman = Animator::create(
      *boss->scene, nullptr, boss, "stand",
      pack(loadMesh(mesh, {animation("stand", 2.0), animation("run", 5.0)}), shadow(0.4f)),
      hitTransition(10000, "run", {"run"}),
      updaters({{{"stand"}, animationSynchronizer(boss)},
                {{"stand"}, toComponent<AttachedMotion, 3>(ANIM, std::string("run"), 0.0f)},
                {{"run"}, moveForward(10.0f)},
                {{"run"}, movingSphereAttacker(boss, 0.8f)},
                {{"run"}, terminator(SpawnerFactory())}}));
  snowman->priority = boss->priority + 1;
  setHit(snowman, 0.4f, 8.0f, lightHit());
  return snowman;
}

Animator* createVaskurnSnowmanSmoke(Animator* boss) {
  constexpr int32_t N = 32;
  constexpr float L = 0.5f;
  constexpr int32_t ORDER[8] = {0, 4, 6, 2, 1, 5, 7, 3};
  auto emitters = std::make_shared<std::vector<ParticleEmitter>>();
  for (int32_t i = 0; i < N; ++i) {
    // ORDER spaces the 8 directions 45 degrees apart and visits them in its own sequence. With 32
    // emitters each direction gets four; for example, i = 1 takes slot 4, angle π.
    const float a = float(ORDER[i % 8]) * 2.0f * PI_F / 8.0f;
    const Vector3 p(L * std::cos(a), L * std::sin(a), 0.0f);
    // p has length L, so p / L is a unit outward velocity.
    emitters->push_back({p, p * (1.0f / L)});
  }
  Animator* smoke = Animator::create(*boss->scene, nullptr, "stand",
                                     particle(ParticleShape::smoke, 1.0f, 0.5f, 0.5f, emitters,
                                              0.5f, {64, 160, 255, 255}, {64, 96, 40, 255}),
                                     terminator(SpawnerFactory()));
  return linkSE(smoke, "$LIB/enemy/plosso/l.wav");
}

Animator* createVirleshTatakitsukeEffect(Animator* boss) {
  // The rock and shockwave meshes share the ground-slam armature, and linkSE adds the stamp sound.
  Animator* effect = Animator::create(
      *boss->scene, nullptr, boss, "run",
      loadMesh(armatureOf("$LIB/action/jimentatakitsuke/armature_jimen.wuxa"),
               std::vector<std::string>{"$LIB/action/jimentatakitsuke/iwa.wuxm",
                                        "$LIB/action/jimentatakitsuke/syougekiha00.wuxm"}),
      terminator(SpawnerFactory()));
  return linkSE(effect, "$LIB/se/stamp.wav");
}

Animator* createVirleshPlummendarFall(Animator* boss) {
  Animator* wave = createVirleshShockwave(boss);
  // The shockwave is built once together with the pillar, and the event at 41 of attack1 enters it
  // through this spawner.
  Animator::Spawner startWave = [wave](Animator::Starter* s) { return wave->enter(s); };
  Animator* pillar =
      Animator::create(*boss->scene, nullptr, boss, "attack1",
                       loadMesh(armatureOf("$LIB/enemy/virlesh/armature_plummendar.wuxa"),
                                std::vector<std::string>{"$LIB/enemy/virlesh/plummedar.wuxm"}),
                       events({{"attack1", 41.0, Vector3(0.0f, 0.0f, 0.0f),
                                Vector3(0.0f, 1.0f, 0.0f), pass(startWave)}}),
                       terminator(SpawnerFactory()));
  return linkSE(pillar, "$LIB/se/fall.wav");
}

Animator* createSpanner(Animator* boss) {
  constexpr float LIFE = 4.0f, VELOCITY = 5.0f, SIZE = 0.5f;
  auto mesh = loadFirstMesh("$LIB/enemy/folmek/spanner.wuxm", graphicContextOf(boss));
  // A single 4 s stand animation carries 16π, eight turns, while the spanner flies at 5; a hit
  // goes through hitTransition(100, "stand") as the flying clouds do.
  Animator* spanner =
      Animator::create(*boss->scene, nullptr, boss, "stand",
                       loadMesh(mesh, {animation("stand", LIFE, {linearRotation(16.0f * PI_F)})}),
                       moveForward(VELOCITY), movingSphereAttacker(boss, SIZE),
                       hitTransition(100, "stand"), terminator(SpawnerFactory()));
  setHit(spanner, 8.0f / 30.0f, 4.0f, lightHit());
  return spanner;
}

}  // namespace qel
