// qel.animators (side-quest talk): the talk of a camp character who gives
// side quests. Each time a player comes to talk it decides from the first
// player's save and the scene's offer whether the talk is the giver's own
// (then the shop follows), an offer, a question about the accepted quest or
// the delivery, and runs the questions and answers. Accepting stores the
// quest's key in the first save, delivering consumes the item flag and
// drops a reward one unit in front of the giver. The save changes in
// memory only. The record is shared by the giver's talk callables.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qel/core/animator.h"
#include "qel/state/player.h"
#include "qel/state/scenefighters.h"
#include "qel/state/subquest.h"

namespace qel {

inline constexpr const char* QUEST_OFFER = "(%s)の敵から<%s>を手に入れよう！\n依頼を引き受ける？";
inline constexpr const char* QUEST_ACCEPT = "まかせて！";
inline constexpr const char* QUEST_REJECT = "むりむり！";
inline constexpr const char* QUEST_KEEP_ON = "大丈夫！";
inline constexpr const char* QUEST_GIVE_UP = "お手上げ……";

struct SubquestTalk {
  struct State {
    enum Kind : int32_t { none = 0, offer = 1, accepted = 2, itemHeld = 3 };
    Kind kind = none;
    const SubQuest* quest = nullptr;
  };

  Animator::Event next;  // after a talk without quest business (the shop)
  wux::base::Delegate<std::vector<std::string>(Animator*)> keeperTexts;
  SceneFighters* fighters = nullptr;
  std::vector<std::string> progressLines;
  std::vector<std::string> completeLines;
  std::vector<std::string> acceptLines;
  std::vector<std::string> rejectLines;
  std::vector<std::string> giveUpLines;
  std::vector<std::string> keepOnLines;
  std::string cancelQuestion;
  std::string requester;
  State state;

  std::vector<std::string> getTexts(Animator* giver);
  void onTalk(Animator* giver);
  State* updateState();
  SaveData* savedata();
  void acceptTalk(Animator* giver);
  void cancelTalk(Animator* giver);
  void completeTalk(Animator* giver);
  void questComplete(Animator* giver);
};

// The quest the scene offers (scene key "subquest"), or null.
const SubQuest* offeredSubQuest(wux::system::Scene& scene);

}  // namespace qel
