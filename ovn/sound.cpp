// Device start and end, the listener, channel volumes and sound effects.
// Effects play through a fixed pool of sources; when all are busy the oldest
// playback gives way. A play state is (serial << 8 | slot + 1): it stops its
// own playback only while the slot still carries the same serial.
//
// OpenAL Soft's mixer holds the device lock while it mixes, and starting or
// stopping a source takes that lock: a caller would wait for the mix. So the
// caller's thread keeps the pool's book (which slot plays what, until when,
// from each sound's length) and hands the work to the effects thread, which
// makes every OpenAL call of playing, stopping, the listener and the effect
// volume. What is handed over is the latest word on each thing, never a
// queue: per source the last play or release asked for, and one latest
// listener position, orientation, effect volume and distance. However long
// the thread is held up (a stalled mixer, a busy machine), nothing piles up
// and nothing is dropped but what a newer word on the same thing replaced: a
// play whose source the book has since given to a newer play, or an older
// listener position. Freeing a sound and ending the device wait for what
// was handed over. The thread sleeps and is woken through a mutex
// that is held only to hand over or take the words, never across an OpenAL
// call (the standard library's atomic waits lose wake-ups in the Windows
// build's C++ library, and the game then hung).
#include "ovn/ovn.h"
#include "ovn/state.h"
#include "ovn/wav.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

struct OVN_Sound {
  ALuint buffer = 0;  // 0 when loaded without a device: the sound stays silent
  std::chrono::nanoseconds length{0};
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

using Clock = std::chrono::steady_clock;

struct Slot {
  ALuint source = 0;
  OVN_Sound* sound = nullptr;
  int32_t serial = 0;      // 0: no playback has used the slot since its last release
  uint64_t startedAt = 0;  // order of starts, to pick the oldest
  Clock::time_point endsAt{};
};

// The last thing asked of one source and not yet done.
struct SourceWord {
  enum Kind : uint8_t { none, play, release };
  Kind kind = none;
  ALuint buffer = 0;
  float position[3] = {};
};

// Everything handed over and not yet taken by the effects thread.
struct Words {
  SourceWord sources[POOL_SIZE];
  bool listenerMoved = false, listenerTurned = false, gainSet = false, distanceSet = false;
  float listenerPosition[3] = {};
  float listenerOrientation[6] = {};
  float gain = 1.0f, distance = 1.0f;
};

struct Effects {
  Slot slots[POOL_SIZE];
  int slotCount = 0;
  int32_t nextSerial = 1;
  uint64_t starts = 0;
  std::vector<OVN_Sound*> live;  // every sound not yet freed

  // Guarded by lock: the words, how many hand-overs were made and how many
  // the thread has carried out, and whether it is to end.
  std::mutex lock;
  Words words;
  uint64_t handed = 0;
  uint64_t done = 0;
  bool quitting = false;
  std::condition_variable handedOver;  // handed or quitting changed
  std::condition_variable ran;         // done changed
  std::thread thread;

