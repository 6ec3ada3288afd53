/*
 * Runs a side-quest giver's talk in two calls. getTexts decides the state from the first player's
 * save and the scene's offered quest and returns the pages. After those pages, onTalk dispatches
 * on the state it left: the keeper's own talk goes on to next, an offer to the accept question, an
 * accepted quest to the give-up question and a held item to the reward.
 */
#include "qel/scenes/subquesttalk.h"

#include <stdexcept>
#include <utility>

#include "qel/core/events.h"
#include "qel/core/scenekeys.h"
#include "qel/scenes/itemdrops.h"
#include "qel/scenes/script.h"
#include "qel/state/locations.h"
#include "wux/system/scene.h"

namespace qel {

namespace {

// next may be empty; then the talk simply ends.
void runNext(SubquestTalk* t, Animator* giver) {
  if (t->next) t->next(giver);
}

}  // namespace

const SubQuest* offeredSubQuest(wux::system::Scene& scene) {
  const SubQuest** offer =
      wux::system::SceneUnique<const SubQuest*, scenekey::SUBQUEST>::find(scene);
  return offer != nullptr ? *offer : nullptr;
}

SaveData* SubquestTalk::savedata() {
  if (fighters == nullptr || !fighters->players || fighters->players->items.empty())
    throw std::logic_error("side-quest talk: no first player");
  return fighters->players->items.front().saveData.get();
}

SubquestTalk::State* SubquestTalk::updateState() {
  // Reset first, so no state from an earlier talk survives.
  state = State{};
  SaveData* save = savedata();
  // An accepted quest from another requester leaves the state none and skips the scene's offer, so
  // a player carries one quest at a time.
  if (const SubQuest* accepted = SubQuest::find(save->subquest)) {
    if (accepted->requester == requester) {
      state.quest = accepted;
      state.kind = save->flags.contains(accepted->item) ? State::itemHeld : State::accepted;
    }
    return &state;
  }
  const SubQuest* offer = offeredSubQuest(*fighters->players->scene);
  if (offer != nullptr && offer->requester == requester) {
    state.quest = offer;
    state.kind = State::offer;
  }
  return &state;
}

std::vector<std::string> SubquestTalk::getTexts(Animator* giver) {
  switch (updateState()->kind) {
    case State::none: return keeperTexts ? keeperTexts(giver) : std::vector<std::string>{};
    case State::offer:
      return std::vector<std::string>(state.quest->request.begin(), state.quest->request.end());
    case State::accepted:
    case State::itemHeld: break;
  }
  return progressLines;
}

// Acts on the state the last getTexts left; without that call it sees a stale or default state.
void SubquestTalk::onTalk(Animator* giver) {
  switch (state.kind) {
    case State::none: runNext(this, giver); return;
    case State::offer: acceptTalk(giver); return;
    case State::accepted: cancelTalk(giver); return;
    case State::itemHeld: completeTalk(giver); return;
  }
}

void SubquestTalk::acceptTalk(Animator* giver) {
  const SubQuest* quest = state.quest;
  const Location* where = findLocation(quest->location);
  // An unknown location key is shown as it stands instead of a display name.
  const std::string question =
      format(QUEST_OFFER, where != nullptr ? where->display : quest->location,
             flagDisplayName(quest->item));
  talklistbox(
      giver, question, {QUEST_ACCEPT, QUEST_REJECT},
      [this, quest](Animator* g, int32_t choice) {
        if (choice == 0) {
          // Stored under its item key, which updateState later passes to SubQuest::find and checks
          // as a flag.
          savedata()->subquest = std::string(quest->item);
          talkprint(g, acceptLines, nullptr);
          return;
        }
        // Rejecting goes on to next; accepting ends the talk after acceptLines.
        talkprint(g, rejectLines, wux::base::curry(&runNext, this));
      },
      nullptr, 0);
}

void SubquestTalk::cancelTalk(Animator* giver) {
  talklistbox(
      giver, cancelQuestion, {QUEST_KEEP_ON, QUEST_GIVE_UP},
      [this](Animator* g, int32_t choice) {
        if (choice == 0) {
          talkprint(g, keepOnLines, wux::base::curry(&runNext, this));
          return;
        }
        // Giving up only clears the accepted key; a held item flag stays.
        savedata()->subquest.clear();
        talkprint(g, giveUpLines, wux::base::curry(&runNext, this));
      },
      nullptr, 0);
}

void SubquestTalk::completeTalk(Animator* giver) {
  talkprint(giver, completeLines, wux::base::curry(&SubquestTalk::questComplete, this));
}

void SubquestTalk::questComplete(Animator* giver) {
  const SubQuest* quest = state.quest;
  SaveData* save = savedata();
  save->subquest.clear();
  // Consuming the flag means the next talk finds neither an accepted quest nor the item.
  save->flags.remove(quest->item);
  const Location* where = findLocation(quest->location);
  // An unknown location gives reward level 0.
  const int32_t level = where != nullptr ? where->level : 0;
  Animator::Starter front;
  front.position = giver->position + giver->orientation.front;
  front.orientation = giver->orientation;
  front.group = giver->group;
  drop(level, true)(giver)(&front);
}

}  // namespace qel
