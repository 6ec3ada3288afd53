// qel.script: short calls that put text on screen for camp characters, shops
// and menus: a caption that rides along the bottom row under another entity,
// talk pages shown one window after another, a list box of choices with a
// caption, and the description frames shown beside item lists. The entities
// belong to the speaker's scene; the callbacks receive the speaker, never
// the window. Nothing here runs per frame except the caption's placement.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qel/core/animator.h"
#include "qel/scenes/listbox.h"

namespace qel {

// A choice callback: (speaker, chosen index).
using ChoiceCallback = wux::base::Delegate<void(Animator* speaker, int32_t index)>;

// A label of the caption on the bottom row under owner, restarted by every
// start of owner.
Animator* createCaption(Animator* owner, std::string caption);
// createCaption, then owner (for chaining).
Animator* addCaption(Animator* owner, std::string caption);

// One talk window of text at the bottom, in GUI state 1; onEnd (may be null)
// runs with the speaker when the player confirms it.
void talkprint(Animator* speaker, std::string text, Animator::Event onEnd);
// The texts one window after another, onEnd once after the last; an empty
// list runs onEnd at once.
void talkprint(Animator* speaker, std::vector<std::string> texts, Animator::Event onEnd);

// A list box of the speaker's scene and input with a caption, in GUI state 2,
// entered at the centre. onFocus may be null.
Animator* talklistbox(Animator* speaker, std::string caption, std::vector<std::string> items,
                      ChoiceCallback onClick, ChoiceCallback onFocus, int32_t initial);

// A focus callback that shows a label of contents(index) at the right of the
// screen, closing the one it showed before; a negative index, or contents
// without lines, only closes it.
using DescriptionContents = wux::base::Delegate<std::vector<std::string>(int32_t index)>;
ChoiceCallback showDescriptionFrame(DescriptionContents contents);

}  // namespace qel
