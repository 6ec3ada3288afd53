// qel.enemies builder: turns an EnemySource into the game entity of any of
// the 36 kinds (EnemySource::create). One builder serves every kind: it
// fills four growing tables (transitions, updaters, weapon trails, timed
// events) in a fixed order, lets the kind add its rows, and makes one
// Animator of them with the kind's armature, meshes, life, attack and super
// armour. The entities that other layers make (effects, smoke, strikers,
// drop icons, message windows of the scenes) come in through EnemyParts,
// installed once at start-up (tests install doubles); an empty drop icon or
// message window leaves its component out. The enemy, its Input and its tables belong to its
// scene. Building allocates; the built enemy does not per frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qel/core/animator.h"
#include "qel/core/combinators.h"
#include "qel/core/units.h"
#include "qel/enemies/enemytable.h"
#include "qel/starters/drops.h"
#include "qel/starters/effects.h"
#include "qel/starters/strikes.h"
#include "wux/audio/sound.h"
#include "wux/video/material.h"

namespace wux::system {
class Scene;
}
namespace wux::video {
class Armature;
}

namespace qel {

struct ScenePlayers;
struct HendrelBikeMotion;

// What the builder takes from the layers above it, and the shared effect
// entities a test may replace (empty: the game's own).
struct EnemyParts {
  // The skinned billboards of the out and hit effects.
  BillboardMaker billboard;
  // The smoke puffs of knock-backs and steps.
  SmokeMaker smoke;
  // The invisible striker of strikes and weapon trails.
  StrikerMaker striker;
  // The icon of a random drop.
  DropIconMaker dropIcon;
  // The drop of a placement's flag (a flag item, or a progress flag);
  // empty: a boss drop of the rank that also sets the flag for every local player.
  Delegate<SpawnerFactory(std::string flag, int32_t rank, ScenePlayers* players)> flagDrop;
  // A message window of one text in a scene (the scenes' message frame).
  Delegate<Animator*(wux::system::Scene& scene, std::string_view text)> messageFrame;
};

// Puts parts in place for every later build; useEnemyParts({}) empties them.
void useEnemyParts(EnemyParts parts);
const EnemyParts& enemyParts();
// The makers in use: the installed ones, else the game's own.
BillboardMaker billboardMaker();
SmokeMaker smokeMaker();
StrikerMaker strikerMaker();

// The window of a timeline's strike, in frames of its animation.
struct StrikeWindow {
  std::string animation;
  double from = 1.0;
  double to = 1.0;
};

// The tables one build fills; every row names animations of the kind's armature.
struct EnemyTables {
  std::vector<TransitionSource> transitions;
  std::vector<UpdaterSource> updaters;
  std::vector<UpdaterSource> trails;  // renderer factories
  std::vector<EventSource> events;
  std::vector<StrikeWindow> strikes;  // where the timeline's strike rows strike
};

// What the per-kind rows are given.
struct EnemyBuild {
  const EnemySource* source = nullptr;
  const EnemySourceItem* item = nullptr;
  SceneFighters* fighters = nullptr;
  std::shared_ptr<wux::video::Armature> armature;
  std::string folder;  // "$LIB/enemy/<kind>/"
  EnemyTables tables;
  // hendrel's ride: one record shared by its motion row and its bike rows.
  std::shared_ptr<HendrelBikeMotion> bikeRecord;
  Animator::UpdaterFactory bike;
};

// One way an AI button starts an attack from "stand" or the move
// animation: when the button is pushed and, with a chance, a draw of
// `chance` in `of` holds (of = 0: always).
struct AttackStart {
  std::string attack;
  int32_t button = 0;
  int32_t chance = 0;
  int32_t of = 0;
};
// A kind's attack starts in the order they are tried: the two buttons'
// attacks of the table, or giga_dammerl's and gembrol's chances.
std::vector<AttackStart> attackStarts(std::string_view kind);
// Their transition rows.
void addAttackStarts(EnemyBuild& b);
// The per-kind rows, switched on the kind id (each adds nothing for a kind
// without rows of its own).
void addAttackChains(EnemyBuild& b);
void addAttackMotions(EnemyBuild& b);
void addBikeRows(EnemyBuild& b);
void addWeaponTrails(EnemyBuild& b);
void addEventTimeline(EnemyBuild& b);

// The strike values of a weapon trail; the trail gives it its window,
// radius and sampling.
struct TrailStrikeValues {
  Fraction damage{1, 1};
  float freeze = 0.4f;
  float knock = 6.0f;
  bool heavy = false;
};
// A weapon trail of "$LIB/player/trajectory.png" between start and end
// seconds, from p1 to p2 in the space of the bone, striking along it.
Animator::UpdaterFactory enemyTrail(float start, float end, Vector3 p1, Vector3 p2,
                                    const char* bone,
                                    std::shared_ptr<wux::video::Armature> armature,
                                    uint32_t samples, const TrailStrikeValues& values);

// The focus strike of a kind's attack motion (a hendrel, usagi, maid,
// pindrel, wolb, vaskurn or giga_dammerl strike spawned at the enemy each
// time the row's animation starts); none for other kinds.
Animator::UpdaterFactory focusStrikeOf(std::string_view kind);

// Message windows of the texts, one after another, each shown for 3.0 s,
// queued in the scene's message queue at (0, −1, 0) in group 1. The windows
// are made at the first showing and queued again at every later one.
SpawnerFactory showTexts(wux::system::Scene* scene, std::vector<std::string> texts);
Animator::Event showAppearTexts(wux::system::Scene* scene, std::vector<std::string> texts);

// One smoke puff without a sound.
SpawnerFactory enemySmoke();
// The knock-back sound at each start of the animations it runs in, and
// smoke while they play.
Animator::UpdaterFactory knockbackSmoke();

// The strike handler factories of the light and the heavy hit.
Animator::HandlerFactory lightHit();
Animator::HandlerFactory heavyHit();

// The four textures of giga_dammerl, one after another every eighth of a
// second; the renderer owns the record.
struct GigaDammerlMaterial {
  wux::video::Material materials[4];
  double time() const;
  wux::video::Material* get();
};

}  // namespace qel
