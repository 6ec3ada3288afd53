/*
 * Implements the GUI hand-over and the text formatter that events.h declares. listenGUI switches
 * an animator's input into a GUI state and registers the animator with the scene's single
 * GUIListener. At its first registration the listener schedules a task that drops animators whose
 * useCount reached 0. Once none remain and no GUI button is held, the task returns the input to
 * state game. nextGUI and startHeadTalk wrap openGUI and headTalk as curried event factories, and
 * formatArguments consumes its arguments in order in one pass over fmt.
 */
#include "qel/core/events.h"

#include "qel/core/combinators.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <utility>

#include "qel/core/scenekeys.h"
#include "qel/core/wiring.h"
#include "wux/system/scene.h"

namespace qel {

using wux::base::curry;
using wux::system::Scene;

namespace {

void openGUI(GUIFactory& factory, Animator* a) {
  Animator::Source source{a->scene, a->input, a};
  factory(&source)->enter(a->position);
}

void headTalk(TalkText& text, Animator::EventFactory& after, Animator* a) {
  const TalkFrameMaker& talkFrameMaker = wiring().talkFrameMaker;
  // Without an animator or an installed talk frame maker the event does nothing.
  if (a == nullptr || !talkFrameMaker) return;
  Animator* player = a->collision.other;
  if (player == nullptr || player->input == nullptr || player->input->state != Input::State::game)
    return;
  // Any registered GUI animator, such as a menu or another talk window, blocks a new talk.
  if (countGUI(*a->scene) != 0) return;
  // The character takes the player's input here, so the talk frame built with a->input is driven
  // by that player.
  a->input = player->input;
  Animator* frame = talkFrameMaker(a, a->input, text(a), after);
  if (frame == nullptr) return;
  frame->enter(Vector3(0.0f, -1.0f, 0.0f));
  // In guiButtons the buttons go to the window while the cursor still moves; the listener hands
  // the input back to the game after the frame leaves.
  listenGUI(frame, Input::State::guiButtons);
}

template <class U>
void appendDecimal(std::string& out, U value) {
  char digits[24];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  (void)error;  // 24 characters hold every 64-bit value
  out.append(digits, end);
}

// A text given for %d stands in for the number it lacks.
void appendArgument(std::string& out, const FormatArgument& a) {
  switch (a.kind) {
    case FormatArgument::Kind::SIGNED: appendDecimal(out, a.i); break;
    case FormatArgument::Kind::UNSIGNED: appendDecimal(out, a.u); break;
    case FormatArgument::Kind::TEXT: out += a.text; break;
  }
}

}  // namespace

// ---- GUIListener ----

void GUIListener::add(Animator* a) {
  animators.push_back(a);
  if (active) return;
  active = true;
  input = a->input;
  // The task is curried with this once and is reused each time the listener becomes active again.
  if (!task_) task_ = curry(&GUIListener::execute, this);
  a->scene->tasks.add(task_, 0);
}

int32_t GUIListener::execute(int32_t) {
  // An animator with useCount 0 has left, so these are removed before the emptiness test.
  std::erase_if(animators, [](Animator* a) { return a->useCount == 0; });
  // Returning 0 keeps the task for the next frame; returning -1 ends it, and clearing active lets
  // the next add schedule it again.
  if (!animators.empty()) return 0;
  if (input != nullptr) {
    // The button that closed the last window must be let go first.
    for (bool held : input->gui.buttons)
      if (held) return 0;
    input->state = Input::State::game;
  }
  active = false;
  return -1;
}

GUIListener& guiListener(Scene& scene) {
  return *wux::system::SceneUnique<GUIListener, scenekey::GUI_LISTENER>::get(scene);
}

void listenGUI(Animator* a, Input::State s) {
  if (a->input == nullptr) throw std::invalid_argument("listenGUI: the GUI animator has no input");
  if (a->input->state == Input::State::game || a->input->state == Input::State::guiButtons)
    a->input->state = s;
  guiListener(*a->scene).add(a);
}

int32_t countGUI(Scene& scene) { return int32_t(guiListener(scene).animators.size()); }

Animator::EventFactory nextGUI(GUIFactory factory) {
  return pass<Animator::Event>(curry(&openGUI, std::move(factory)));
}

Animator::EventFactory startHeadTalk(TalkText text, Animator::EventFactory after) {
  return pass<Animator::Event>(curry(&headTalk, std::move(text), std::move(after)));
}

// ---- format ----

std::string formatArguments(std::string_view fmt, std::span<const FormatArgument> arguments) {
  std::string out;
  out.reserve(fmt.size());
  size_t next = 0;
  for (size_t i = 0; i < fmt.size(); ++i) {
    const char c = fmt[i];
    // A '%' that is the last character has no specifier after it and is copied.
    if (c != '%' || i + 1 == fmt.size()) {
      out += c;
      continue;
    }
    const char spec = fmt[i + 1];
    if (spec == '%') {
      out += '%';
      ++i;
    } else if ((spec == 's' || spec == 'd') && next < arguments.size()) {
      appendArgument(out, arguments[next++]);
      ++i;
    } else {
      // Other specifiers, and a %s or %d with no argument left, copy only the '%', and the next
      // iteration copies the letter. Example: format("%d%% %s", 5) gives "5% %s".
      out += c;
    }
  }
  return out;
}

}  // namespace qel
