// qel.animators (food stall): darvune's stall. Before it opens she asks
// for her lost charcoal; then she cooks dishes that raise a player's life
// until the cook bonus is reset, unlocks the special eel dish, and can be
// invited into the party. While she is in the party her robot double keeps
// the stall. The stall's state is the first player's flags; the dishes
// change the served player's money and record in memory only. One
// DarvuneTalk per keeper, shared by its talk callables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qel/core/animator.h"
#include "qel/state/scenefighters.h"

namespace qel {

inline constexpr const char* STALL_FULL = "<お腹がいっぱいなのでやめておこう>";
inline constexpr const char* STALL_LIFE_UP = "体力が上がった！";
inline constexpr const char* STALL_OPENED = "<屋台を利用できるようになったよ！>";

// One dish: its price and the life fraction it gives.
struct Dish {
  uint32_t price;
  int32_t numerator;
  int32_t denominator;
};
extern const Dish DISHES[2];

// The money line of shop captions: "\n所持金: <money>円".
std::string moneyText(uint32_t money);

// Dish 0 or 1 for the player at playerIndex: the cook bonus and the
// fighter's raised, refilled life. Returns "体力が上がった！".
std::string addCookBonus(SceneFighters* fighters, uint32_t playerIndex, int32_t dish);

struct DarvuneTalk {
  enum MenuBit : uint32_t { inviteOffered = 1, specialOffered = 2 };

  SceneFighters* fighters = nullptr;
  bool robot = false;
  int32_t specialIndex = 0;
  int32_t inviteIndex = 0;
  uint32_t playerIndex = 0;

  std::vector<std::string> getTexts(Animator* keeper);
  void onTalk(Animator* keeper);
  void shopTalk(Animator* keeper);
  uint32_t menuFlag() const;
  // The menu's entries for the flags (writes the indices).
  std::vector<std::string> menuEntries(uint32_t flags);
  void onSelect(Animator* keeper, int32_t index);
  void onOffer(Animator* keeper, int32_t index);
  std::vector<std::string> goodbye() const;
};

// The keeper (not entered).
Animator* createDarvune(SceneFighters* fighters);

}  // namespace qel
