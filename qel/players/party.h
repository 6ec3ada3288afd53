// qel.party: what becomes of a local fighter of the scene's party when it
// is hit or knocked out. The knock-out of the first player's main character
// sends the party back to the camp after the lose music has played for a
// while; any other knocked-out fighter comes back through a resurrection
// timer. The automatic potion heals a human-driven fighter from its save
// data's second potion kind right after a hit; the count it spends lives in
// the save data, so the next save keeps it. Nothing here allocates per hit.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qel/core/animator.h"
#include "qel/state/player.h"
#include "qel/state/scenefighters.h"

namespace qel {

// Seconds of lose music before the scene fades out.
inline constexpr double LOSE_QUIT_SECONDS = 5.0;

// What building a party member needs beyond the records: the fighter
// builder itself and the companions the application and the behaviours
// make (cursor, talk trigger, life bar, potion effect, partner AI). An
// empty companion is left out.
struct FighterParts {
  using CreatePlayer = Delegate<Animator*(SceneFighters* fighters, std::string_view character,
                                          std::span<const Equipment> equipment, CookBonus cookBonus,
                                          Animator::Event onKnockedOut)>;
  using NearestEnemy = Delegate<Animator*(Vector3 point)>;
  using PartnerAI = Delegate<Animator::Updater(Animator* fighter, int32_t weaponType,
                                               FighterGetter leader, NearestEnemy nearest)>;

  CreatePlayer createPlayer;
  Animator::Event createCursor;
  Animator::Event createTalker;
  Delegate<void(std::string_view name, int32_t index, Animator* fighter)> createLifeBar;
  Animator::SpawnerFactory potionEffect;
  PartnerAI partnerAI;
};

// The fighters one scene's builder made, each with what it was built from
// (item, character, equipment, cooking bonus, human-driven or not). An
// equip change, a character swap or a resurrection that comes back to
// something built before takes that fighter again once it has left the
// scene, with the pools, cursor, talk trigger and life bar it was built
// with, instead of building (and keeping) another. So a scene keeps one
// fighter per combination its party has worn, however often they change.
struct BuiltFighters {
  struct Entry {
    uint32_t item = 0;
    std::string character;
    std::array<Equipment, 2> equipment;
    CookBonus cookBonus;
    bool inputDriven = false;
    Animator* fighter = nullptr;
    bool builtFrom(uint32_t i, const Player& member) const;
  };
  std::vector<Entry> entries;

  // A free fighter built for item i from what member holds now, or null.
  // Allocates nothing.
  Animator* find(uint32_t i, const Player& member) const;
  void add(uint32_t i, const Player& member, Animator* fighter);
};

// Builds item i of fighters anew (SceneFighters::reload runs it once
// installed): the human-driven member keeps its input device across
// rebuilds and gets cursor, talk trigger and automatic potion, a partner
// its AI; the life ratio of the member's record carries over, never 0; in
// an online session only item 0 enters the scene. With `built`, a fighter
// built before from the same records is entered again when it is free
// (see BuiltFighters), and a new one is recorded there. A new fighter
// replacing one in the scene takes its place in the same frame, and its
// pools are filled over the next frames (FillLater in qel/core/pool.h).
Animator* buildFighter(const FighterParts& parts, SceneFighters& fighters, uint32_t i,
                       Animator::Starter* starter);
Animator* buildFighter(const FighterParts& parts, BuiltFighters* built, SceneFighters& fighters,
                       uint32_t i, Animator::Starter* starter);
// Makes fighters build through buildFighter with these parts, taking back
// the fighters this scene built before.
void useFighterParts(SceneFighters& fighters, FighterParts parts);

// A member's life value on a new maximum, keeping the ratio of its record
// (64-bit, truncated): an empty record maximum gives full life, and the
// result is never 0.
uint32_t carriedLife(const Capacity& record, uint32_t max);

// The knock-out callback of item i of the scene's fighters.
void onKnockedOut(SceneFighters* fighters, uint32_t i, Animator* fighter);

// The automatic potion, chained behind a human-driven fighter's collision
// handler: while potions of the second kind remain and the fighter is at
// half life or lower, or a whole potion fits below its maximum, drinks one;
// one potion effect shows however many were drunk. A hit that knocked the
// fighter out drinks nothing.
void autoPotion(SaveData* save, Animator::Spawner spawner, Animator* fighter,
                Animator::CollisionContext context);

}  // namespace qel
