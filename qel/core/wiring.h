// qel.wiring: everything the program plugs into the game objects at
// start-up, in one record: the online session as the collision rule sees
// it, the digit renderer of the damage numbers, the maker of talk windows,
// the joystick device and the music player. The client's start-up fills one
// Wiring and calls wire() once, before the first scene; tests fill it with
// doubles. The record holds no ownership: the session, device and player
// must outlive their use. Empty fields fall back to the defaults (offline,
// numbers unseen, no talk windows, GLFW joysticks, streamed music).
#pragma once

#include <optional>

#include "qel/core/bgm.h"
#include "qel/core/collisiondispatcher.h"
#include "qel/core/events.h"
#include "qel/core/input.h"

namespace wux::system {
class Scene;
}

namespace qel {

struct Wiring {
  // The online session (empty offline); see collisionSession().
  std::optional<CollisionSession> session;
  // Gives a scene's digit renderer (its "digit" singleton).
  wux::base::Delegate<DigitRenderer(wux::system::Scene&)> digitRenderer;
  TalkFrameMaker talkFrameMaker;
  JoystickDevice* joystickDevice = nullptr;
  BgmPlayer* bgmPlayer = nullptr;
};

// Puts w in place of the program's wiring and installs a new collision
// dispatcher with the collision rule registered, so it must run before the
// first physics world steps; a later call replaces both (tests restore the
// defaults with wire({})).
void wire(Wiring w);
// What wire() installed last; all empty before the first call.
const Wiring& wiring();

// The collision rule's view of any session type with a bool isHost field and
// attack(damage, impulse, freeze, id); null gives none (offline).
template <class Remote>
std::optional<CollisionSession> collisionSession(Remote* remote) {
  if (remote == nullptr) return std::nullopt;
  CollisionSession session;
  session.isHost = &remote->isHost;
  session.attack = [remote](int32_t damage, Vector3 impulse, float freeze, int32_t id) {
    remote->attack(damage, impulse, freeze, id);
  };
  return session;
}

}  // namespace qel
