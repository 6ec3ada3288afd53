// The effects thread held up for a long stall: what the game hands over
// meanwhile (every frame's listener, the effects it plays, a new volume and
// distance) all takes effect once the thread goes on, and nothing queues up
// per frame. The test program stands between the audio layer and OpenAL for
// two calls (the layer is linked in statically, so the program's own
// definitions are the ones it calls; they pass on to OpenAL Soft): it holds
// the effects thread inside alSourcePlay, and counts listener moves and the
// sources started.
#include "ovn/ovn.h"
#include "tests/ovn/testsignal.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

std::mutex gate;
std::condition_variable gateMoved;
bool holding = false;  // alSourcePlay waits while this is set
bool held = false;     // a caller waits in it
int listenerMoves = 0;
std::set<ALuint> started;

template <class F>
F next(const char* name) {
  auto f = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
  if (f == nullptr) std::abort();  // no OpenAL behind us: nothing to test
  return f;
}

}  // namespace

extern "C" void AL_APIENTRY alSourcePlay(ALuint source) {
  static const auto play = next<void (*)(ALuint)>("alSourcePlay");
  {
    std::unique_lock<std::mutex> lock(gate);
    started.insert(source);
    if (holding) {
      held = true;
      gateMoved.notify_all();
      gateMoved.wait(lock, [] { return !holding; });
      held = false;
    }
  }
  play(source);
}

extern "C" void AL_APIENTRY alListenerfv(ALenum param, const ALfloat* values) {
  static const auto set = next<void (*)(ALenum, const ALfloat*)>("alListenerfv");
  if (param == AL_POSITION) {
    std::lock_guard<std::mutex> lock(gate);
    ++listenerMoves;
  }
  set(param, values);
}

namespace {

const bool NULL_BACKEND = [] { return setenv("ALSOFT_DRIVERS", "null", 0) == 0; }();

std::string toneFile(const char* name) {
  static const std::string folder = testsignal::scratchFolder(QEL_TEST_BINARY_DIR, "ovn_handover");
  std::string file = folder + "/" + name;
  testsignal::writeFile(file, testsignal::toneWav(1, 16, 22050, 3 * 22050));
  return file;
}

class HeldUp : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NULL_BACKEND);
    ASSERT_EQ(OVN_initialize(), 1) << "OpenAL Soft opened no device";
    tone = OVN_loadSound(toneFile("cue.wav").c_str());
    ASSERT_NE(tone, nullptr);
    std::lock_guard<std::mutex> lock(gate);
    started.clear();
  }
  void TearDown() override {
    letGo();
    OVN_freeSound(tone);
    OVN_quit();
  }
  // Holds the effects thread in the play it is given next (bounded wait).
  bool holdAt(const float* where, int32_t* state) {
    std::unique_lock<std::mutex> lock(gate);
    holding = true;
    lock.unlock();
    OVN_playSound(tone, where, state);
    lock.lock();
    return gateMoved.wait_for(lock, std::chrono::seconds(10), [] { return held; });
  }
  void letGo() {
    {
      std::lock_guard<std::mutex> lock(gate);
      holding = false;
    }
    gateMoved.notify_all();
  }
  // Waits until the thread has done everything handed over: freeing a
  // sound waits for it.
  static void drain() {
    OVN_Sound* s = OVN_loadSound(toneFile("drain.wav").c_str());
    OVN_freeSound(s);
  }
  OVN_Sound* tone = nullptr;
};

// Two seconds and more of frames at 60 a second: each moves and turns the
// listener, every 50th plays an effect (the last one a cue the player
// needs); then the effect volume and the distance change. Once the thread
// goes on, every effect plays at the new volume and distance, and the
// listener stands where the last frame put it, moved once rather than once
// per frame.
TEST_F(HeldUp, AStallLosesNoEffectAndNoSettingAndQueuesNoFrame) {
  const float first[3] = {0.0f, 0.0f, 0.0f};
  int32_t firstState = 0;
  ASSERT_TRUE(holdAt(first, &firstState)) << "the effects thread never reached its play";
  int movesBefore = 0;
  {
    std::lock_guard<std::mutex> lock(gate);
    movesBefore = listenerMoves;
  }

  constexpr int FRAMES = 600;
  std::vector<int32_t> states;
  float position[3] = {};
  for (int frame = 0; frame < FRAMES; ++frame) {
    position[0] = float(frame);
    position[1] = 2.0f;
    position[2] = 0.5f;
    const float frontAndUp[6] = {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    OVN_setListenerPosition(position);
    OVN_setListenerOrientation(frontAndUp);
    if (frame % 50 == 49) {
      int32_t state = 0;
      OVN_playSound(tone, position, &state);
      states.push_back(state);
    }
  }
  OVN_setVolume(OVN_CHANNEL_EFFECTS, 0.25f);
  OVN_setMinDistance(4.0f);
  ASSERT_EQ(states.size(), size_t(FRAMES / 50));
  for (size_t i = 0; i < states.size(); ++i) {
    EXPECT_NE(states[i], 0) << "effect " << i << " was dropped";
    EXPECT_TRUE(OVN_isSoundPlaying(&states[i])) << "effect " << i;
  }

  letGo();
  drain();
  float listener[3] = {};
  alGetListenerfv(AL_POSITION, listener);
  EXPECT_EQ(listener[0], float(FRAMES - 1));
  EXPECT_EQ(listener[1], 2.0f);
  EXPECT_EQ(listener[2], 0.5f);
  std::set<ALuint> sources;
  {
    std::lock_guard<std::mutex> lock(gate);
    EXPECT_LE(listenerMoves - movesBefore, 1) << "the listener queued frame by frame";
    sources = started;
  }
  EXPECT_EQ(sources.size(), states.size() + 1) << "every effect started on a source of its own";
  for (ALuint source : sources) {
    ALfloat gain = -1.0f, distance = -1.0f;
    ALint playing = 0;
    alGetSourcef(source, AL_GAIN, &gain);
    alGetSourcef(source, AL_REFERENCE_DISTANCE, &distance);
    alGetSourcei(source, AL_SOURCE_STATE, &playing);
    EXPECT_EQ(gain, 0.25f) << "source " << source;
    EXPECT_EQ(distance, 4.0f) << "source " << source;
    EXPECT_EQ(playing, AL_PLAYING) << "source " << source;
  }
  for (int32_t& state : states) OVN_stopSound(&state);
  OVN_stopSound(&firstState);
}

}  // namespace
