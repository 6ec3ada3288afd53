/*
 * Builds pindrel's homing knife and zorvalna's spear, the spear's explosion and its hand
 * particles, each as an Animator in the boss's scene. The knife and the spear take the boss's
 * input, and a collision sends them to HIT_FRAME. The spear's "end" state runs a terminator that
 * starts the explosion from a pool. The explosion's settings are one static ExplosionSource, built
 * on the first call.
 */
#include "qel/enemies/pindrelattacks.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/core/units.h"
#include "qel/enemies/bossattacks.h"
#include "qel/enemies/enemybuilder.h"
#include "qel/enemies/shots.h"
#include "qel/players/explosion.h"
#include "qel/renderers/effect.h"
#include "qel/renderers/meshes.h"
#include "qel/renderers/simpleanimation.h"
#include "qel/renderers/skinnedmesh.h"
#include "qel/starters/spawners.h"
#include "qel/updaters/enemymotions.h"
#include "qel/updaters/templates.h"
#include "wux/file/path.h"
#include "wux/system/scene.h"
#include "wux/video/armaturefile.h"

namespace qel {

namespace {

// Frame 1000 lies past the end of every animation of the knife and the
// spear, so a hit ends them at once.
constexpr int32_t HIT_FRAME = 1000;

}  // namespace

Animator* createHomingKnife(Animator* boss) {
  constexpr float SPEED = 2.0f;       // the motion flies at three times this
  constexpr float THRESHOLD = -1.0f;  // how far behind the cursor must lie
  // LIFE is the length of "stand", the knife's only animation, which the hit transition jumps
  // past.
  constexpr double LIFE = 5.0;
  auto mesh = loadFirstMesh("$LIB/enemy/pindrel/bullet.wuxm", graphicContextOf(boss));
  Animator* knife = Animator::create(
      *boss->scene, boss->input, "stand", loadMesh(mesh, {animation("stand", LIFE)}),
      toComponent<HomingChargeMotion, 2>(SPEED, THRESHOLD), movingSphereAttacker(boss, 0.2f),
      hitTransition(HIT_FRAME, "stand"), terminator(SpawnerFactory()));
  knife->parent = boss;
  setHit(knife, 8.0f / 30.0f, 4.0f, lightHit());
  return knife;
}

Animator* createBarskel(Animator* boss) {
  auto armature =
      wux::video::ArmatureFile::opCall(wux::file::Path("$LIB/enemy/zorvalna/armature_bullet.wuxa"));
  // A collision while in "stand" moves to frame HIT_FRAME of "end". Only the "stand" updaters move
  // and hit, and only the "end" terminator starts the pooled explosion. So the explosion is
  // started from "end", not at the collision itself.
  Animator* spear = Animator::create(
      *boss->scene, boss->input, boss, "stand",
      loadMesh(armature, std::vector<std::string>{"$LIB/enemy/zorvalna/bullet.wuxm"}),
      hitTransition(HIT_FRAME, "end", {"stand"}),
      updaters({{{"stand"}, toComponent<BarskelMotion, 1>(1.0f)},
                {{"stand"}, movingSphereAttacker(boss, 0.5f, 0.0f, false)},
                {{"end"}, terminator(startFromPool({AnimatorMaker(&createBarskelExplosion)}))}}));
  setHit(spear, 0.4f, 10.0f, heavyHit());
  return spear;
}

Animator* createBarskelExplosion(Animator* boss) {
  // Built once, on the first call, and shared by every spear's explosion after that.
  static const ExplosionSource SOURCE = [] {
    ExplosionSource s;
    s.size = 4.0f;
    s.smokeStart = {128, 0, 0, 255};
    s.smokeEnd = {255, 0, 0, 255};
    s.fireStart = {255, 0, 0, 255};
    s.fireEnd = {255, 160, 64, 255};
    s.ringStart = {255, 0, 0, 255};
    s.ringEnd = {0, 0, 0, 255};
    s.shineStart = {128, 0, 0, 255};
    s.shineEnd = {0, 0, 0, 255};
    s.damage = Fraction{1, 1};
    s.hits = 1;
    s.attacksAll = false;
    s.large = true;
    return s;
  }();
  return SOURCE.create(boss);
}

Animator* createBarskelParticle(Animator* boss) {
  constexpr int32_t N = 32;
  constexpr float L = 0.2f, SIZE = 0.4f, RANDOM = 0.5f, LIFE = 0.5f, T = 1.0f;
  // The vector starts with one default emitter at index 0; the loop appends 31 more.
  auto emitters = std::make_shared<std::vector<ParticleEmitter>>(1);
  for (int32_t i = 1; i < N; ++i) {
    // i runs from 1 to 31, so the direction at angle 0 gets three emitters (i = 8, 16, 24) and
    // each of the other seven gets four.
    const float a = float(i % 8) * 2.0f * PI_F / 8.0f;
    const Vector3 p(L * std::cos(a), L * std::sin(a), 0.0f);
    // Speed is 20 × 0.2 = 4 units a second outward.
    emitters->push_back({p, p * 20.0f});
  }
  return Animator::create(*boss->scene, nullptr, boss, "stand",
                          particle(ParticleShape::swellingSmoke, SIZE, RANDOM, LIFE, emitters, T,
                                   wux::video::BLACK, wux::video::RED),
                          animationSynchronizer(boss), terminator(SpawnerFactory()));
}

}  // namespace qel
