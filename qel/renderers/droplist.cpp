/*
 * Keeps the scene's list of dropped-item animators current through enter and leave events bound to
 * this list by link(); the list is fetched per scene through its scene-unique key.
 */
#include "qel/renderers/droplist.h"

#include <algorithm>

#include "qel/core/scenekeys.h"
#include "wux/system/scene.h"

namespace qel {

Animator* DropItemList::link(Animator* a) {
  a->addEvent(wux::base::curry(&DropItemList::onEnter, this),
              wux::base::curry(&DropItemList::onLeave, this));
  return a;
}

void DropItemList::onEnter(Animator* a) { dropped.push_back(a); }

// std::erase shifts the later entries down, keeping their order.
void DropItemList::onLeave(Animator* a) { std::erase(dropped, a); }

DropItemList& dropItemList(wux::system::Scene& scene) {
  return *wux::system::SceneUnique<DropItemList, scenekey::DROP_ITEMS>::get(scene);
}

}  // namespace qel
