/*
 * Records each call into the OVN C interface as a Call appended to recording::calls, so tests can
 * read back which functions ran, in what order and with which arguments. record pushes a fresh
 * Call and returns a reference to the vector's last element. Each entry point fills that reference
 * in before it calls record again, because a later push_back may move the vector's storage. Sound
 * handles are addresses inside a 256-byte array, handed out in turn. Play states come from a
 * counter that starts at 1.
 */
#include "tests/wux/audio/recording_ovn.h"

#include <cstring>

namespace recording {

std::vector<Call> calls;

std::vector<std::string> names() {
  std::vector<std::string> out;
  for (const Call& c : calls) out.push_back(c.name);
  return out;
}

// Swapping with an empty vector releases the capacity as well as the elements; clear alone would
// keep the capacity.
void reset() { std::vector<Call>().swap(calls); }

namespace {
// Distinct addresses to hand out as handles; never dereferenced.
char handles[256];
int nextHandle = 0;
// Starts at 1, so a started sound never gets state 0, the value stopSound writes.
int32_t nextState = 1;

// The returned reference holds only until the next record call, which may reallocate calls.
Call& record(const char* name) {
  Call call;
  call.name = name;
  calls.push_back(call);
  return calls.back();
}
}  // namespace
}  // namespace recording

using recording::Call;
using recording::record;

extern "C" {
int32_t OVN_initialize(void) {
  record("initialize");
  return 1;
}
void OVN_quit(void) { record("quit"); }
uint32_t OVN_getTicks(void) { return 0; }
void OVN_delay(uint32_t) {}
OVN_Sound* OVN_loadSound(const char* file) {
  Call& c = record("loadSound");
  c.text = file;
  // A name containing "refused" is recorded with its text but gets no handle, so the Call's sound
  // stays null and the caller sees a failed load.
  if (std::strstr(file, "refused") != nullptr) return nullptr;
  // Wraps modulo 256, so the 257th load gets the same address as the first.
  c.sound = reinterpret_cast<OVN_Sound*>(&recording::handles[recording::nextHandle++ % 256]);
  return const_cast<OVN_Sound*>(c.sound);
}
void OVN_freeSound(OVN_Sound* sound) { record("freeSound").sound = sound; }
void OVN_playSound(OVN_Sound* sound, const float* position, int32_t* playState) {
  Call& c = record("playSound");
  c.sound = sound;
  // Copies exactly three floats, so position must point to at least three.
  c.floats.assign(position, position + 3);
  c.state = playState;
  *playState = recording::nextState++;
}
void OVN_stopSound(int32_t* playState) {
  record("stopSound").state = playState;
  *playState = 0;
}
// Always reports not playing, and records nothing.
int32_t OVN_isSoundPlaying(const int32_t*) { return 0; }
void OVN_setListenerPosition(const float* position) {
  record("setListenerPosition").floats.assign(position, position + 3);
}
void OVN_setListenerOrientation(const float* frontAndUp) {
  // Six floats: the front vector, then the up vector.
  record("setListenerOrientation").floats.assign(frontAndUp, frontAndUp + 6);
}
void OVN_setMinDistance(float distance) { record("setMinDistance").floats = {distance}; }
void OVN_setVolume(int32_t channel, float volume) {
  Call& c = record("setVolume");
  c.channel = channel;
  c.floats = {volume};
}
void OVN_playMusic(const char* file) { record("playMusic").text = file; }
void OVN_prepareMusic(const char* file) { record("prepareMusic").text = file; }
void OVN_stopMusic(void) { record("stopMusic"); }
void OVN_updateMusic(void) { record("updateMusic"); }
// Reports a zeroed status and records nothing.
void OVN_getMusicStatus(OVN_MusicStatus* status) { *status = OVN_MusicStatus{}; }
}
