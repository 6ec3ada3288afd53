/*
 * Loads each file's sound once into a cached Buffer and passes playback and listener settings to
 * ovn; play and stop check the shared buffer first, so a file that did not load makes no audio
 * call.
 */
#include "wux/audio/sound.h"

#include "ovn/ovn.h"
#include "wux/file/cache.h"

namespace wux::audio {

Sound::Buffer::Buffer(const wux::file::Path& path) {
  // A missing file returns before loading, leaving handle null and size 0.
  if (!path.exists()) return;
  handle = OVN_loadSound(path.toStringz().c_str());
  size = handle != nullptr ? LOADED_SIZE : 0;
}

Sound::Buffer::~Buffer() { OVN_freeSound(handle); }

Sound::Sound(const wux::file::Path& path) : buffer(wux::file::Cached<Buffer>::get(path)) {}

void Sound::play(const wux::math::Vector3& position) {
  if (buffer && buffer->isValid()) OVN_playSound(buffer->handle, position.data(), &playState);
}

void Sound::stop() {
  if (buffer && buffer->isValid()) OVN_stopSound(&playState);
}

void Sound::setListenerPosition(const wux::math::Vector3& position) {
  OVN_setListenerPosition(position.data());
}

void Sound::setListenerOrientation(const wux::math::Vector3& front, const wux::math::Vector3& up) {
  // Packs front then up into one six-float array for the layer.
  const float frontAndUp[6] = {front.x, front.y, front.z, up.x, up.y, up.z};
  OVN_setListenerOrientation(frontAndUp);
}

void Sound::setMinDistance(float distance) { OVN_setMinDistance(distance); }

void Sound::setVolume(float volume) { OVN_setVolume(OVN_CHANNEL_EFFECTS, volume); }

}  // namespace wux::audio
