/*
 * Builds three boss-spawned animators with Animator::create: a spinning coin that flies forward
 * and hits, a shrinking muzzle-flash billboard, and a skinned figure kept in step with the boss's
 * animation and orientation. Each one ends through a terminator. The coin and the flash draw one
 * priority above the boss.
 */
#include "qel/enemies/belvashoattacks.h"

#include <string>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/core/units.h"
#include "qel/enemies/enemybuilder.h"
#include "qel/renderers/meshes.h"
#include "qel/renderers/simpleanimation.h"
#include "qel/renderers/skinnedmesh.h"
#include "qel/updaters/attachments.h"
#include "qel/updaters/templates.h"
#include "wux/file/path.h"
#include "wux/video/armaturefile.h"

namespace qel {

Animator* createBelvashoCoin(Animator* boss) {
  auto mesh = loadFirstMesh("$LIB/enemy/belvasho/coin.wuxm", graphicContextOf(boss));
  Animator* coin = Animator::create(
      *boss->scene, nullptr, boss, "run",
      loadMesh(mesh, {animation("run", 0.5,
                                {linearRotation(8.0f, Vector3(1.0f, 0.0f, 0.0f)),
                                 linearScale(4.0f, 4.0f)})}),
      moveForward(20.0f), movingSphereAttacker(boss, 0.5f), terminator(SpawnerFactory()));
  coin->priority = boss->priority + 1;
  // Eight turns (16π) in its flight. No hit-stop: it flies on through what it hits.
  coin->attack.freeze = 0.0f;
  coin->attack.knockback = 8.0f;
  coin->attack.angle = 0.0f;
  // lightHit's factory is applied to the finished coin, after its attack values have been set.
  coin->collision.handler = lightHit()(coin);
  return coin;
}

Animator* createBelvashoCoinEffect(Animator* boss) {
  // f2t(7) is 6/30 = 0.2 s, the flash's whole shrink from 4 to 0.
  Animator* flash =
      Animator::create(*boss->scene, nullptr, "run",
                       loadStaticBillboard("$LIB/enemy/belvasho/hassya.wuxm",
                                           {animation("run", f2t(7), {linearScale(4.0f, 0.0f)})}),
                       terminator(SpawnerFactory()));
  flash->priority = boss->priority + 1;
  return flash;
}

Animator* createDorventasama(Animator* boss) {
  return Animator::create(
      *boss->scene, nullptr, boss, "stand",
      loadMesh(wux::video::ArmatureFile::opCall(
                   wux::file::Path("$LIB/enemy/hendrel/dorveltasama_a.wuxa")),
               std::vector<std::string>{"$LIB/enemy/hendrel/dorveltasama.wuxm"}),
      animationSynchronizer(boss), syncParentOrientationI(boss, Vector3(0.0f, 0.0f, 0.0f)),
      terminator(SpawnerFactory()));
}

}  // namespace qel
