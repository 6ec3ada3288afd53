// Device start and end, the listener, channel volumes and sound effects.
// Effects play through a fixed pool of sources; when all are busy the oldest
// playback gives way. A play state is (serial << 8 | slot + 1): it stops its
// own playback only while the slot still carries the same serial.
//
// OpenAL Soft's mixer holds the device lock while it mixes, and starting or
// stopping a source takes that lock: a caller would wait for the mix. So the
// caller's thread keeps the pool's book (which slot plays what, until when,
// from each sound's length) and hands the source calls, the listener's and
// the volumes to the effects thread through a fixed ring; playing, stopping
// and moving the listener never wait for OpenAL. Loading, freeing, starting
// and ending the device wait for the ring to empty. The thread sleeps and is
// woken through a mutex that is held only to check the ring and to wake,
// never across an OpenAL call (the standard library's atomic waits lose
// wake-ups in the Windows build's C++ library, and the game then hung).
#include "ovn/ovn.h"
#include "ovn/state.h"
#include "ovn/wav.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <condition_variable>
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
constexpr uint32_t RING_SIZE = 256;  // commands in flight; a power of two

using Clock = std::chrono::steady_clock;

struct Slot {
  ALuint source = 0;
  OVN_Sound* sound = nullptr;
  int32_t serial = 0;      // 0: no playback has used the slot since its last release
  uint64_t startedAt = 0;  // order of starts, to pick the oldest
  Clock::time_point endsAt{};
};

// What the effects thread does, in the order handed over.
struct Command {
  enum Kind : uint8_t {
    play,
    release,
    listenerPosition,
    listenerOrientation,
    setGain,
    setDistance,
    quit
  };
  Kind kind = quit;
  ALuint source = 0;
  ALuint buffer = 0;
  float values[6] = {};  // a position, or front and up
  float gain = 1.0f, distance = 1.0f;
};

struct Effects {
  Slot slots[POOL_SIZE];
  int slotCount = 0;
  int32_t nextSerial = 1;
  uint64_t starts = 0;
  std::vector<OVN_Sound*> live;  // every sound not yet freed

