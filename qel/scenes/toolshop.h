// qel.animators (tool shop): folmek's shop. She sells equipment (her stock
// grows with the silver and the gold the party brings), buys items and
// decayed items, restores decayed items, gives the side quests through her
// SubquestTalk, and can be invited into the party; while she is in the
// party a robot double (marked by the skill "robo") keeps the shop. The
// stock follows the first player's flags, the money and items are the
// talking player's; everything changes in memory only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qel/core/animator.h"
#include "qel/state/player.h"
#include "qel/state/scenefighters.h"

namespace qel {

inline constexpr const char* ROBOT_MARK = "robo";

// The keys of the stock: every base item up to rank 3, 4 with
// "folmek_silver", 5 with "folmek_gold", in catalogue order.
std::vector<std::string> folmekShopItems(const SaveData* first);
// The keeper's own talk pages.
std::vector<std::string> folmekTexts(bool robot, const ScenePlayers* players);

struct FolmekMenuIndices {
  int32_t invite = 0;
  int32_t repair = 0;
};

// The shop's menus, bound to the fighters and a keeper.
struct FolmekShop {
  SceneFighters* fighters = nullptr;

  static bool isRobot(const Animator* keeper);
  void shopTalk(Animator* keeper);
  void buylist(int32_t initial, Animator* keeper);
  void selllist(int32_t initial, Animator* keeper);
  void repairlist(int32_t initial, Animator* keeper);
  // The talking player's save: the one whose fighter has the keeper's input.
  SaveData* talkingSave(Animator* keeper) const;
};

// The keeper (not entered).
Animator* createFolmek(SceneFighters* fighters);

}  // namespace qel
