#include "qel/scenes/notices.h"

#include <memory>
#include <string>
#include <vector>

#include "qel/core/input.h"
#include "qel/core/notices.h"
#include "qel/scenes/clientparts.h"
#include "qel/scenes/listbox.h"
#include "qel/scenes/title.h"
#include "qel/starters/messagequeue.h"
#include "wux/system/gameloop.h"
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

bool showLastNotices(wux::system::GameLoop& loop) {
  std::vector<std::string> notices = takeNotices();
  if (notices.empty()) return false;
  for (std::string& text : notices) postNotice(std::move(text));
  wux::system::Scene scene(loop);
  const ClientParts& parts = clientParts();
  // Over the title's backdrop, where the game's windows read as they do.
  if (parts.createTerrain) {
    Animator::Starter at;
    parts.createTerrain(scene, TITLE_TERRAIN, "")->enter(&at);
  }
  if (parts.setTitleCamera) parts.setTitleCamera(scene);
  showNotices(scene);
  auto input = std::make_shared<Input>();
  scene.setUnique<Input>("lastnoticesinput", input);
  input->state = Input::State::guiPointer;
  if (parts.assignMenuInput)
    parts.assignMenuInput(scene, input.get());
  else
    assignMouse(scene, input.get());
  // A button still held from the game must be let go before it confirms.
  bool held = true;
  int32_t frames = 0;
  MessageAnimators* messages = MessageAnimators::opCall(scene);
  loop.runLastScene([&](int32_t state) {
    const int32_t result = scene.execute(state);
    const bool pressed =
        input->gui.buttons[Input::attack] || input->gui.buttons[Input::special];
    if (pressed && !held) return -1;
    held = pressed;
    // The notices are queued in the first frame; the scene ends with the last.
    if (++frames > 2 && messages->queue.empty()) return -1;
    return result;
  });
  return true;
}

}  // namespace qel