  Command ring[RING_SIZE];
  std::atomic<uint32_t> head{0};  // written by the caller's thread
  std::atomic<uint32_t> tail{0};  // by the effects thread
  std::mutex lock;
  std::condition_variable handedOver;  // head moved
  std::condition_variable ran;         // tail moved
  std::thread thread;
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

void run(const Command& c) {
  switch (c.kind) {
    case Command::play:
      alSourceStop(c.source);
      alSourcei(c.source, AL_BUFFER, static_cast<ALint>(c.buffer));
      alSourcefv(c.source, AL_POSITION, c.values);
      alSourcef(c.source, AL_GAIN, c.gain);
      alSourcef(c.source, AL_REFERENCE_DISTANCE, c.distance);
      alSourcePlay(c.source);
      break;
    case Command::release:
      alSourceStop(c.source);
      alSourcei(c.source, AL_BUFFER, 0);
      break;
    case Command::listenerPosition: alListenerfv(AL_POSITION, c.values); break;
    case Command::listenerOrientation: alListenerfv(AL_ORIENTATION, c.values); break;
    case Command::setGain: alSourcef(c.source, AL_GAIN, c.gain); break;
    case Command::setDistance: alSourcef(c.source, AL_REFERENCE_DISTANCE, c.distance); break;
    case Command::quit: break;
  }
}

void effectsThread(Effects* fx) {
  for (bool quit = false; !quit;) {
    uint32_t tail = fx->tail.load(std::memory_order_relaxed);
    uint32_t head = tail;
    {
      std::unique_lock<std::mutex> sleep(fx->lock);
      fx->handedOver.wait(sleep, [&] {
        head = fx->head.load(std::memory_order_acquire);
        return head != tail;
      });
    }
    for (; tail != head && !quit; ++tail) {
      const Command& c = fx->ring[tail % RING_SIZE];
      if (c.kind == Command::quit)
        quit = true;
      else
        run(c);
      fx->tail.store(tail + 1, std::memory_order_release);
    }
    { std::lock_guard<std::mutex> wake(fx->lock); }
    fx->ran.notify_all();
  }
}

// Hands a command over; with the ring full (the effects thread far behind)
// the command is dropped rather than waited for.
bool send(const Command& c) {
  Effects& fx = effects();
  if (!fx.thread.joinable()) return false;
  const uint32_t head = fx.head.load(std::memory_order_relaxed);
  if (head - fx.tail.load(std::memory_order_acquire) >= RING_SIZE) return false;
  fx.ring[head % RING_SIZE] = c;
  {
    std::lock_guard<std::mutex> wake(fx.lock);
    fx.head.store(head + 1, std::memory_order_release);
  }
  fx.handedOver.notify_one();
  return true;
}

// Waits until the effects thread has run every command handed over.
void drain() {
  Effects& fx = effects();
  if (!fx.thread.joinable()) return;
  const uint32_t head = fx.head.load(std::memory_order_relaxed);
  std::unique_lock<std::mutex> sleep(fx.lock);
  fx.ran.wait(sleep, [&] { return fx.tail.load(std::memory_order_acquire) == head; });
}

void stopThread();
void stopAtExit() { stopThread(); }

void startThread() {
  Effects& fx = effects();
  fx.head.store(0);
  fx.tail.store(0);
  fx.thread = std::thread(effectsThread, &fx);
  static const bool registered = std::atexit(stopAtExit) == 0;
  (void)registered;
}

void stopThread() {
  Effects& fx = effects();
  if (!fx.thread.joinable()) return;
  Command quit;
  quit.kind = Command::quit;
  // The ring may be full: the thread empties it.
  while (!send(quit)) drain();
  fx.thread.join();
}

void release(Slot& slot) {
  Command c;
  c.kind = Command::release;
  c.source = slot.source;
  if (slot.serial != 0 && !send(c)) {
    // Not handed over (full ring): done here, waiting if it must.
    drain();
    run(c);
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
  Command c;
  c.kind = Command::play;
  c.source = slot->source;
  c.buffer = sound->buffer;
  for (int i = 0; i < 3; ++i) c.values[i] = position[i];
  c.gain = state().volume[OVN_CHANNEL_EFFECTS];
  c.distance = state().minDistance;
  if (!send(c)) return;  // the effects thread is far behind: this one is not heard
  slot->sound = sound;
  slot->serial = fx.nextSerial;
  slot->startedAt = ++fx.starts;
  slot->endsAt = Clock::now() + sound->length;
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
  Command c;
  c.kind = Command::listenerPosition;
  for (int i = 0; i < 3; ++i) c.values[i] = position[i];
  send(c);
}

extern "C" void OVN_setListenerOrientation(const float* frontAndUp) {
  if (!hasDevice() || !finite3(frontAndUp) || !finite3(frontAndUp + 3)) return;
  Command c;
  c.kind = Command::listenerOrientation;
  for (int i = 0; i < 6; ++i) c.values[i] = frontAndUp[i];
  send(c);
}

extern "C" void OVN_setMinDistance(float distance) {
  if (!(distance > 0.0f) || !std::isfinite(distance)) return;
  state().minDistance = distance;
  if (!hasDevice()) return;
  Effects& fx = effects();
  Command c;
  c.kind = Command::setDistance;
  c.distance = distance;
  for (int i = 0; i < fx.slotCount; ++i) {
    c.source = fx.slots[i].source;
    send(c);
  }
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
  Command c;
  c.kind = Command::setGain;
  c.gain = state().volume[OVN_CHANNEL_EFFECTS];
  for (int i = 0; i < fx.slotCount; ++i) {
    c.source = fx.slots[i].source;
    send(c);
  }
}
