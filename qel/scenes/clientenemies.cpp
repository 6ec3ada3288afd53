// The enemy builder's parts that the scenes make: the coins and chests of
// random and flag drops, and the message windows of the bosses' words.
#include "qel/enemies/enemybuilder.h"
#include "qel/scenes/client.h"
#include "qel/scenes/itemdrops.h"
#include "qel/scenes/listbox.h"

namespace qel {

void installEnemyParts() {
  EnemyParts enemies;
  enemies.dropIcon = dropIconMaker();
  enemies.flagDrop = [](std::string flag, int32_t rank, ScenePlayers* players) {
    return drop(std::move(flag), rank, players);
  };
  enemies.messageFrame = [](wux::system::Scene& scene, std::string_view text) {
    return createMessageFrame(scene, text);
  };
  useEnemyParts(std::move(enemies));
}

}  // namespace qel
