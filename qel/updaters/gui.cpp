/*
 * Builds window components as updater factories; the updaters keep their progress in the int32_t
 * state they are handed back each frame. Button checks go through held, which reads the GUI
 * buttons of the animator's Input. edgeEvent and startNextGUI first wait for a release and then
 * act on the next press. Focus events hang on timer.changed, while syncAnimation and alignTopLeft
 * recompute their effect every frame.
 */
#include "qel/updaters/gui.h"

#include <memory>
#include <stdexcept>
#include <utility>

#include "qel/core/events.h"
#include "qel/core/input.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"

namespace qel {

using Context = Animator::Context;

namespace {

// The GUI's confirm and cancel are the first two buttons of the input.
constexpr uint32_t CONFIRM = Input::attack;
constexpr uint32_t CANCEL = Input::special;

// A missing input reads as released, so an animator without input never fires.
bool held(Animator* a, uint32_t button) {
  return a->input != nullptr && a->input->gui.buttons[button];
}

// State 0 waits for a release and stays 0 while the button is held. State 1 waits for a press,
// fires, and drops back to 0. A button held at bind time therefore fires only after it is let go
// and pressed again.
Animator::UpdaterFactory edgeEvent(uint32_t button, Animator::Event event) {
  return [button, event](Animator*) -> Animator::Updater {
    return [button, event](int32_t state, Animator* a, Context*) -> int32_t {
      if (state == 0) return held(a, button) ? 0 : 1;
      if (!held(a, button)) return state;
      event(a);
      return 0;
    };
  };
}

}  // namespace

Animator::UpdaterFactory clickEvent(Animator::Event event) {
  return edgeEvent(CONFIRM, std::move(event));
}

Animator::UpdaterFactory cancelEvent(Animator::Event event) {
  return edgeEvent(CANCEL, std::move(event));
}

Animator::UpdaterFactory startNextGUI(Animator::EventFactory next) {
  // One updater serves every animator, since all of its progress lives in the state it is handed.
  Animator::Updater shared = [next](int32_t state, Animator* a, Context*) -> int32_t {
    switch (state) {
      case 0: return held(a, CONFIRM) ? 0 : 1;
      case 1:
        if (!held(a, CONFIRM)) return 1;
        if (next && a->parent != nullptr) next(a->parent)(a->parent);
        // More than one window counted in the scene after next ran is taken as a new window having
        // opened.
        if (next && countGUI(*a->scene) > 1) {
          if (a->input) a->input->state = Input::State::guiPointer;
          a->terminate();
          return 0;
        }
        return 2;
      case 2:
        // Ends only once confirm is released; until then it keeps returning 2.
        if (!held(a, CONFIRM)) a->terminate();
        return 2;
      default: return state;
    }
  };
  return [shared](Animator*) { return shared; };
}

Animator::UpdaterFactory focusEvent(Animator::EventFactory factory) {
  return [factory](Animator* a) -> Animator::Updater {
    Animator::Event event = factory(a);
    return [event](int32_t, Animator* a, Context*) -> int32_t {
      if (a->timer.changed) event(a);
      return 0;
    };
  };
}

Animator::UpdaterFactory focusEvents(std::vector<Animator::EventFactory> factories) {
  return [factories](Animator* a) -> Animator::Updater {
    std::vector<Animator::Event> events;
    for (size_t i = 0; i < factories.size(); ++i) {
      // Each event is bound while its own animation is current; the start
      // sets the timer again.
      a->timer.position.index = int32_t(i);
      // A null factory leaves an empty event, which the updater skips.
      events.push_back(factories[i] ? factories[i](a) : Animator::Event());
    }
    return [events = std::move(events)](int32_t, Animator* a, Context*) -> int32_t {
      const int32_t i = a->timer.position.index;
      if (a->timer.changed && i >= 0 && size_t(i) < events.size() && events[size_t(i)])
        events[size_t(i)](a);
      return 0;
    };
  };
}

Animator::UpdaterFactory syncAnimation(Animator* other, int32_t index) {
  return [other, index](Animator* a) -> Animator::Updater {
    if (other == nullptr) throw std::invalid_argument("syncAnimation: no parent!");
    a->parent = other;
    return [other, index](int32_t, Animator* a, Context*) -> int32_t {
      if (other->timer.position.index != index) a->terminate();
      return 0;
    };
  };
}

Animator::UpdaterFactory alignTopLeft(wux::math::Vector2 offset) {
  return [offset](Animator*) -> Animator::Updater {
    return [offset](int32_t, Animator* a, Context*) -> int32_t {
      // Read again each frame, so a change of aspect moves the item; for example, aspect 1.5 with
      // offset (0.2, 0.1) gives (−1.3, 0.9, 100).
      const float aspect = a->scene->gameLoop->screen().aspect();
      a->position = Vector3(offset.x - aspect, 1.0f - offset.y, 100.0f);
      a->orientation = wux::math::Orientation();
      return 0;
    };
  };
}

}  // namespace qel
