/*
 * Builds giga_dammerl's attack entities and the head path its breath follows. Each entity is made
 * by Animator::create in the boss's scene with a renderer and updaters, most ending in a
 * terminator. The bite flash and the butterfly particles take no boss argument to create. The
 * bullets and bursting butterflies set their attack fields and bind a hit handler after creation.
 * dammerlHeadTrajectory builds the sampled path once; dammerlHeadPoint then reads a point from it
 * for each frame.
 */
#include "qel/enemies/gigadammerlattacks.h"

#include <memory>
#include <string>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/core/input.h"
#include "qel/core/units.h"
#include "qel/enemies/enemybuilder.h"
#include "qel/enemies/shots.h"
#include "qel/players/effects.h"
#include "qel/renderers/effect.h"
#include "qel/renderers/meshes.h"
#include "qel/renderers/simpleanimation.h"
#include "qel/renderers/skinnedmesh.h"
#include "qel/starters/spawners.h"
#include "qel/updaters/attached.h"
#include "qel/updaters/component.h"
#include "qel/updaters/components.h"
#include "qel/updaters/enemymotions.h"
#include "qel/updaters/templates.h"
#include "wux/audio/sound.h"
#include "wux/file/path.h"
#include "wux/video/color.h"

namespace qel {

Animator* createDammerlKamitsuki(Animator* boss) {
  auto mesh = loadFirstMesh("$LIB/enemy/giga_dammerl/kamituki.wuxm", graphicContextOf(boss));
  // The flash lasts as long as a seven-frame "run" animation, converted by f2t.
  Animator* bite =
      Animator::create(*boss->scene, nullptr, "run", loadMesh(mesh, {animation("run", f2t(7))}),
                       terminator(SpawnerFactory()));
  bite->priority = boss->priority + 1;
  return bite;
}

Animator* createPertiwelParticle(Animator* boss) {
  constexpr float LIFE = 0.5f;
  // Four points in x and z, all at y = 1: one pair on the diagonal (±1) and one on the other
  // diagonal (±0.5).
  constexpr float POINTS[4][2] = {{1.0f, 1.0f}, {-1.0f, -1.0f}, {0.5f, -0.5f}, {-0.5f, 0.5f}};
  auto emitters = std::make_shared<std::vector<ParticleEmitter>>();
  for (const auto& p : POINTS) {
    const Vector3 at(p[0], 1.0f, p[1]);
    // The velocity is the start offset divided by LIFE, which is twice the offset: (1, 1, 1) moves
    // at (2, 2, 2).
    emitters->push_back({at, at * (1.0f / LIFE)});
  }
  return Animator::create(*boss->scene, nullptr, "stand",
                          particle(ParticleShape::pertiwolMesh, 2.0f, 0.5f, LIFE, emitters, 0.125f,
                                   wux::video::WHITE, wux::video::WHITE),
                          terminator(SpawnerFactory()));
}

Animator* createDammerlBreath(Animator* boss) { return createTaikoShot(boss); }

std::unique_ptr<wux::video::TrajectoryVertices> dammerlHeadTrajectory(
    const std::shared_ptr<wux::video::Armature>& bossArmature) {
  auto list = bossArmature->animationList();
  // The two points lie 0.02 apart in y on the same bone, so the samples form a thin edge following
  // the head.
  wux::video::TrajectoryPosition position{Vector3(0.0f, 0.72f, 1.2f), Vector3(0.0f, 0.74f, 1.2f),
                                          bossArmature->boneTree(), "atama"};
  // Frames 25 and 61 go through f2t so they match the animation's own time.
  wux::video::TrajectoryTime time{float(f2t(25)), float(f2t(61)),
                                  list->items().at(list->indexOf("attack3"))};
  return std::make_unique<wux::video::TrajectoryVertices>(position, time, 32);
}

std::optional<Vector3> dammerlHeadPoint(const wux::video::TrajectoryVertices& path, double frame) {
  auto swept = path.get(float(f2t(frame)));
  // Frame 69 lies after the path's end at 61, so this retry reads everything swept.
  if (swept.empty()) swept = path.get(float(f2t(69)));
  // An empty path has no last vertex to read.
  if (swept.empty()) return std::nullopt;
  return swept.back().position;
}

Animator* createDammerlBullet(Animator* boss) {
  auto mesh = loadFirstMesh("$LIB/enemy/giga_dammerl/dammerl_bullet.wuxm", graphicContextOf(boss));
  // boss->input is passed to the bullet, and moveForward drives it at 20. The mesh spins about x
  // at 8 while the "run" animation plays.
  Animator* bullet = Animator::create(
      *boss->scene, boss->input, boss, "run",
      loadMesh(mesh, {animation("run", 0.5, {linearRotation(8.0f, Vector3(1.0f, 0.0f, 0.0f))})}),
      moveForward(20.0f), toComponent<DammerlBulletMotion, 0>(), movingSphereAttacker(boss, 0.5f),
      terminator(SpawnerFactory()));
  bullet->priority = boss->priority + 1;
  // No hit-stop: it flies on through whatever it hits.
  bullet->attack.freeze = 0.0f;
  bullet->attack.knockback = 8.0f;
  bullet->attack.angle = 0.0f;
  // The handler is bound to this bullet once, at creation, not at each start.
  bullet->collision.handler = lightHit()(bullet);
  return bullet;
}

Animator* createDammerlBrenvolo(bool soundFlag, Animator* boss) {
  // Only the flagged butterfly of a swarm sounds: the others hold no event
  // updater at all.
  Animator::UpdaterFactory sound;
  if (soundFlag)
    sound = events(
        {{"run", DAMMERL_BRENVOLO_SOUND_FRAME, Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f),
          play(wux::audio::Sound::opCall(wux::file::Path("$LIB/se/explosion.wav")))}});
  Animator* butterfly = Animator::create(
      *boss->scene, nullptr, boss, "run",
      loadMesh(armatureOf("$LIB/enemy/giga_dammerl/pertiwolu_b_a.wuxa"),
               std::vector<std::string>{"$LIB/enemy/giga_dammerl/bakuhatu.wuxm"}),
      toComponent<BrenvoloMotion, 0>(), std::move(sound), terminator(SpawnerFactory()));
  // Heavier than the bullet: it has a 0.4 freeze and a heavy hit handler.
  butterfly->attack.freeze = 0.4f;
  butterfly->attack.knockback = 8.0f;
  butterfly->attack.angle = 0.0f;
  butterfly->collision.handler = heavyHit()(butterfly);
  return butterfly;
}

// The bone and offset are the first point of dammerlHeadTrajectory, so the roar sits where the
// breath's path begins.
Animator* createDammerlHoukou(std::shared_ptr<wux::video::Armature> bossArmature, Animator* boss) {
  return Animator::create(
      *boss->scene, nullptr, boss, "run",
      loadBillboard(armatureOf("$LIB/enemy/giga_dammerl/houkou_a.wuxa"),
                    {"$LIB/enemy/giga_dammerl/houkou0.wuxm"}),
      toComponent<AttachedToArmature, 3>(std::move(bossArmature), std::string("atama"),
                                         Vector3(0.0f, 0.72f, 1.2f)),
      animationSynchronizer(boss), terminator(SpawnerFactory()));
}

}  // namespace qel
