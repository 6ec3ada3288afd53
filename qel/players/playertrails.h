// qel.playertrails: the weapon trails of every player fighter: for each
// swing the ribbon its blade draws and the strike that rides on it (damage
// fraction, hit-stop, knock-back, angle, hit effect), from the rows of the
// players' trail table (trailrows.h), class by class, and
// the few motion rows that belong to that pass (the twinblade right attack's
// striker, the krando and gersk charger, the grave tablets' brakes). Each
// trail copies its strike record; the records live as long as the fighter.
// Nothing here allocates per frame; a striker's pool grows on first use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qel/players/fighter.h"

namespace qel {

// One trail: the blade's two points on a bone swept over a window of one
// animation, and the strike that follows it.
struct TrajectorySource {
  uint32_t segments = 32;
  std::string bone = "weapon.R";
  std::string texture = "$LIB/player/trajectory.png";
  float start = 0.0f;  // seconds of the animation
  float end = 0.0f;
  std::shared_ptr<wux::video::Armature> armature;
  Vector3 base{0.0f, 0.0f, 0.0f};
  Vector3 tip{0.0f, 0.0f, 0.0f};
  StrikeEventSource strike;

  // The trail's renderer factory with a copy of the strike, which the
  // trail completes (radius, window, samples) and strikes with through
  // striker. A strike without a handler factory is a build error.
  Animator::UpdaterFactory create(const StrikerMaker& striker) const;
};

// The greatsword charged strike's setter: the level (the attack fraction,
// 1, 2 or 4 by the charge) scales the striker's damage, and at level 4 a
// special-move skill triples it and shows the special-move effect. The two
// handlers are made into the cache when the strike is bound to its fighter
// (or at first use, for a strike bound elsewhere).
struct TamegiriCache {
  std::vector<std::string> skills;
  Delegate<bool(const std::vector<std::string>& skills, Fraction* damage)> applyHissatsu;
  Animator::HandlerFactory hissatsu, hit2;
  Animator::CollisionHandler handlers[2];
};
void setTamegiriParameter(Fraction* level, std::shared_ptr<TamegiriCache> cache,
                          StrikerSource* source, Animator* striker);

// The focus handler of the twinblade right attack: one strike over frames
// 1..10 hitting 8 times per second; with a counter its hits also count
// toward the combo. The strike is bound once, with the event, and reused,
// so that no attack, the first included, grows anything.
Animator::EventFactory twinrstriker(float radius, float angle, float knock,
                                    std::vector<std::string> skills,
                                    std::shared_ptr<ComboCounter> counter,
                                    const WeaponHooks& hooks);

// Appends the trail rows (b.trails) and the motion rows of their pass
// (b.motions) of the fighter's weapon.
void addPlayerTrails(PlayerBuild& b);

}  // namespace qel
