#include "qel/players/playermotions.h"

#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "qel/updaters/attack.h"
#include "qel/updaters/movement.h"
#include "qel/updaters/templates.h"

namespace qel {

void addPlayerMotions(PlayerBuild& b, const Animator::SpawnerFactory& koEffect) {
  std::vector<UpdaterSource>& m = b.motions;
  auto row = [&m](std::vector<std::string> names, Animator::UpdaterFactory f) {
    m.push_back(updaterSource(std::move(names), std::move(f)));
  };
  row({"run"}, runAnimation(3.0f));
  row({"run_greatsword"}, runAnimation(3.95f));
  row({"run_scythe"}, runAnimation(3.0f));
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
  row({"greatsword_l", "greatsword_l1", "greatsword_r1"}, strikeMotion(5.0f));
  row({"greatsword_r"}, shotMotion(float(f2t(100))));
  row({"scythe_l0"}, strikeMotion(5.0f));
  row({"scythe_l1"}, strikeMotion(5.0f));
  row({"dagger_l", "dagger_l1", "dagger_r", "dagger_r1"}, strikeMotion(0.0f));
  row({"volmitar_l"}, shotMotion(float(f2t(73))));
  row({"volmitar_r"}, strikeMotion(0.0f));
  row({"doll_l"}, shotMotion(1.0f));
  row({"doll_l1"}, strikeMotion(0.0f));
  row({"doll_r"}, strikeMotion(0.0f));
  row({"doll_r1"}, brake(1.0f));
  row({"onehandsword_l0"}, strikeMotion(4.0f));
  for (const char* n : {"onehandsword_l1", "onehandsword_l2", "onehandsword_l3"})
    row({n}, strikeMotion(5.0f));
  row({"onehandsword_r"}, shotMotion(float(f2t(21))));
  row({"udrel_l0"}, strikeMotion(4.0f));
  row({"udrel_r"}, strikeMotion(0.0f));
  row({"dokan"}, strikeMotion(0.0f));
  row({"killerdagger_l0"}, strikeMotion(4.0f));
  row({"killerdagger_r0", "killerdagger_r1"}, tosafe());
  row({"killerdagger_r0"}, strikeMotion(0.0f));
  row({"avoid"}, avoidMotion());
  row({"knockback"}, knockbackMotion());
  row({"knockback"}, tosafe());
  row({"ko"}, koMotion(f2t(11)));
  row({"ko"}, terminator(koEffect));
}

}  // namespace qel
