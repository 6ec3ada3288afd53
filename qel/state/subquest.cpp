/*
 * Holds the side quests in a function-local static table, built on first use, and looks one up by
 * an exact match of its item key.
 */
#include "qel/state/subquest.h"

namespace qel {

const std::array<SubQuest, 2>& SubQuest::items() {
  static const std::array<SubQuest, 2> ITEMS = {{
      {"iron_ore",
       "folmek",
       "darvune",
       "f1",
       {"まずいなー",
        "武具の素材が残り少ないんだ\nダンジョンに行くついでに\n見つけてくれない？おねがい！"}},
      {"rare_metal",
       "folmek",
       "folmek",
       "b7",
       {"久しぶりにまずいなー", "最近は武具の復元依頼が増えてきてね",
        "復元の素材が残り少ないんだ\n私のニセモノが持ってるらしいんで\n見つけてくれない？おねがい"
        "！"}},
  }};
  return ITEMS;
}

const SubQuest* SubQuest::find(std::string_view item) {
  // An empty key never matches a quest.
  if (item.empty()) return nullptr;
  for (const auto& q : items())
    if (q.item == item) return &q;
  return nullptr;
}

}  // namespace qel
