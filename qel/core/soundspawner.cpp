/*
 * Builds a spawner that plays its shared sound at the starter's position and returns null,
 * spawning nothing.
 */
#include "qel/core/soundspawner.h"

#include <utility>

#include "wux/audio/sound.h"
#include "wux/base/curry.h"

namespace qel {

namespace {

Animator* playAt(wux::audio::Sound* sound, Animator::Starter* s) {
  sound->play(s->position);
  return nullptr;
}

}  // namespace

Animator::Spawner soundSpawner(std::shared_ptr<wux::audio::Sound> sound) {
  return wux::base::curry(&playAt, std::move(sound));
}

}  // namespace qel
