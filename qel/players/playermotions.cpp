/*
 * Fills a player build's motion table. Each row attaches an updater factory to one or more
 * animation names, and several rows for the same name all apply. Empty factories are skipped, so
 * motions from a missing hook don't appear. Most rows are movement templates with speeds or
 * durations given in frames through f2t. Hook-made rows cover charges, jumps, warps, homing lasers
 * and the greatsword's charge bursts, which read the build's attack fraction when the charged
 * strike starts.
 */
#include "qel/players/playermotions.h"

#include <string>
#include <utility>
#include <vector>

#include "qel/core/units.h"
#include "qel/updaters/attack.h"
#include "qel/updaters/gui.h"
#include "qel/updaters/movement.h"
#include "qel/updaters/templates.h"

namespace qel {

namespace {

using wux::base::curry;
using Factory = Animator::SpawnerFactory;

// Fires the spawner from the fighter at the offset, facing +y; an empty spawner does nothing.
void spawnAt(Vector3 offset, Animator::Spawner& spawner, Animator* fighter) {
  if (spawner) fighter->execute(offset, Vector3(0.0f, 1.0f, 0.0f), spawner);
}

// A focus handler spawning through f at the offset each time the animation starts.
Animator::EventFactory spawnOnFocus(Factory f, Vector3 offset) {
  // The factory runs once for each fighter it is bound to: f(fighter) makes that fighter's spawner
  // there, and the returned event reuses it every time the animation gains focus.
  return curry(
      [](Factory& f, Vector3 offset, Animator* fighter) -> Animator::Event {
        return curry(&spawnAt, offset, f(fighter));
      },
      std::move(f), offset);
}

// Burst spawners for one fighter, with the charge level read through a pointer into that fighter's
// build.
struct ChargeBursts {
  Fraction* level = nullptr;
  Animator::Spawner plain, middle, full;  // stages 3, 4 and 5
};

// The burst of the charge level reached when the charged strike starts.
void chargeBurst(std::shared_ptr<ChargeBursts>& c, Animator* fighter) {
  const Fraction& f = *c->level;
  // The charge is full at a level of 4 or more, widened to 64 bits before multiplying. It is plain
  // at exactly 1 and middle otherwise: 4/1 and 9/2 are full, 2/2 is plain, and 3/1 and 1/2 are
  // middle.
  const bool full = int64_t(f.numerator) >= 4 * int64_t(f.denominator);
  Animator::Spawner& s = full ? c->full : f.numerator == f.denominator ? c->plain : c->middle;
  spawnAt(Vector3(0.0f, -1.0f, -0.4f), s, fighter);
}

}  // namespace

void addPlayerMotions(PlayerBuild& b) {
  static const WeaponHooks NONE;
  const WeaponHooks& w = b.weapons != nullptr ? *b.weapons : NONE;
  std::vector<UpdaterSource>& m = b.motions;
  auto row = [&m](std::vector<std::string> names, Animator::UpdaterFactory f) {
    if (f) m.push_back(updaterSource(std::move(names), std::move(f)));
  };
  // The same enemy finder as in the event table: it holds a shared pointer to the enemies and is
  // empty without them.
  NearestEnemy search;
  if (b.fighters != nullptr && b.fighters->enemies) {
    std::shared_ptr<SceneEnemies> enemies = b.fighters->enemies;
    search = [enemies](Vector3 p) { return enemies->findNearest(p); };
  }

  row({"run"}, runAnimation(3.0f));
  row({"run_greatsword"}, runAnimation(3.95f));
  row({"run_scythe"}, runAnimation(3.0f));
  // Every stand animation shares one run(1.0f) row.
  row(std::vector<std::string>(STAND_ANIMATIONS.begin(), STAND_ANIMATIONS.end()), run(1.0f));
  row({"shot"}, shotMotion(float(f2t(14))));
  row({"chargeshot0"}, shotMotion(float(f2t(100))));
  row({"chargeshot1"}, shotMotion(float(f2t(100))));
  row({"chargeshot2"}, shotMotion(float(f2t(1))));
  row({"strike0"}, strikeMotion(5.0f));
  row({"strike1"}, strikeMotion(2.5f));
  row({"strike2"}, strikeMotion(2.5f));
  row({"counter0"}, strikeMotion(0.0f));
  row({"counter1"}, strikeMotion(2.5f));
  // Names can repeat: counter1 both strikes and runs tosafe.
  row({"counter1"}, tosafe());
  row({"twinblade_l0"}, strikeMotion(5.0f));
  for (const char* n : {"twinblade_l1", "twinblade_l2", "twinblade_l3", "twinblade_l4"})
    row({n}, strikeMotion(2.5f));
  row({"twinblade_l5"}, strikeMotion(5.0f));
  row({"fostrabellin"}, shotMotion(float(f2t(11))));
  row({"fostrabellin"}, tosafe());
  row({"four_of_a_kind"}, strikeMotion(4.0f));
  row({"four_of_a_kind"}, tosafe());
  row({"twinblade_r0"}, strikeMotion(5.0f));
  row({"twinblade_r1"}, twinbladeRMotion());
  row({"twinblade_r2"}, brake(1.0f));
  if (w.greatswordCharge1)
    row({"greatsword_r"},
        focusEvent(spawnOnFocus(w.greatswordCharge1, Vector3(0.0f, -1.0f, -0.4f))));
  // The bursts need all three stage hooks; if any one is missing, no burst row is added at all.
  if (w.greatswordCharge3 && w.greatswordCharge4 && w.greatswordCharge5) {
    auto proto = std::make_shared<ChargeBursts>();
    proto->level = b.attackFraction.get();
    Animator::EventFactory bursts = curry(
        [](std::shared_ptr<ChargeBursts>& proto, Factory& s3, Factory& s4, Factory& s5,
           Animator* fighter) -> Animator::Event {
          // Each fighter copies the prototype, keeping the shared level pointer, and gets three
          // spawners of its own.
          auto c = std::make_shared<ChargeBursts>(*proto);
          c->plain = s3(fighter);
          c->middle = s4(fighter);
          c->full = s5(fighter);
          return curry(&chargeBurst, std::move(c));
        },
        std::move(proto), w.greatswordCharge3, w.greatswordCharge4, w.greatswordCharge5);
    row({"greatsword_r1"}, focusEvent(std::move(bursts)));
  }
  row({"greatsword_l", "greatsword_l1", "greatsword_r1"}, strikeMotion(5.0f));
  row({"greatsword_r"}, shotMotion(float(f2t(100))));
  // The charge-level component is given the same attack fraction that the bursts read.
  if (w.greatswordChargeLevel)
    row({"greatsword_r"}, w.greatswordChargeLevel(b.attackFraction.get()));
  row({"scythe_l0"}, strikeMotion(5.0f));
  row({"scythe_l1"}, strikeMotion(5.0f));
  // The warp lasts 13 frames; its finder is empty when the scene has no enemies.
  if (w.warpMotion) row({"scythe_r"}, w.warpMotion(float(f2t(13)), search));
  row({"dagger_l", "dagger_l1", "dagger_r", "dagger_r1"}, strikeMotion(0.0f));
  row({"volmitar_l"}, shotMotion(float(f2t(73))));
  // Only "mini" gets the homing laser on volmitar_r, from 0 to 101 frames with π/8 as its speed.
  // The hook passes 101 − 0 as the span.
  if (b.key == "mini" && w.homingLaserMotion) {
    row({"volmitar_r"},
        pack(strikeMotion(0.0f), w.homingLaserMotion(0.0f, float(f2t(101)), PI_F / 8.0f)));
  } else {
    row({"volmitar_r"}, strikeMotion(0.0f));
  }
  row({"doll_l"}, shotMotion(1.0f));
  if (w.dollLCharge) {
    // The charge time halves to 0.5 for "tembra" and "inupindrel".
    const float t = b.key == "tembra" || b.key == "inupindrel" ? 0.5f : 1.0f;
    row({"doll_l"}, w.dollLCharge(b.attackFraction.get(), t));
  }
  row({"doll_l1"}, strikeMotion(0.0f));
  row({"doll_r"}, strikeMotion(0.0f));
  row({"doll_r1"}, brake(1.0f));
  row({"onehandsword_l0"}, strikeMotion(4.0f));
  for (const char* n : {"onehandsword_l1", "onehandsword_l2", "onehandsword_l3"})
    row({n}, strikeMotion(5.0f));
  row({"onehandsword_r"}, shotMotion(float(f2t(21))));
  row({"udrel_l0"}, strikeMotion(4.0f));
  if (w.jumpMotion) row({"udrel_l1"}, w.jumpMotion(5.0f, float(f2t(20))));
  if (w.udrelLMotion) row({"udrel_l2"}, w.udrelLMotion());
  // udrel_r gets the homing laser, over 56 frames, for every key whenever the hook exists.
  if (w.homingLaserMotion) {
    row({"udrel_r"},
        pack(strikeMotion(0.0f), w.homingLaserMotion(0.0f, float(f2t(56)), PI_F / 8.0f)));
  } else {
    row({"udrel_r"}, strikeMotion(0.0f));
  }
  row({"dokan"}, strikeMotion(0.0f));
  row({"killerdagger_l0"}, strikeMotion(4.0f));
  if (w.jumpMotion) {
    row({"killerdagger_l1"}, w.jumpMotion(5.0f, float(f2t(12))));
    row({"killerdagger_l2"}, w.jumpMotion(5.0f, float(f2t(18))));
  }
  row({"killerdagger_r0", "killerdagger_r1"}, tosafe());
  row({"killerdagger_r0"}, strikeMotion(0.0f));
  if (w.killerDaggerRMotion) row({"killerdagger_r1"}, w.killerDaggerRMotion());
  row({"avoid"}, avoidMotion());
  // Knockback and ko share one smoke row with the knockback sound.
  if (w.knockSmoke) row({"knockback", "ko"}, w.knockSmoke());
  row({"knockback"}, knockbackMotion());
  row({"knockback"}, tosafe());
  // ko moves the fighter for 11 frames and ends it through a terminator that carries the out
  // effect.
  row({"ko"}, koMotion(f2t(11)));
  row({"ko"}, terminator(w.outEffect));
}

}  // namespace qel
