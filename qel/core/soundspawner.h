// qel.soundspawner: the spawner that plays a sound where it is spawned, the
// one place the weapon motions and the starters of sounds and volleys get it
// from. The spawner keeps its sound; playing allocates nothing.
#pragma once

#include <memory>

#include "qel/core/animator.h"

namespace wux::audio {
class Sound;
}

namespace qel {

// Plays the sound at the spawn position and starts nothing (returns null).
Animator::Spawner soundSpawner(std::shared_ptr<wux::audio::Sound> sound);

}  // namespace qel
