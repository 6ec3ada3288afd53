// Device start and end, the listener, channel volumes and sound effects.
// Effects play through a fixed pool of sources; when all are busy the oldest
// playback gives way. A play state is (serial << 8 | slot + 1): it stops its
// own playback only while the slot still carries the same serial.
#include "ovn/ovn.h"
#include "ovn/state.h"
#include "ovn/wav.h"

#include <cmath>
#include <cstdio>
#include <vector>

struct OVN_Sound {
  ALuint buffer = 0;  // 0 when loaded without a device: the sound stays silent
};

namespace ovn {

State& state() {
  static State instance;
  return instance;
}

float clampVolume(float volume) {
  if (!(volume > 0.0f)) return 0.0f;  // also NaN
  return volume < 1.0f ? volume : 1.0f;
}

namespace {

constexpr int POOL_SIZE = 32;
constexpr int32_t SERIAL_MASK = 0x7FFFFF;

struct Slot {
  ALuint source = 0;
  OVN_Sound* sound = nullptr;
  int32_t serial = 0;      // 0: no playback has used the slot since its last release
  uint64_t startedAt = 0;  // order of starts, to pick the oldest
};

struct Effects {
  Slot slots[POOL_SIZE];
  int slotCount = 0;
  int32_t nextSerial = 1;
  uint64_t starts = 0;
  std::vector<OVN_Sound*> live;  // every sound not yet freed
};

Effects& effects() {
  static Effects instance;
  return instance;
}

bool finite3(const float* v) {
  return v != nullptr && std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

void release(Slot& slot) {
  alSourceStop(slot.source);
  alSourcei(slot.source, AL_BUFFER, 0);
  slot.sound = nullptr;
  slot.serial = 0;
}

Slot* slotOf(const int32_t* playState) {
  if (playState == nullptr || *playState <= 0) return nullptr;
  int index = (*playState & 0xFF) - 1;
  Effects& fx = effects();
  if (index < 0 || index >= fx.slotCount) return nullptr;
  Slot& slot = fx.slots[index];
  if (slot.serial == 0 || slot.serial != *playState >> 8) return nullptr;
  return &slot;
}

bool isPlaying(const Slot& slot) {
  ALint playing = AL_STOPPED;
  alGetSourcei(slot.source, AL_SOURCE_STATE, &playing);
  return playing == AL_PLAYING;
}

Slot* freeSlot() {
  Effects& fx = effects();
  Slot* oldest = nullptr;
  for (int i = 0; i < fx.slotCount; ++i) {
    Slot& slot = fx.slots[i];
    if (!isPlaying(slot)) return &slot;
    if (oldest == nullptr || slot.startedAt < oldest->startedAt) oldest = &slot;
  }
  return oldest;
}

}  // namespace
}  // namespace ovn

using namespace ovn;

extern "C" int32_t OVN_initialize(void) {
  State& s = state();
  if (hasDevice()) return 1;
  s.device = alcOpenDevice(nullptr);
  if (s.device != nullptr) {
    s.context = alcCreateContext(s.device, nullptr);
    if (s.context == nullptr || !alcMakeContextCurrent(s.context)) {
      if (s.context != nullptr) alcDestroyContext(s.context);
      s.context = nullptr;
      alcCloseDevice(s.device);
      s.device = nullptr;
    }
  }
  if (!hasDevice()) {
    if (!s.warnedNoDevice) std::fprintf(stderr, "ovn: no audio device; running without sound\n");
    s.warnedNoDevice = true;
    return 0;
  }
  clearErrors();
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  Effects& fx = effects();
  fx.slotCount = 0;
  for (Slot& slot : fx.slots) {
    alGenSources(1, &slot.source);
    if (alGetError() != AL_NO_ERROR) break;
    slot = Slot{slot.source};
    ++fx.slotCount;
  }
  openMusic();
  return 1;
}

extern "C" void OVN_quit(void) {
  State& s = state();
  if (!hasDevice()) return;
  closeMusic();
  Effects& fx = effects();
  for (int i = 0; i < fx.slotCount; ++i) {
    release(fx.slots[i]);
    alDeleteSources(1, &fx.slots[i].source);
    fx.slots[i] = Slot{};
  }
  fx.slotCount = 0;
  // Handles stay with their owners; they lose their buffers and play nothing.
  for (OVN_Sound* sound : fx.live) {
    if (sound->buffer != 0) alDeleteBuffers(1, &sound->buffer);
    sound->buffer = 0;
  }
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(s.context);
  alcCloseDevice(s.device);
  s.context = nullptr;
  s.device = nullptr;
}

extern "C" OVN_Sound* OVN_loadSound(const char* file) {
  WavSound wav;
  std::string error;
  if (!loadWav(file, wav, error)) {
    std::fprintf(stderr, "ovn: couldn't load sound %s: %s\n", file ? file : "(null)",
                 error.c_str());
    return nullptr;
  }
  auto* sound = new OVN_Sound;
  if (hasDevice()) {
    clearErrors();
    alGenBuffers(1, &sound->buffer);
    if (alGetError() == AL_NO_ERROR) {
      alBufferData(sound->buffer, wav.bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16,
                   wav.samples.data(), static_cast<ALsizei>(wav.samples.size()), wav.rate);
      if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &sound->buffer);
        sound->buffer = 0;
      }
    } else {
      sound->buffer = 0;
    }
  }
  effects().live.push_back(sound);
  return sound;
}

