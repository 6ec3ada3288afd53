// State shared by the effect and music halves of ovn: the device, the channel
// volumes and the listener. Internal to the library; one instance per process,
// used from the caller's one thread.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

namespace ovn {

struct State {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  bool warnedNoDevice = false;
  float volume[2] = {1.0f, 1.0f};  // music, effects
  float minDistance = 1.0f;
};

State& state();
inline bool hasDevice() { return state().context != nullptr; }

// Clamps a volume to what the layer accepts: 0..1, NaN as 0.
float clampVolume(float volume);

// Drops pending OpenAL errors so that a later check sees only its own.
// Without a context OpenAL keeps answering with an error, hence the bound.
inline void clearErrors() {
  for (int i = 0; i < 8 && alGetError() != AL_NO_ERROR; ++i) {}
}

// Music half, called by initialize, quit and setVolume.
void openMusic();
void closeMusic();
void applyMusicVolume();

}  // namespace ovn
