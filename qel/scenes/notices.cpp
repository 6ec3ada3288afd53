#include "qel/scenes/notices.h"

#include <string>

#include "qel/core/notices.h"
#include "qel/scenes/listbox.h"
#include "qel/starters/messagequeue.h"
#include "wux/system/scene.h"

namespace qel {

void showNotices(wux::system::Scene& scene) {
  wux::system::Scene* where = &scene;
  // In the second list, so a notice posted while the scene is paused is
  // taken at once; the message queue shows it when the scene runs again.
  scene.secondTasks.add(
      [where](int32_t) {
        for (const std::string& text : takeNotices()) {
          Animator* frame = createMessageFrame(*where, text);
          if (frame == nullptr) continue;
          for (double& length : frame->timer.lengths) length = NOTICE_TIME;
          Animator::Starter starter;
          starter.position = Vector3(0.0f, 1.0f, 0.0f);  // clear of the menus at the bottom
          starter.group = CollisionGroup::neutral;
          runMessageAnimator(frame, &starter);
        }
        return 0;
      },
      0);
}

}  // namespace qel
