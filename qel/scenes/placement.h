// qel.animators (enemy placement): turns a dungeon floor's placement data
// into the enemy placements of the scene's SceneFighters: random single
// enemies on distinct points, the fill enemies cycled over the other
// points, and at the boss points either the carrier of the pending side-
// quest item or the floor's named enemies with their texts. Ranks become 16
// in the second game. Placements are only registered; the scene's enemies
// build them when players come near. Online, every client numbers the
// placements from 0 in placement order, and only the host announces the
// enemies it builds. Broken placement data skips what it cannot place with a
// warning on standard output. The factories keep their records; nothing
// here runs per frame except a floor's one-shot entry-text task.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qel/core/animator.h"
#include "qel/enemies/enemytable.h"
#include "qel/online/remote.h"
#include "qel/state/locations.h"
#include "qel/state/scenefighters.h"

namespace wux::system {
class Scene;
}

namespace qel {

inline constexpr const char* SECOND_GAME_FLAG = "2ndgame";
inline constexpr uint32_t SECOND_GAME_RANK = 16;
// The floor whose named enemies wait for the second game.
inline constexpr const char* SECOND_GAME_ONLY_FLOOR = "f3";
inline constexpr const char* CHIBI_GEMBROL = "chibi_gembrol";
inline constexpr const char* CHIBI_GEMBROL_TEXTURE = "$LIB/enemy/gembrol/gembrol_e1.png";
inline constexpr const char* GEMBROL_FLAG = "gembrol";
// How long each entry text of a named enemy stays.
inline constexpr double ENTRY_TEXT_LENGTH = 3.0;

// What the host's session does with the enemies it drives: announce one
// (enemy-create mail), and tell its start, its sleep and its state each frame.
struct EnemyMail {
  wux::base::Delegate<void(const EnemySource&)> create;
  Animator::Event start;
  Animator::Event sleep;
  wux::base::Delegate<void(Animator::RemoteState*)> sendState;
};

// The host's session as the placement sees it; null for null (offline).
std::shared_ptr<EnemyMail> enemyMailOf(Remote* remote);

struct EnemyRankFilter {
  bool secondGame = false;
  // 16 in the second game, else the level itself.
  uint32_t get(int32_t level) const;
};

// The scene's factory maker: offline a placement builds its enemy as is;
// online it numbers the placement and, on the host, announces the enemy.
struct EnemyFactoryFilter {
  std::shared_ptr<EnemyMail> remote;  // null offline
  uint16_t nextId = 0;

  SceneFighters::EnemyFactory get(std::shared_ptr<EnemySource> source);
};

// The online factory: the enemy with a remote controller of the source's
// id; on the host (the scene's enemies own the music) also the start and
// sleep events and the state sender, and the create mail, sent at its
// first entry (the placements are built before their tiles wake).
Animator* createOnlineEnemy(std::shared_ptr<EnemyMail> remote, std::shared_ptr<EnemySource> source,
                            SceneFighters* fighters);

// Gives the source its appearance and knock-out texts and queues the entry
// texts (when any) as messages one second after the scene starts.
void activateEvent(EnemySource& source, wux::system::Scene& scene, std::vector<std::string> appear,
                   std::vector<std::string> ko, std::vector<std::string> enter);

struct EnterTextStarter {
  double wait = 1.0;
  wux::system::Scene* scene = nullptr;
  std::vector<std::string> texts;

  static void enter(wux::system::Scene& scene, std::vector<std::string> texts);
  // Counts the wait down, then queues every text as a message; ends (−1).
  int32_t execute(int32_t state);
};

// One enemy to register: where, whether a boss, and its source.
struct EnemyPlacement {
  wux::math::Vector2 point{0.0f, 0.0f};
  bool boss = false;
  std::shared_ptr<EnemySource> source;
};

// The floor's enemies in placement order (singles, fill, then the carrier
// or the named enemies); the first player's save decides the second game,
// the side quest and the owned flags. Entry texts of named enemies are
// queued in the players' scene. Draws one natural() per single enemy.
std::vector<EnemyPlacement> planDungeonEnemies(const Location& floor, const ScenePlayers& players);

// Registers the plan of the floor with the fighters, each placement through
// the scene's factory filter. remote is null offline.
void placeDungeonEnemies(SceneFighters* fighters, const Location& floor,
                         std::shared_ptr<EnemyMail> remote);

}  // namespace qel
