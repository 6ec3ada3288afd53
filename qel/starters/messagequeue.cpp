/*
 * Keeps one queue of message animators per scene and enters the messages one at a time. add enters
 * a message only if the queue was empty. The scene task then drops the head once it has become
 * free and enters the next one.
 */
#include "qel/starters/messagequeue.h"

#include <stdexcept>

#include "qel/core/scenekeys.h"
#include "wux/system/scene.h"

namespace qel {

MessageAnimators* MessageAnimators::opCall(wux::system::Scene& scene) {
  return wux::system::SceneUnique<MessageAnimators, scenekey::MESSAGE_ANIMATOR>::get(scene);
}

void MessageAnimators::initialize(wux::system::Scene& scene) {
  // Room for eight messages before the vector grows.
  queue.reserve(8);
  // Bound to this record's address: the scene keeps the record for as long
  // as its task lists live.
  task_ = wux::base::curry(&MessageAnimators::update, this);
  scene.tasks.add(task_, 0);
}

void MessageAnimators::add(Animator* animator, const Animator::Starter* starter) {
  if (animator == nullptr) throw std::invalid_argument("runMessageAnimator: the message is null");
  queue.push_back(Item{animator, *starter});
  // Only a message that arrives at an empty queue enters now; the others wait for update.
  if (queue.size() == 1) startHeadActor();
}

void MessageAnimators::startHeadActor() {
  Item& head = queue.front();
  head.animator->enter(&head.starter);
}

int32_t MessageAnimators::update(int32_t) {
  if (queue.empty()) return 0;
  if (queue.front().animator->isFree()) {
    // At most one message advances per task run, so a next message that is already free is dropped
    // one run later.
    queue.erase(queue.begin());
    if (!queue.empty()) startHeadActor();
  }
  return 0;
}

void runMessageAnimator(Animator* message, const Animator::Starter* starter) {
  // Checked here as well, because message->scene is read before add can check it.
  if (message == nullptr) throw std::invalid_argument("runMessageAnimator: the message is null");
  MessageAnimators::opCall(*message->scene)->add(message, starter);
}

}  // namespace qel
