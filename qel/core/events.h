// qel.events: the hand-over of a player's input between the game and the
// GUI animators (menus, list boxes, talk windows), two event factories that
// open GUI animators, and the printf-style text formatter of menus and talks.
// listenGUI puts an Input into a GUI state and registers the GUI animator
// with the scene's GUIListener ("guilistener"), whose task gives the input
// back to the game once every registered animator has left and every GUI
// button is up, so the press that closed a window never reaches the game.
// The scene owns the listener; the listener never owns the animators or the
// input it holds. Its task allocates nothing. Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "qel/core/animator.h"
#include "qel/core/input.h"

namespace wux::system {
class Scene;
}

namespace qel {

struct GUIListener {
  // Sets nothing: the listener starts inactive.
  void initialize(wux::system::Scene&) {}
  // Appends a; the first addition of an inactive listener takes a's input
  // and schedules the task (priority 0, the scene's first list).
  void add(Animator* a);
  // Drops animators that left; once none is left and no GUI button of the
  // input is held, the input goes back to the game and the task ends.
  int32_t execute(int32_t state);

  std::vector<Animator*> animators;
  Input* input = nullptr;
  bool active = false;

 private:
  wux::base::Task task_;  // made at the first add, bound to this listener
};

// The scene's listener, made on first use.
GUIListener& guiListener(wux::system::Scene& scene);

// An input in state game or guiButtons takes state s (one in guiPointer
// keeps it); then a
// joins its scene's listener. a must have an input (std::invalid_argument).
void listenGUI(Animator* a, Input::State s);
// The GUI animators registered in the scene; 0 when none is open.
int32_t countGUI(wux::system::Scene& scene);

// Builds a GUI animator from {scene, input, parent}.
using GUIFactory = wux::base::Delegate<Animator*(Animator::Source*)>;
// An event factory whose event builds a GUI animator from the animator it
// runs with (its scene, input and itself as parent) and enters it at that
// animator's position.
Animator::EventFactory nextGUI(GUIFactory factory);

// The talk window of the frame module (createTalkFrame): shows text, driven
// by input, ends when owner leaves the animation it had when the window was
// made, and runs the event that after makes when the player closes it.
using TalkFrameMaker = wux::base::Delegate<Animator*(
    Animator* owner, Input* input, std::string text, Animator::EventFactory after)>;
// The program's maker is the wiring's talkFrameMaker (qel/core/wiring.h).

using TalkText = wux::base::Delegate<std::string(Animator*)>;
// An event factory whose event, run with a character that a player touched
// (collision.other), lets the character read that player's input and opens
// a talk window with text(character) at (0, -1, 0) in state guiButtons. It does
// nothing while another GUI animator is open, while the player's input is
// missing or not in state game, or while no talk window maker is installed.
Animator::EventFactory startHeadTalk(TalkText text, Animator::EventFactory after);

// One argument of format: a number or a text.
struct FormatArgument {
  enum class Kind { SIGNED, UNSIGNED, TEXT } kind;
  int64_t i = 0;
  uint64_t u = 0;
  std::string_view text;

  template <class T>
  requires std::is_integral_v<T> FormatArgument(T v)
      : kind(std::is_signed_v<T> ? Kind::SIGNED : Kind::UNSIGNED), i(int64_t(v)), u(uint64_t(v)) {}
  FormatArgument(std::string_view t) : kind(Kind::TEXT), text(t) {}
  FormatArgument(const std::string& t) : kind(Kind::TEXT), text(t) {}
  FormatArgument(const char* t)
      : kind(Kind::TEXT), text(t ? std::string_view(t) : std::string_view()) {}
};

std::string formatArguments(std::string_view fmt, std::span<const FormatArgument> arguments);

// fmt with "%s" (any argument: texts as they are, numbers in decimal) and
// "%d" (a number in decimal) replaced by the arguments in order; "%%" is one
// "%"; everything else, including a specifier with no argument left, is
// copied unchanged.
template <class... T>
std::string format(std::string_view fmt, const T&... arguments) {
  const FormatArgument list[] = {FormatArgument(arguments)..., FormatArgument(std::string_view())};
  return formatArguments(fmt, std::span<const FormatArgument>(list, sizeof...(T)));
}

}  // namespace qel
