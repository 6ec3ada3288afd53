// qel.starters message queue: on-screen messages (item-get frames, enemy
// texts, notices) shown one after another. Each scene has one queue, kept
// under the scene key "message-animator" and made on first use; the first
// message enters at once, each further one when the one before it has
// become free. The queue holds message animators but never owns them: their
// builders keep them, and the scene frees them with the queue. Its task
// runs in the scene's first list (stopped while the scene is paused) and
// allocates nothing once the queue has reached its largest length.
#pragma once

#include <cstdint>
#include <vector>

#include "qel/core/animator.h"

namespace wux::system {
class Scene;
}

namespace qel {

struct MessageAnimators {
  struct Item {
    Animator* animator = nullptr;
    Animator::Starter starter;
  };

  // The scene's queue, made on first use.
  static MessageAnimators* opCall(wux::system::Scene& scene);

  // Schedules update at priority 0 in the scene's first task list.
  void initialize(wux::system::Scene& scene);
  // Appends the message at a copy of the starter; a lone item enters at once.
  void add(Animator* animator, const Animator::Starter* starter);
  void startHeadActor();
  // Drops a head that has become free and starts the next; always 0.
  int32_t update(int32_t state);

  std::vector<Item> queue;

 private:
  wux::base::Task task_;
};

// Queues message at a copy of starter in the queue of message's scene.
void runMessageAnimator(Animator* message, const Animator::Starter* starter);

}  // namespace qel