  // The effects thread's own: the gain and distance new plays get.
  float gain = 1.0f, distance = 1.0f;
};

// Never destroyed: a program may end without OVN_quit, and the thread is
// then ended by stopAtExit (before OpenAL's own clean-up, registered earlier).
Effects& effects() {
  static Effects* instance = new Effects;
  return *instance;
}

bool finite3(const float* v) {
  return v != nullptr && std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

void runSource(Effects& fx, ALuint source, const SourceWord& w) {
  switch (w.kind) {
    case SourceWord::play:
      alSourceStop(source);
      alSourcei(source, AL_BUFFER, static_cast<ALint>(w.buffer));
      alSourcefv(source, AL_POSITION, w.position);
      alSourcef(source, AL_GAIN, fx.gain);
      alSourcef(source, AL_REFERENCE_DISTANCE, fx.distance);
      alSourcePlay(source);
      break;
    case SourceWord::release:
      alSourceStop(source);
      alSourcei(source, AL_BUFFER, 0);
      break;
    case SourceWord::none: break;
  }
}

// Carries out what was taken: the settings first, so that the plays among
// them start with the newest gain and distance.
void run(Effects& fx, const Words& w) {
  if (w.listenerMoved) alListenerfv(AL_POSITION, w.listenerPosition);
  if (w.listenerTurned) alListenerfv(AL_ORIENTATION, w.listenerOrientation);
  if (w.gainSet) fx.gain = w.gain;
  if (w.distanceSet) fx.distance = w.distance;
  for (int i = 0; i < fx.slotCount; ++i) {
    const ALuint source = fx.slots[i].source;
    if (w.gainSet && w.sources[i].kind != SourceWord::play) alSourcef(source, AL_GAIN, fx.gain);
    if (w.distanceSet && w.sources[i].kind != SourceWord::play)
      alSourcef(source, AL_REFERENCE_DISTANCE, fx.distance);
    runSource(fx, source, w.sources[i]);
  }
}

void effectsThread(Effects* fx) {
  Words taken;
  for (bool quit = false; !quit;) {
    uint64_t generation = 0;
    {
      std::unique_lock<std::mutex> sleep(fx->lock);
      fx->handedOver.wait(sleep, [&] { return fx->handed != fx->done || fx->quitting; });
      taken = fx->words;
      fx->words = Words{};
      generation = fx->handed;
      quit = fx->quitting;
    }
    run(*fx, taken);
    {
      std::lock_guard<std::mutex> wake(fx->lock);
      fx->done = generation;
    }
    fx->ran.notify_all();
  }
}

bool running() { return effects().thread.joinable(); }

// Hands a word over to the effects thread: change() writes it into the words
// under the lock. Without the thread (not started, or ended) the words are
// carried out here at once.
template <class Change>
void handOver(Change change) {
  Effects& fx = effects();
  if (!running()) {
    Words w;
    change(w);
    run(fx, w);
    return;
  }
  {
    std::lock_guard<std::mutex> wake(fx.lock);
    change(fx.words);
    ++fx.handed;
  }
  fx.handedOver.notify_one();
}

// Waits until the effects thread has carried out everything handed over.
void drain() {
  Effects& fx = effects();
  if (!running()) return;
  std::unique_lock<std::mutex> sleep(fx.lock);
  const uint64_t handed = fx.handed;
  fx.ran.wait(sleep, [&] { return fx.done >= handed; });
}

void stopThread();
void stopAtExit() { stopThread(); }

void startThread() {
  Effects& fx = effects();
  {
    std::lock_guard<std::mutex> guard(fx.lock);
    fx.words = Words{};
    fx.handed = fx.done = 0;
    fx.quitting = false;
  }
  fx.gain = state().volume[OVN_CHANNEL_EFFECTS];
  fx.distance = state().minDistance;
  fx.thread = std::thread(effectsThread, &fx);
  static const bool registered = std::atexit(stopAtExit) == 0;
  (void)registered;
}

void stopThread() {
  Effects& fx = effects();
  if (!fx.thread.joinable()) return;
  {
    std::lock_guard<std::mutex> wake(fx.lock);
    fx.quitting = true;  // what was handed over is carried out first
  }
  fx.handedOver.notify_one();
  fx.thread.join();
}

void release(Slot& slot) {
  if (slot.serial != 0) {
    const int index = static_cast<int>(&slot - effects().slots);
    handOver([&](Words& w) { w.sources[index] = SourceWord{SourceWord::release}; });
  }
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

bool isPlaying(const Slot& slot) { return slot.serial != 0 && Clock::now() < slot.endsAt; }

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
  startThread();
  openMusic();
  return 1;
}

extern "C" void OVN_quit(void) {
  State& s = state();
  if (!hasDevice()) return;
  closeMusic();
  stopThread();
  Effects& fx = effects();
  for (int i = 0; i < fx.slotCount; ++i) {
    release(fx.slots[i]);  // the thread has ended: done here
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
  sound->length = std::chrono::nanoseconds(
      wav.rate > 0 ? int64_t(wav.samples.size() / size_t(wav.bits / 8)) * 1000000000 / wav.rate
                   : 0);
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
    drain();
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
  const int index = static_cast<int>(slot - fx.slots);
  // Replaces whatever was still asked of this source: the book has given it
  // to this playback.
  handOver([&](Words& w) {
    SourceWord& word = w.sources[index];
    word.kind = SourceWord::play;
    word.buffer = sound->buffer;
    for (int k = 0; k < 3; ++k) word.position[k] = position[k];
  });
  slot->sound = sound;
  slot->serial = fx.nextSerial;
  slot->startedAt = ++fx.starts;
  slot->endsAt = Clock::now() + sound->length;
  fx.nextSerial = fx.nextSerial >= SERIAL_MASK ? 1 : fx.nextSerial + 1;
  if (playState != nullptr) *playState = slot->serial << 8 | static_cast<int32_t>(index + 1);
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
  handOver([&](Words& w) {
    w.listenerMoved = true;
    for (int k = 0; k < 3; ++k) w.listenerPosition[k] = position[k];
  });
}

extern "C" void OVN_setListenerOrientation(const float* frontAndUp) {
  if (!hasDevice() || !finite3(frontAndUp) || !finite3(frontAndUp + 3)) return;
  handOver([&](Words& w) {
    w.listenerTurned = true;
    for (int k = 0; k < 6; ++k) w.listenerOrientation[k] = frontAndUp[k];
  });
}

extern "C" void OVN_setMinDistance(float distance) {
  if (!(distance > 0.0f) || !std::isfinite(distance)) return;
  state().minDistance = distance;
  if (!hasDevice()) return;
  handOver([&](Words& w) {
    w.distanceSet = true;
    w.distance = distance;
  });
}

extern "C" void OVN_setVolume(int32_t channel, float volume) {
  if (channel != OVN_CHANNEL_MUSIC && channel != OVN_CHANNEL_EFFECTS) return;
  state().volume[channel] = clampVolume(volume);
  if (!hasDevice()) return;
  if (channel == OVN_CHANNEL_MUSIC) {
    applyMusicVolume();
    return;
  }
  handOver([&](Words& w) {
    w.gainSet = true;
    w.gain = state().volume[OVN_CHANNEL_EFFECTS];
  });
}
