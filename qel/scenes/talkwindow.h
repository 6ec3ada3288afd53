// qel.animators (talk): the talk window, one page of text that waits for the
// player's confirm and then runs what follows, and startLongTalk, the event
// with which camp characters and signboards show their pages when a player
// walks up to them. A talk window is owned by its scene; its parent is the
// character that talks, and it closes without a follow-up as soon as that
// character leaves the animation it had when the window opened (the player
// walked away). Windows never allocate per frame.
#pragma once

#include <string>
#include <vector>

#include "qel/core/animator.h"
#include "qel/core/input.h"

namespace qel {

// The talker of a fighter: the talk zone that finds the characters and
// signboards near it, on the fighter's position with the fighter's input,
// run after the fighter and restarted with it. Not entered.
Animator* createTalker(Animator* fighter);

// A talk window of text for owner, driven by input; after (may be null) is
// run with the owner when the page is confirmed. Not entered.
Animator* createTalkFrame(Animator* owner, Input* input, std::string text,
                          Animator::EventFactory after);

using TalkPages = wux::base::Delegate<std::vector<std::string>(Animator*)>;
// The talk event factory of a character: the first page as a head talk, then
// the further pages one window after another, then end (may be null).
Animator::EventFactory startLongTalk(TalkPages textsOf, Animator::Event end);
Animator::EventFactory startLongTalk(std::vector<std::string> texts, Animator::Event end);

}  // namespace qel
