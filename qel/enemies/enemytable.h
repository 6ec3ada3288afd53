// qel.enemies table: the 36 enemy kinds (ENEMY_TABLE, read only after
// start-up), the record of one enemy to spawn (EnemySource, also sent to
// peers by its keys) and the level rules of life, attack and super armour.
// The level rules are computed in 64 bits and saturate at the type's top,
// so every rank, however large, gives a defined value. The table owns its
// records; callers copy EnemySource freely. Nothing here allocates after
// the table is built.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "qel/core/animator.h"
#include "qel/state/enemylife.h"
#include "qel/updaters/movement.h"

namespace qel {

struct SceneFighters;

// The static parameters of one kind.
struct EnemySourceItem {
  using AI = Animator::UpdaterFactory (*)(PlayerList players, bool onlyOnScreen);

  bool boss = false;
  bool strong = false;
  std::string part;  // mesh file base name; empty: the kind id
  std::string move;  // "run" or "walk"
  float stride = 0.0f;
  float speed = 0.0f;
  float radius = 0.0f;
  float height = 0.0f;
  std::string attacks[2];
  float koFrame = 1.0f;
  AI ai = nullptr;
};

// One enemy to spawn.
struct EnemySource {
  uint32_t rank = 0;
  std::string name;
  std::string flag;     // a flag item or progress flag dropped in place of the random drop
  std::string texture;  // replaces every part's texture; empty: their own
  std::vector<std::string> appearTexts;
  std::vector<std::string> koTexts;
  uint16_t id = 0;  // network id; the builder does not read it

  // Builds the enemy for the scene of fighters (not entered); see enemybuilder.h.
  Animator* create(SceneFighters* fighters) const;
};

using EnemyTable = std::map<std::string, EnemySourceItem, std::less<>>;
extern const EnemyTable& ENEMY_TABLE;

// The kind's record; an id the table lacks throws std::invalid_argument
// "<name>: unknown enemy kind!".
const EnemySourceItem& enemyKind(std::string_view name);
// Whether the table holds the id (for records that come from peers).
bool isEnemyKind(std::string_view name);

// The giants: four times the life and armour of other bosses.
bool isGiant(std::string_view name);

// Life of an enemy: enemyLife × 8 (boss) or 4 (strong) × 4 (giant), saturated.
uint32_t enemyMaxLife(uint32_t rank, const EnemySourceItem& item, std::string_view name);
// Attack value: 8 << rank up to rank 4, else enemyLife / 5; at most INT32_MAX.
int32_t enemyAttack(uint32_t rank);
// Super armour: 0 at rank 0 and for usagi, else (enemyLife >> 1) × 2 (boss)
// × 4 (giant); at most INT32_MAX.
int32_t enemyArmour(uint32_t rank, const EnemySourceItem& item, std::string_view name);

}  // namespace qel
