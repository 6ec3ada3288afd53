// qel.fighter: createPlayer, the builder of one player fighter from its
// character, equipment and cooking bonus. Every fighter shares one armature
// and one set of tables (attack chains, motions, trails, events); the weapon
// only picks the entries and the helpers of its unique item.
// The unique weapons, the voice and the companion plug in through
// PlayerHooks; an empty hook leaves its part out. The per-fighter records
// (input, attack fraction, dagger state, combo counter, unique records)
// are made here and live as long as the fighter, which its scene owns.
// Building allocates; the built fighter allocates nothing per frame.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qel/core/animator.h"
#include "qel/core/combinators.h"
#include "qel/core/input.h"
#include "qel/core/transitions.h"
#include "qel/players/attackchains.h"
#include "qel/players/weaponhooks.h"
#include "qel/state/characterstatus.h"
#include "qel/state/equipment.h"
#include "qel/state/scenefighters.h"
#include "qel/updaters/attack.h"

namespace wux::video {
class Armature;
}

namespace qel {

// The records of the unique weapons, defined by their own modules.
struct KrandoCharger;
struct SotobaManager;
struct KillerDaggerState;

inline constexpr std::string_view PLAYER_ARMATURE = "$LIB/player/armature.wuxa";
// The body every fighter walks with (its character controller holds its
// centre half the height above the ground) and the radius of its shadow.
inline constexpr float PLAYER_WIDTH = 0.4f;
inline constexpr float PLAYER_HEIGHT = 1.4f;
inline constexpr float PLAYER_SHADOW = 0.4f;
// Seconds a fighter cannot be reached after an attack met it.
inline constexpr float SAFE_SECONDS = 1.0f;
inline constexpr float ONEHANDSWORD_SAFE_SECONDS = 0.875f;

// The guard windows of every fighter, as fractions of the animation's
// length; a start of -1 opens the window from the first frame.
const std::vector<GuardSource>& guardWindows();

// Where one weapon trail strikes: the blade's two points on a bone of the
// player armature, swept over a window (seconds) of one animation.
struct TrailRow {
  std::string animation;
  std::string bone;
  float start = 0.0f;
  float end = 0.0f;
  Vector3 base{0.0f, 0.0f, 0.0f};
  Vector3 tip{0.0f, 0.0f, 0.0f};
};

// Everything one build makes and the table makers fill, in the order the
// builder goes: records, transitions, trails, events, motions.
struct PlayerBuild {
  SceneFighters* fighters = nullptr;
  wux::system::Scene* scene = nullptr;
  std::string character;
  int32_t type = 0;        // Equipment::Type of the weapon
  std::string key;         // the weapon's item key
  std::string unique;      // the key of a unique weapon, empty for an ordinary one
  std::string weaponPath;  // the weapon's mesh file
  PlayerEntries entries;
  std::shared_ptr<wux::video::Armature> armature;
  CharacterStatus status;
  const WeaponHooks* weapons = nullptr;  // what the tables start and strike with

  // Per-fighter records.
  std::shared_ptr<Input> input;
  std::shared_ptr<Fraction> attackFraction;  // 1/1, read by the charge helpers
  std::shared_ptr<DaggerState> dagger;       // type 5
  std::shared_ptr<ComboCounter> combo;       // the "tirmo" twinblade
  std::shared_ptr<KrandoCharger> charger;    // "gersk" and "krando"
  std::shared_ptr<SotobaManager> tablets;    // "sotobaff"
  std::shared_ptr<KillerDaggerState> killerDagger;
  // The aim point of the doll and the grave tablets, set by the target cursor.
  std::shared_ptr<Vector3*> target;

  // What the unique records give the tables: the chain predicates (the
  // charger also hands in its updater and strike setter here).
  AttackChainSource chains;
  Animator::UpdaterFactory chargerUpdater;
  Delegate<void(StrikerSource*, Animator*)> chargerSetter;
  FractionOf chargerDamage;
  // Drawn with the body (the docked grave tablets).
  Animator::UpdaterFactory bodyExtra;

  std::vector<TransitionSource> transitions;
  std::vector<UpdaterSource> trails;
  std::vector<TrailRow> trailRows;  // where each of the trails strikes
  std::vector<UpdaterSource> motions;
  std::vector<EventSource> events;
};

// Where the rest of the game plugs into the builder. Each record hook runs
// when the weapon calls for it and fills its record and what the tables
// read of it; the table hooks add their rows.
struct PlayerHooks {
  using Step = Delegate<void(PlayerBuild&)>;

  Step charger;       // "gersk", "krando": charger, chargerUpdater, chargerSetter, chargerDamage
  Step tablets;       // "sotobaff": tablets, chains.sotobaLevel/sotobaReset, bodyExtra
  Step killerDagger;  // "killerdagger": killerDagger, chains.daggerFree/daggerCross
  Step trails;        // the weapon trails and the motion rows of the trail pass
  Step events;        // the timed events
  Step motions;       // the motion rows after the events
  // The voice of the character, played at each animation change.
  Delegate<Animator::UpdaterFactory(std::string_view character)> voice;
  // The companion of the character "tirmo", made beside its fighter.
  Animator::Event companion;
  // What the trails, events and motions start and strike with.
  WeaponHooks weapons;
};

// The hooks of the game as built: the tables of this module and what the
// weapon, behaviour and effect modules have made.
const PlayerHooks& playerHooks();

// Steps 1 to 7 of createPlayer: the armature, the weapon's records and
// entries, the attack chains, the status and the hooks' trail, event and
// motion rows of a fighter of the equipment, without making the fighter.
// With no fighters (tools that read the rows) the rows that seek enemies
// seek none. equipment[0] must be a weapon, else std::invalid_argument.
std::shared_ptr<PlayerBuild> buildPlayerTables(const PlayerHooks& hooks, SceneFighters* fighters,
                                               std::string_view character,
                                               std::span<const Equipment> equipment,
                                               CookBonus cookBonus);

// Builds a fighter (not entered) in the scene of fighters' players.
// equipment[0] must be a weapon (types 0..7), else std::invalid_argument.
Animator* createPlayer(const PlayerHooks& hooks, SceneFighters* fighters,
                       std::string_view character, std::span<const Equipment> equipment,
                       CookBonus cookBonus, Animator::Event onKnockedOut);

// The fighter builder the fighter list takes (FighterParts::createPlayer),
// over the game's hooks.
Delegate<Animator*(SceneFighters*, std::string_view, std::span<const Equipment>, CookBonus,
                   Animator::Event)>
playerBuilder();

// The fighter's collision handler: after every attack that reached it the
// fighter cannot be reached again for k seconds.
void toSafeOnCollision(float k, Animator* fighter, Animator::CollisionContext context);

}  // namespace qel
