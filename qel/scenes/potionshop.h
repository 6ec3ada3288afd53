// qel.animators (potion shop): naskel sells and buys back the two potions;
// after the fake pembrik_z is beaten she adds the high-grade potion in
// single bottles and packs of 10 and 50, and she can be invited into the
// party, after which a substitute keeper runs the shop. The announcement
// follows the first player's flags, the extended list the talking
// player's own; money and bottles change in memory only. One NaskelTalk
// per keeper, shared by its talk callables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qel/core/animator.h"
#include "qel/state/scenefighters.h"
#include "wux/audio/sound.h"

namespace qel {

struct NaskelMenuItem {
  uint32_t potion;
  uint32_t count;
};

struct NaskelTalk {
  static const NaskelMenuItem ITEMS[4];

  SceneFighters* fighters = nullptr;
  ScenePlayers* players = nullptr;
  bool substitute = false;
  int32_t listIndex = 0;
  int32_t inviteIndex = 0;
  wux::audio::Sound coin{"$LIB/se/coin.wav"};

  // The price of count bottles at price each, as a pack.
  static int32_t potionPrice(int32_t price, int32_t count);

  std::vector<std::string> getTexts(Animator* keeper);
  void onTalk(Animator* keeper);
  void onTalkSelect(Animator* keeper, int32_t index);
  void onOffer(Animator* keeper, int32_t index);
  void buylist(Animator* keeper);
  void selllist(Animator* keeper);
  void onBuy(Animator* keeper, int32_t index);
  void onSell(Animator* keeper, int32_t index);
};

// The keeper (not entered).
Animator* createNaskel(SceneFighters* fighters);

}  // namespace qel
