// qel.subquest: the two side quests, fetch requests from a camp character
// for an item that an enemy carries on a dungeon floor. A save slot keeps
// only the accepted quest's item key and the item as a progress flag; every
// reader looks the key up here, and an unknown key is no quest. Static data.
#pragma once

#include <array>
#include <string_view>
#include <vector>

namespace qel {

struct SubQuest {
  std::string_view item;
  std::string_view requester;
  std::string_view carrier;
  std::string_view location;
  // Lines said when offering; one text may hold several lines.
  std::vector<std::string_view> request;

  // The quest of an item key, or null (also for the empty key).
  static const SubQuest* find(std::string_view item);
  static const std::array<SubQuest, 2>& items();
};

}  // namespace qel
