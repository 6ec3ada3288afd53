// qel.animators (stairs and doors): the triggers that lead from one
// location to another, and the door of nollo_stage that opens once its
// boss flag is set. A stair watches player 1 of the scene's local players
// (the party must be complete before stairs are built) and, the first
// time player 1 stands inside while no result is set, records where the
// party goes next in the scene's ActionSceneResult and fades the scene out;
// later stairs of the same scene change nothing. A place's own stairs wait
// until player 1 has stood outside them once (fromOutside), so a party that
// arrives on one is never carried off before it has moved. Builders return animators
// of the players' scene, not entered; the bound records live with them.
#pragma once

#include <memory>
#include <string>

#include "qel/core/animator.h"
#include "qel/state/player.h"
#include "qel/state/scenefighters.h"
#include "qel/updaters/sceneobjects.h"

namespace qel {

inline constexpr const char* NOLLO_DOOR_ARMATURE = "$LIB/dungeon/nollo_stage/nollo_tobira_a.wuxa";
inline constexpr const char* NOLLO_DOOR_MESH = "$LIB/dungeon/nollo_stage/nollo_tobira.wuxm";
inline constexpr const char* NOLLO_FLAG = "nollo";
// The frame of "open" from which the way through the door exists.
inline constexpr double NOLLO_DOOR_OPEN_FRAME = 10.0;

struct StairAnimator {
  ScenePlayers* players = nullptr;  // player 1 is the first item's fighter
  float radius = 2.0f;
  std::string target;  // the next location
  float x = 0.0f;      // where the party starts there
  float y = 0.0f;
  std::string mesh;  // shown at the stair; empty for an invisible trigger
  StairShape shape = StairShape::circle;
  // True: the stair takes player 1 only once it has stood outside the zone,
  // so a party that arrives on the stair (a return point saved there) is
  // not carried off before it has moved. Stairs that arrivals may lie in
  // are built so; a trigger built under the party acts at once.
  bool fromOutside = false;

  // The trigger entity over a copy of this record. No players, or players
  // without a first item, is a build error (std::logic_error).
  Animator* create() const;
  // The trigger's event: the first stair reached sets the result.
  void move();
};

// True while the save's flags hold key.
Animator::Predicate isFlagOn(std::shared_ptr<SaveData> save, std::string key);

// The door of nollo_stage: "close" until the first save holds "nollo", then
// "open" and "open2"; from frame 10 of "open" a stair 24 units in front of
// it (along its −y) leads to dammerl_stage at (0, −27).
Animator* createNolloDoor(ScenePlayers* players);

}  // namespace qel
