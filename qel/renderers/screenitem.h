// The queueing every HUD renderer struct of this folder shares (frames, page
// buttons, life bars, the radar): the renderer factory fills the animator's
// animation table from a list of (name, length), keeps the struct, and each
// frame queues the struct's draw with its material and the sort key of the
// animator's height. The struct is shared, never copied, and lives as long
// as the renderer; the per-frame call allocates nothing beyond the queue's
// own growth.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qel/core/animator.h"
#include "wux/system/scene.h"

namespace qel {

struct NamedLength {
  std::string name;
  double length = 1.0;
};

// Lengths resized to the list, each name mapped to its position in it;
// names not in the list stay as they were.
void fillTimerTable(Animator* a, const std::vector<NamedLength>& animations);

// z × 65535 toward zero, saturated to the int range; NaN gives 0.
int32_t screenSortKey(float z);

// Queues s->draw(a) with s->material(): the key from z in the screen queue,
// 0 in every other queue.
template <class S>
Animator::UpdaterFactory screenRenderer(std::vector<NamedLength> animations,
                                        std::shared_ptr<S> object) {
  return [animations = std::move(animations), object](Animator* a) -> Animator::Updater {
    fillTimerTable(a, animations);
    wux::base::Delegate<void()> draw = [o = object.get(), a] { o->draw(a); };
    return [object, draw](int32_t, Animator* a, Animator::Context*) -> int32_t {
      const wux::video::Material* m = object->material();
      const int32_t key = m->queue == wux::video::QUEUE_SCREEN ? screenSortKey(a->position.z) : 0;
      a->scene->draw(m, draw, key);
      return 1;
    };
  };
}

}  // namespace qel
