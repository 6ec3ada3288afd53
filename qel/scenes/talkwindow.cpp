/*
 * Builds the talk pieces: a talker animator that follows a fighter, a framed text window that
 * plays a sound and starts the next GUI step, and startLongTalk, which shows the first page with a
 * head talk and the rest with talkprint.
 */
#include "qel/scenes/talkwindow.h"

#include <memory>
#include <utility>

#include "qel/core/combinators.h"
#include "qel/core/events.h"
#include "qel/renderers/frame.h"
#include "qel/scenes/listbox.h"
#include "qel/scenes/script.h"
#include "qel/updaters/attachments.h"
#include "qel/updaters/gui.h"
#include "qel/updaters/guiupdaters.h"
#include "wux/audio/sound.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"

namespace qel {

Animator* createTalker(Animator* fighter) {
  Animator* talker = Animator::create(*fighter->scene, fighter->input, "stand", talk(),
                                      syncParent(fighter, Vector3(0.0f, 0.0f, 0.0f)));
  // One above the fighter's priority, and synced once now so its first frame already matches the
  // fighter.
  talker->priority = fighter->priority + 1;
  talker->sync(fighter);
  return talker;
}

Animator* createTalkFrame(Animator* owner, Input* input, std::string text,
                          Animator::EventFactory after) {
  wux::system::Scene& scene = *owner->scene;
  auto frame = std::make_shared<Frame>(scene.gameLoop->graphicContext(),
                                       std::vector<FrameComponentPtr>{Frame::create(text, scene)});
  const std::vector<Animator::UpdaterFactory> updaters = {
      frameUpdater(frame), startNextGUI(std::move(after)),
      syncAnimation(owner, owner->timer.position.index)};
  Animator* window = Animator::create(scene, input, nullptr, "selectnone", frameRenderer(frame),
                                      std::span<const Animator::UpdaterFactory>(updaters));
  // The event's capture keeps the sound alive as long as the window's event.
  auto sound = std::make_shared<wux::audio::Sound>("$LIB/se/talk.wav");
  window->addEvent([sound](Animator* a) { playFrameSE(*sound, a); }, nullptr);
  return window;
}

Animator::EventFactory startLongTalk(TalkPages textsOf, Animator::Event end) {
  TalkText first = [textsOf](Animator* c) -> std::string {
    std::vector<std::string> pages = textsOf(c);
    return pages.empty() ? std::string() : std::move(pages.front());
  };
  // textsOf is called again here, so it must yield the same pages both times. Example: three pages
  // show one through the head talk, then talkprint shows the other two and runs end; one page runs
  // end at once.
  Animator::Event follow = [textsOf, end](Animator* c) {
    std::vector<std::string> pages = textsOf(c);
    if (pages.size() > 1) {
      pages.erase(pages.begin());
      talkprint(c, std::move(pages), end);
    } else if (end) {
      end(c);
    }
  };
  return startHeadTalk(std::move(first), pass(std::move(follow)));
}

Animator::EventFactory startLongTalk(std::vector<std::string> texts, Animator::Event end) {
  return startLongTalk(TalkPages([texts](Animator*) { return texts; }), std::move(end));
}

}  // namespace qel