extern "C" void OVN_freeSound(OVN_Sound* sound) {
  if (sound == nullptr) return;
  Effects& fx = effects();
  if (sound->buffer != 0 && hasDevice()) {
    // OpenAL refuses to delete a buffer that a source still holds.
    for (int i = 0; i < fx.slotCount; ++i)
      if (fx.slots[i].sound == sound) release(fx.slots[i]);
    alDeleteBuffers(1, &sound->buffer);
  }
  std::erase(fx.live, sound);
  delete sound;
}

extern "C" void OVN_playSound(OVN_Sound* sound, const float* position, int32_t* playState) {
  if (playState != nullptr) *playState = 0;
  if (sound == nullptr || sound->buffer == 0 || !hasDevice() || !finite3(position)) return;
  Slot* slot = freeSlot();
  if (slot == nullptr) return;
  Effects& fx = effects();
  release(*slot);
  alSourcei(slot->source, AL_BUFFER, static_cast<ALint>(sound->buffer));
  alSourcefv(slot->source, AL_POSITION, position);
  alSourcef(slot->source, AL_GAIN, state().volume[OVN_CHANNEL_EFFECTS]);
  alSourcef(slot->source, AL_REFERENCE_DISTANCE, state().minDistance);
  alSourcePlay(slot->source);
  slot->sound = sound;
  slot->serial = fx.nextSerial;
  slot->startedAt = ++fx.starts;
  fx.nextSerial = fx.nextSerial >= SERIAL_MASK ? 1 : fx.nextSerial + 1;
  if (playState != nullptr)
    *playState = slot->serial << 8 | static_cast<int32_t>(slot - fx.slots + 1);
}

extern "C" void OVN_stopSound(int32_t* playState) {
  if (playState == nullptr) return;
  if (Slot* slot = slotOf(playState)) release(*slot);
  *playState = 0;
}

extern "C" int32_t OVN_isSoundPlaying(const int32_t* playState) {
  Slot* slot = slotOf(playState);
  return slot != nullptr && isPlaying(*slot) ? 1 : 0;
}

extern "C" void OVN_setListenerPosition(const float* position) {
  if (!hasDevice() || !finite3(position)) return;
  alListenerfv(AL_POSITION, position);
}

extern "C" void OVN_setListenerOrientation(const float* frontAndUp) {
  if (!hasDevice() || !finite3(frontAndUp) || !finite3(frontAndUp + 3)) return;
  alListenerfv(AL_ORIENTATION, frontAndUp);
}

extern "C" void OVN_setMinDistance(float distance) {
  if (!(distance > 0.0f) || !std::isfinite(distance)) return;
  state().minDistance = distance;
  if (!hasDevice()) return;
  Effects& fx = effects();
  for (int i = 0; i < fx.slotCount; ++i)
    alSourcef(fx.slots[i].source, AL_REFERENCE_DISTANCE, distance);
}

extern "C" void OVN_setVolume(int32_t channel, float volume) {
  if (channel != OVN_CHANNEL_MUSIC && channel != OVN_CHANNEL_EFFECTS) return;
  state().volume[channel] = clampVolume(volume);
  if (!hasDevice()) return;
  if (channel == OVN_CHANNEL_MUSIC) {
    applyMusicVolume();
    return;
  }
  Effects& fx = effects();
  for (int i = 0; i < fx.slotCount; ++i)
    alSourcef(fx.slots[i].source, AL_GAIN, state().volume[OVN_CHANNEL_EFFECTS]);
}
