// qel.updaters (windows): the components every window is built from: edge-
// triggered confirm and cancel events, the hand-over from one talk page to
// the next window, events at animation starts (focus), the end of a window
// whose owner left the animation it was opened in, and the placement of a
// screen item at the top-left corner. Confirm and cancel fire only on a press
// that follows a release seen by the same updater, so the press that opened
// a window never also triggers it. Bound once per animator; nothing here
// allocates per frame.
#pragma once

#include <vector>

#include "qel/core/animator.h"
#include "wux/math/vector.h"

namespace qel {

// The event on a fresh press of the GUI confirm button (gui.buttons 0).
Animator::UpdaterFactory clickEvent(Animator::Event event);
// The same with the GUI cancel button (gui.buttons 1).
Animator::UpdaterFactory cancelEvent(Animator::Event event);
// On a fresh confirm press runs next (bound to the parent) with the parent;
// when that opened another window the input goes to GUI state 2 and this one
// ends at once, else it ends when confirm is released. A null next only
// waits for the release.
Animator::UpdaterFactory startNextGUI(Animator::EventFactory next);
// The event at every start of an animation.
Animator::UpdaterFactory focusEvent(Animator::EventFactory factory);
// Event i when animation i starts; null entries and indices past the list
// call nothing.
Animator::UpdaterFactory focusEvents(std::vector<Animator::EventFactory> factories);
// Makes other the parent; ends as soon as other plays another animation than
// index (or ends). A null other is a build error.
Animator::UpdaterFactory syncAnimation(Animator* other, int32_t index);
// Position (offset.x − aspect, 1 − offset.y, 100), neutral orientation.
Animator::UpdaterFactory alignTopLeft(wux::math::Vector2 offset);

}  // namespace qel
