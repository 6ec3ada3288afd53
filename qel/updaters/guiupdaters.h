// qel.updaters (GUI elements and talk): the own updaters of page buttons and
// frames wrapped as components, the talk trigger of fighters that finds the
// characters and signboards they can talk to, and the turn of a talk partner
// toward the trigger that touched it. The elements themselves belong to the
// application's windows; these components never own them, nor the animator
// that touched a partner. Nothing here allocates per frame.
#pragma once

#include <cstdint>

#include "qel/core/animator.h"

namespace qel {

// The own updater of a GUI element (a page button, a frame), unchanged, as
// one updater shared by every animator bound to it.
template <class Element>
Animator::UpdaterFactory elementUpdater(Element* element) {
  Animator::Updater u = wux::base::curry(&Element::update, element);
  return wux::base::curry([](Animator::Updater& kept, Animator*) { return kept; }, u);
}
template <class PageButton>
Animator::UpdaterFactory pageButtonUpdater(PageButton* button) {
  return elementUpdater(button);
}
template <class Frame>
Animator::UpdaterFactory frameUpdater(Frame* frame) {
  return elementUpdater(frame);
}

// The talk trigger of a fighter: a sphere of radius 2 among the triggers,
// touching signboards, reporting its contact in every frame of contact.
Animator::UpdaterFactory talk();
// Turns a talk partner toward the trigger that touched it, by at most
// 2π·dt a frame.
Animator::UpdaterFactory lookTalker();

}  // namespace qel
