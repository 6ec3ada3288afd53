/*
 * Builds text entities on top of the label, talk-frame and list-box builders. A caption follows
 * its owner through an updater that runs with the owner's list. Multi-page talk chains single
 * windows, each page's end event opening the next. A description callback keeps the label it last
 * showed in a holder shared by every copy of that callback.
 */
#include "qel/scenes/script.h"

#include <memory>
#include <utility>

#include "qel/core/combinators.h"
#include "qel/core/events.h"
#include "qel/scenes/talkwindow.h"
#include "wux/system/scene.h"

namespace qel {

Animator* createCaption(Animator* owner, std::string caption) {
  // The updater re-reads the owner's position each time it runs: x follows the owner, y stays at
  // -1 (the bottom row) and z at 0.
  Animator::UpdaterFactory follow = [owner](Animator*) -> Animator::Updater {
    return [owner](int32_t, Animator* a, Animator::Context*) -> int32_t {
      a->position = Vector3(owner->position.x, -1.0f, 0.0f);
      return 0;
    };
  };
  Animator* label = createLabel(*owner->scene, {std::move(caption)}, {follow});
  label->secondList = owner->secondList;  // runs, and so shows, whenever its owner does
  label->sync(owner);
  return label;
}

Animator* addCaption(Animator* owner, std::string caption) {
  createCaption(owner, std::move(caption));
  return owner;
}

void talkprint(Animator* speaker, std::string text, Animator::Event onEnd) {
  // A null onEnd leaves the end factory empty, so confirming the window runs nothing.
  Animator::EventFactory after = onEnd ? pass(std::move(onEnd)) : Animator::EventFactory();
  Animator* window = createTalkFrame(speaker, speaker->input, std::move(text), std::move(after));
  Animator::Starter at;
  at.position = Vector3(0.0f, -1.0f, 0.0f);
  at.group = CollisionGroup::neutral;
  // The window enters at the bottom centre (0, -1) in the neutral group, then listens in the
  // guiButtons state.
  window->enter(&at);
  listenGUI(window, Input::State::guiButtons);
}

void talkprint(Animator* speaker, std::vector<std::string> texts, Animator::Event onEnd) {
  if (texts.empty()) {
    if (onEnd) onEnd(speaker);
    return;
  }
  Animator::Event first = onEnd;
  // Recurses through nested end events. For ["a","b","c"], "a" ends by showing ["b","c"], "b" ends
  // by showing ["c"], and "c" ends with onEnd, so onEnd runs once.
  if (texts.size() > 1) {
    std::vector<std::string> rest(texts.begin() + 1, texts.end());
    first = [rest, onEnd](Animator* s) { talkprint(s, rest, onEnd); };
  }
  talkprint(speaker, std::move(texts.front()), std::move(first));
}

Animator* talklistbox(Animator* speaker, std::string caption, std::vector<std::string> items,
                      ChoiceCallback onClick, ChoiceCallback onFocus, int32_t initial) {
  // The wrappers drop the list box argument and pass the speaker, so choice callbacks see the
  // speaker, not the box.
  ListCallback click = [speaker, onClick](Animator*, int32_t i) { onClick(speaker, i); };
  ListCallback focus;
  if (onFocus) focus = [speaker, onFocus](Animator*, int32_t i) { onFocus(speaker, i); };
  Animator* box = createListBox(*speaker->scene, speaker->input, std::move(items), std::move(click),
                                std::move(focus), initial);
  listenGUI(box, Input::State::guiPointer);
  addCaption(box, std::move(caption));
  box->enter(Vector3(0.0f, 0.0f, 0.0f));
  return box;
}

ChoiceCallback showDescriptionFrame(DescriptionContents contents) {
  // Shared by every copy of the returned callback, so copies close each other's label as well.
  auto holder = std::make_shared<Animator*>(nullptr);
  return [contents, holder](Animator* a, int32_t i) {
    // The previous label is terminated before anything else, so a negative index or empty contents
    // leaves no frame open.
    if (*holder != nullptr) {
      (*holder)->terminate();
      *holder = nullptr;
    }
    if (i < 0) return;
    std::vector<std::string> lines = contents(i);
    if (lines.empty()) return;  // nothing to describe: stays closed
    Animator* label = createLabel(*a->scene, lines);
    label->secondList = a->secondList;
    // Entered at x = 1 (the right side) on the same list as the list box, so it runs and shows
    // with it.
    label->enter(Vector3(1.0f, 0.0f, 0.0f));
    *holder = label;
  };
}

}  // namespace qel
