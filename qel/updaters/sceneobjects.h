// qel.updaters, scene objects, items and effects: stair triggers, the
// signboard's obstacle body, dropped items that bounce, lie and fly to the
// player who picks them, the pick zone at a player's cursor, meshes that
// fade in and out with their animation, character voices and a running
// smoke trail. The physics objects of a binding are made once and enter and
// leave the scene's world with their animator; the zones' groups are
// CollisionGroup's: items touch triggers, pick zones touch items,
// signboards block everything but neutral objects and other signboards.
// Builders own what they pass in (meshes, watched pointers); nothing here
// allocates per frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "qel/core/animator.h"
#include "wux/audio/sound.h"

namespace wux::video {
class Mesh;
}

namespace qel {

// The trigger zone of a stair: circle, squared distance in three axes
// within radius²; square, strictly within radius along x and along y.
enum class StairShape : int32_t { circle = 0, square = 1 };

// Calls event in every frame the watched animator is inside the zone,
// never while the scene fades out. Held by a shared pointer; the builder
// binds curry(&StairUpdater::create, stair) as the updater factory.
struct StairUpdater : std::enable_shared_from_this<StairUpdater> {
  Animator** watched = nullptr;  // read each frame; a null animator skips the frame
  float radius = 0.0f;
  StairShape shape = StairShape::circle;
  // False: the zone takes the watched animator only after a frame in which
  // it stood off the zone's footprint (seen from above: for a circle, more
  // than radius away along the ground), so a party that arrives on the
  // stair stays there until it has stepped off, however it settles onto
  // the ground; set true from then on.
  bool armed = true;
  Delegate<void()> event;

  // Makes "stand" (1 s) the animator's only animation. A null watched
  // pointer or event is a build error.
  Animator::Updater create(Animator* a);
  int32_t execute(int32_t state, Animator* a, Animator::Context* c);
};

// A static sphere of radius 0.5 half a unit above a, in the signboard
// group while a is in the scene; returns a.
Animator* addBoardCollisionObject(Animator* a);
// A signboard: the obstacle body above, nothing per frame.
Animator::UpdaterFactory boardController();

// Fades mesh's colour in over the first half second of each animation and
// out over its last: from and to black (colour) or transparency.
Animator::UpdaterFactory fadeOut(std::shared_ptr<wux::video::Mesh> mesh, bool colour);
// Plays "$LIB/voice/<character>/<animation>.wav" as each animation starts.
// Only roster names make paths; any other text (a damaged save, a peer)
// gives a silent animator and one report on standard error.
Animator::UpdaterFactory playVoice(std::string_view character);
// Plays sound at each animation start and spawns a smoke puff half a unit
// below the animator, facing its front, 15 times per second.
Animator::UpdaterFactory smokeGenerator(wux::audio::Sound sound, Animator::SpawnerFactory smoke);

// A dropped item's bounce: 0.7 up to 2.7 and back over the animation,
// spinning once; its pick body is in the items group while in the scene.
Animator::UpdaterFactory dropJumpMotion();
// Lying at height 0.7, upright.
Animator::UpdaterFactory dropLandMotion();
// Flies to the player whose pick zone touched it at 10 units/s, spinning;
// on arrival the animation ends. Nobody touched it: it spins in place.
Animator::UpdaterFactory pickMotion();
// The pick zone at the animator's Input cursor (a build error without an
// Input), reporting every touched item in every frame of contact.
Animator::UpdaterFactory itemPick();

}  // namespace qel
