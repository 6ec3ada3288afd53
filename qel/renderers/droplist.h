// qel.renderers.DropItemList: the scene's register of the dropped items
// (coins and chests) that are in the scene now, in the order they entered;
// the radar reads it every frame. Kept up to date by the enter and leave
// events that link() installs, so nobody removes entries by hand. One list
// per scene (scene unique "dropitems"); it holds animator pointers it does
// not own. Removal keeps the order of the others and allocates nothing.
#pragma once

#include <vector>

#include "qel/core/animator.h"

namespace wux::system {
class Scene;
}

namespace qel {

struct DropItemList {
  void initialize(wux::system::Scene&) {}
  // Installs the enter and leave events on a; returns a.
  Animator* link(Animator* a);
  void onEnter(Animator* a);
  // Removes every occurrence of a.
  void onLeave(Animator* a);

  std::vector<Animator*> dropped;
};

// The scene's list, made on first use.
DropItemList& dropItemList(wux::system::Scene& scene);

}  // namespace qel
