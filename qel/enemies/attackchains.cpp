// The attack chains and attack motions of every kind: which animation
// follows which once an attack has started, and how the enemy moves in each.

#include "qel/core/transitions.h"
#include "qel/core/units.h"
#include "qel/enemies/enemybuilder.h"
#include "qel/updaters/attached.h"
#include "qel/updaters/bossmotions.h"
#include "qel/updaters/components.h"
#include "qel/updaters/dispatch.h"
#include "qel/updaters/enemymotions.h"
#include "qel/updaters/movement.h"
#include "qel/updaters/sceneobjects.h"
#include "wux/audio/sound.h"
#include "wux/file/path.h"

namespace qel {

namespace {

using Names = std::vector<std::string>;

// Compares the name exactly against each listed kind in turn; an empty list matches nothing.
bool isOneOf(const std::string& name, std::initializer_list<const char*> kinds) {
  for (const char* k : kinds)
    if (name == k) return true;
  return false;
}

}  // namespace

// Appends transition rows, chosen by the source's kind name, to the build's transition table. A
// kind that no branch matches gets the last branch.
void addAttackChains(EnemyBuild& b) {
  auto& rows = b.tables.transitions;
  const std::string& name = b.source->name;
  const auto& attacks = b.item->attacks;
  // Each row packs the animations it leaves from, the target as {frame, name} and the predicate.
  // Every row here passes -8 or -4 as the frame.
  auto row = [&](Names from, int32_t frame, const char* to, Predicate p) {
    rows.push_back({std::move(from), {frame, to}, std::move(p)});
  };
  if (isOneOf(name, {"darvune", "garvel"})) {
    // Continues the first attack into attack_l1 once the clock passes f2t(12) = 11/30 s and button
    // 0 of the enemy's own input is held; before that time the button is not read. This branch and
    // the fallback read the item's attacks list by position, so it must hold at least two names.
    row({attacks[0]}, -8, "attack_l1", elapses(f2t(12), isButtonPushed(0)));
    row({"attack_l1"}, -8, "stand", animationEnds());
    row({attacks[0], attacks[1]}, -8, "stand", animationEnds());
  } else if (name == "pembrik_z") {
    // animationEnds comes first in the conjunction, so the 1-in-2 draw happens only once the
    // animation has ended.
    row({"attack0_0"}, -4, "attack0_1", andTransition({animationEnds(), randomTransition(1, 2)}));
    row({"attack1_0"}, -4, "attack1_1", andTransition({animationEnds(), randomTransition(1, 2)}));
    // attack1_0 has two rows at its end: one gated by the draw into attack1_1, and one without a
    // condition into attack1_2.
    row({"attack1_0"}, -4, "attack1_2", animationEnds());
    row({"attack0_0", "attack0_1", "attack1_1", "attack1_2"}, -8, "stand", animationEnds());
  } else if (isOneOf(name, {"pindrel", "wolb", "vaskurn"})) {
    row({attacks[1]}, -8, "stand", animationEnds());
    // attack_l has no end test here. It leaves after a 5 s count for pindrel and a 2 s count for
    // the other two, and the count restarts whenever the animation changes.
    row({"attack_l"}, -8, "stand", elapses(name == "pindrel" ? 5.0 : 2.0));
  } else if (name == "usagi") {
    row({"attack"}, -4, "attack1", animationEnds());
    // attack1 is left on a 3 s count, not at the end of its animation.
    row({"attack1"}, -8, "attack2", elapses(3.0));
    row({"attack2"}, -8, "stand", animationEnds());
  } else if (isOneOf(name, {"fire_fairy", "maid_fairy", "maid_subleader"})) {
    row({"attack"}, -4, "attack1", animationEnds());
    row({"attack1"}, -8, "stand", elapses(5.0));
  } else if (name == "hendrel") {
    row({"attack0_start"}, -4, "attack0_straight", animationEnds());
    row({"attack0_end", "attack1"}, -8, "stand", animationEnds());
  } else if (name == "giga_dammerl") {
    row({"attack0", "attack1", "attack2_end", "attack3", "attack4", "attack5", "attack6"}, -8,
        "stand", animationEnds());
    row({"attack2_start"}, -4, "attack2_run", animationEnds());
    // The run lasts a 2 s count, while its start and end leave at their animations' ends.
    row({"attack2_run"}, -4, "attack2_end", elapses(2.0));
  } else if (name == "gembrol") {
    row({"attack0", "attack1", "attack2", "attack3", "attack4"}, -8, "stand", animationEnds());
  } else {
    row({attacks[0], attacks[1]}, -8, "stand", animationEnds());
  }
}

// Appends updater rows, chosen by the kind name, to the build's updater table. Several rows may
// name the same animation, and a kind that no branch matches adds none.
void addAttackMotions(EnemyBuild& b) {
  auto& rows = b.tables.updaters;
  const std::string& name = b.source->name;
  auto row = [&](Names animations, Animator::UpdaterFactory f) {
    rows.push_back({std::move(animations), std::move(f)});
  };
  if (isOneOf(name, {"onryou_kei", "hitodama_kon"})) {
    row({"attack0"}, strikeMotion(5));
    // shotMotion is given seconds: f2t(60) is 59/30, about 1.97 s.
    row({"attack1"}, shotMotion(f2t(60)));
  } else if (isOneOf(name, {"hitodama_baku", "hitodama_nen"})) {
    row({"attack0"}, attackRun(1.5f, PI_F / 4.0f));
    row({"attack1"}, shotMotion(f2t(60)));
  } else if (isOneOf(name, {"taiko", "wasurerareta"})) {
    row({"attack0"}, shotMotion(f2t(50)));
    row({"attack1"}, shotMotion(f2t(60)));
  } else if (isOneOf(name, {"water_fairy", "leaf_fairy"})) {
    row({"attack0"}, shotMotion(f2t(78)));
    row({"attack1"}, shotMotion(f2t(60)));
  } else if (name == "pembrik_z") {
    row({"attack0_0", "attack0_1"}, shotMotion(f2t(64)));
    row({"attack1_0"}, shotMotion(f2t(56)));
    row({"attack1_1", "attack1_2"}, brake(1));
  } else if (name == "kovrel") {
    row({"spin"}, strikeMotion(0));
    row({"laser"}, strikeMotion(0));
  } else if (name == "darvune") {
    row({"attack_l"}, strikeMotion(5));
    row({"attack_l1"}, strikeMotion(5));
    row({"attack_r"}, shotMotion(f2t(30)));
  } else if (name == "folmek") {
    row({"attack_l"}, shotMotion(f2t(33)));
    row({"attack_r"}, shotMotion(f2t(39)));
  } else if (name == "virlesh") {
    row({"attack0"}, strikeMotion(5));
    row({"attack1"}, strikeMotion(0));
  } else if (name == "hendrel") {
    // The bike record is shared. b.bike creates each bike updater from it, and addBikeRows later
    // binds its predicates to the same record, so this branch must run before addBikeRows or those
    // rows are skipped.
    b.bikeRecord = std::make_shared<HendrelBikeMotion>();
    b.bike = [bike = b.bikeRecord](Animator* a) { return bike->create(a); };
    row({"attack0_start", "attack0_straight", "attack0_r", "attack0_l"}, b.bike);
    row({"attack0_end"}, brake(1));
    row({"attack1"}, strikeMotion(0));
    // The turns and the end share one smoke row that carries the brake sound.
    row({"attack0_r", "attack0_l", "attack0_end"},
        smokeGenerator(wux::audio::Sound(wux::file::Path("$LIB/se/brake.wav")), enemySmoke()));
    row({"attack0_straight", "attack0_r", "attack0_l"}, focusStrikeOf(name));
  } else if (name == "pelmu") {
    row({"attack_l"}, strikeMotion(5));
    row({"attack_r"}, strikeMotion(0));
  } else if (name == "garvel") {
    row({"attack_l"}, strikeMotion(5));
    row({"attack_l1"}, strikeMotion(5));
    row({"attack_r"}, strikeMotion(0));
  } else if (name == "plosso") {
    row({"attack_l"}, strikeMotion(5));
    row({"attack_r"}, shotMotion(f2t(37)));
  } else if (name == "usagi") {
    row({"attack"}, strikeMotion(2));
    // usagi's attack1 gets both the charge motion and focusStrikeOf, as two rows on the same
    // animation.
    row({"attack1"}, toComponent<HomingChargeMotion, 2>(1.0f, -2.0f));
    row({"attack1"}, focusStrikeOf(name));
    row({"attack2"}, brake(1));
  } else if (name == "fire_fairy") {
    row({"attack"}, strikeMotion(2));
    row({"attack1"}, attackRun(5.0f / 3.0f, PI_F / 8.0f));
    row({"attack1"}, runAnimation(5.0f / 6.0f));
    row({"attack1"}, focusStrikeOf(name));
  } else if (isOneOf(name, {"maid_fairy", "maid_subleader"})) {
    row({"attack"}, strikeMotion(2));
    // maid_fairy and maid_subleader differ only in the charge's arguments.
    if (name == "maid_fairy")
      row({"attack1"}, toComponent<HomingChargeMotion, 2>(1.0f, -2.0f));
    else
      row({"attack1"}, toComponent<HomingChargeMotion, 2>(1.5f, -1.0f));
    row({"attack1"}, runAnimation(4.5f));
    row({"attack1"}, focusStrikeOf(name));
  } else if (name == "maid_boomerang") {
    row({"attack_l"}, brake(1));
    row({"attack_r"}, strikeMotion(0));
  } else if (name == "chibi_gembrol") {
    row({"attack0"}, strikeMotion(5));
    // Three dispatcher items, each set with a time and a motion: brake at f2t(16) = 0.5 s, the run
    // at f2t(64) = 2.1 s, and brake again at 0.
    std::vector<UpdaterDispatcher::Item> items(3);
    items[0].set(f2t(16), brake(1));
    items[1].set(f2t(64), attackRun(4.0f, PI_F / 16.0f));
    items[2].set(0.0, brake(1));
    row({"attack2"}, toComponent<UpdaterDispatcher, 1>(std::move(items)));
  } else if (name == "pindrel") {
    row({"attack_l"}, toComponent<HomingChargeMotion, 2>(1.0f, -1.0f));
    row({"attack_r"}, strikeMotion(0));
    row({"attack_l"}, focusStrikeOf(name));
  } else if (name == "zorvalna") {
    row({"attack_l"}, brake(1));
    row({"attack_r"}, strikeMotion(0));
  } else if (name == "gersk") {
    row({"attack0"}, strikeMotion(2));
    row({"attack1"}, strikeMotion(2));
  } else if (name == "nuvra") {
    row({"attack_l"}, strikeMotion(4));
    row({"attack_r"}, strikeMotion(0));
  } else if (name == "wolb") {
    row({"attack_l"}, strikeMotion(5));
    row({"attack_r"}, strikeMotion(4));
    row({"attack_l"}, focusStrikeOf(name));
  } else if (name == "vaskurn") {
    row({"attack_l"}, strikeMotion(1));
    row({"attack_r"}, strikeMotion(4));
    row({"attack_l"}, focusStrikeOf(name));
  } else if (name == "gorvi") {
    row({"attack_l"}, strikeMotion(5));
    row({"attack_r"}, strikeMotion(0));
  } else if (name == "lurbe") {
    row({"attack_l"}, strikeMotion(5));
    row({"attack_r"}, strikeMotion(0));
    // f2t returns a double; the cast narrows 43/30 s, about 1.43 s, to float.
    row({"attack_r"}, homingLaserMotion(float(f2t(44)), 1.0f, PI_F / 8.0f));
  } else if (name == "belvasho") {
    row({"attack0"}, brake(1));
    row({"attack1"}, shotMotion(f2t(29)));
    row({"attack1"}, homingLaserMotion(float(f2t(50)), 1.0f, PI_F / 8.0f));
  } else if (name == "nollo") {
    row({"attack0"}, brake(1));
    row({"attack1"}, shotMotion(f2t(48)));
    row({"attack1"}, homingLaserMotion(float(f2t(70)), 1.0f, PI_F / 8.0f));
  } else if (name == "giga_dammerl") {
    row({"attack0"}, strikeMotion(5));
    row({"attack1"}, brake(1));
    row({"attack2_start"}, strikeMotion(0));
    row({"attack2_start"}, homingLaserMotion(0.0f, 1.0f, PI_F / 8.0f));
    // RunForward at 10 carries attack2_run, and focusStrikeOf is added for it at the end of the
    // branch.
    row({"attack2_run"}, toComponent<RunForward, 1>(10.0f));
    row({"attack2_end"}, brake(1));
    row({"attack2_end"}, knockbackSmoke());
    row({"attack3"}, toComponent<BackwardMotion, 2>(5.0f, float(f2t(24))));
    row({"attack4"}, shotMotion(f2t(41)));
    row({"attack4"}, homingLaserMotion(float(f2t(49)), 1.0f, PI_F / 8.0f));
    row({"attack5"}, strikeMotion(5));
    row({"attack6"}, brake(1));
    row({"attack2_run"}, focusStrikeOf(name));
  } else if (name == "gembrol") {
    row({"attack0"}, brake(1));
    row({"attack1"}, strikeMotion(4));
    row({"attack2"}, toComponent<GembrolAttack2Motion, 0>());
    row({"attack3"}, toComponent<GembrolAttack3Motion, 0>());
    // pack joins the strike and the laser into one factory, so a single row carries both.
    row({"attack4"}, pack(strikeMotion(0), homingLaserMotion(0.0f, float(f2t(21)), PI_F / 8.0f)));
  } else if (name == "nalve") {
    row({"attack0"}, strikeMotion(5));
    row({"attack0"}, homingLaserMotion(0.0f, float(f2t(18)), PI_F / 2.0f));
    row({"attack1"}, strikeMotion(4));
  }
}

void addBikeRows(EnemyBuild& b) {
  // Only hendrel's branch of addAttackMotions sets b.bike, so every other kind returns here.
  if (!b.bike) return;
  auto& rows = b.tables.transitions;
  std::shared_ptr<HendrelBikeMotion> bike = b.bikeRecord;
  // Wraps a member test as a Predicate that holds the shared record by value, so the record lives
  // as long as any of these rows.
  auto predicate = [&](bool (HendrelBikeMotion::*p)(int32_t*, Animator*, Animator::Context*)) {
    return Predicate(
        [bike, p](int32_t* s, Animator* a, Animator::Context* c) { return ((*bike).*p)(s, a, c); });
  };
  // Any bike animation ends into attack0_end when the record reports finishing; this row is pushed
  // before the turn rows.
  rows.push_back({{"attack0_straight", "attack0_r", "attack0_l"},
                  {-4, "attack0_end"},
                  predicate(&HendrelBikeMotion::finishes)});
  rows.push_back(
      {{"attack0_straight"}, {-4, "attack0_r"}, predicate(&HendrelBikeMotion::turnsRight)});
  rows.push_back(
      {{"attack0_straight"}, {-4, "attack0_l"}, predicate(&HendrelBikeMotion::turnsLeft)});
  // A turn returns to straight when the record reports the turn done, which closes the loop from
  // straight to turn and back.
  rows.push_back({{"attack0_r", "attack0_l"},
                  {-4, "attack0_straight"},
                  predicate(&HendrelBikeMotion::turnFinishes)});
}

}  // namespace qel
