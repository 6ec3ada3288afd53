// Music selection: a track already current is never restarted, track 0
// stops the music, and a track number off the table is ignored.
#include "qel/core/bgm.h"
#include "qel/core/wiring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qel::Bgm;

// Records each call as a string, so a sequence can be compared whole.
struct RecordingPlayer : qel::BgmPlayer {
  void play(std::string_view path) override { calls.push_back("play " + std::string(path)); }
  void stop() override { calls.push_back("stop"); }
  std::vector<std::string> calls;
};

class BgmTest : public testing::Test {
 protected:
  // currentBGM is shared state, so each test starts from none with the recorder wired in.
  BgmTest() {
    qel::currentBGM = Bgm::none;
    qel::wire({.bgmPlayer = &player});
  }
  // Unwires and resets so no player pointer or track outlives the fixture.
  ~BgmTest() override {
    qel::wire({});
    qel::currentBGM = Bgm::none;
  }
  RecordingPlayer player;
};

// playBGM returns the track now current. Asking for the current track makes no call, and none
// makes a single stop call.
TEST_F(BgmTest, SameTrackPlaysOnceAndNoneStops) {
  using Calls = std::vector<std::string>;
  struct Step {
    Bgm track;
    Calls calls;  // what the step adds
  } steps[] = {
      {Bgm::none, {}},  // none is already current at start
      {Bgm::boss, {"play $LIB/bgm/boss.ogg"}},
      {Bgm::boss, {}},
      {Bgm::win, {"play $LIB/bgm/win.ogg"}},
      {Bgm::none, {"stop"}},
      {Bgm::none, {}},
      {Bgm::ending, {"play $LIB/bgm/ending.ogg"}},
  };
  for (const auto& s : steps) {
    player.calls.clear();
    EXPECT_EQ(qel::playBGM(s.track), s.track);
    EXPECT_EQ(player.calls, s.calls) << int(s.track);
    EXPECT_EQ(qel::currentBGM, s.track);
  }
}

TEST_F(BgmTest, TrackOutsideTheTableChangesNothing) {
  qel::playBGM(Bgm::title);
  player.calls.clear();
  // 11 is one past the last of the ten tracks, and -1 and 1000 are further out. Each is ignored,
  // and title stays current.
  for (int32_t bad : {11, -1, 1000}) {
    EXPECT_EQ(qel::playBGM(Bgm(bad)), Bgm::title);
    EXPECT_TRUE(player.calls.empty());
    EXPECT_EQ(qel::currentBGM, Bgm::title);
  }
}

TEST_F(BgmTest, EveryTrackHasItsFile) {
  // Slot 0 belongs to none and has no file. Tracks 1 to 10 map to names[0] to names[9].
  EXPECT_TRUE(qel::BGM_PATH[0].empty());
  const char* names[] = {"title",    "op",       "base", "dungeon", "boss",
                         "lastboss", "bossdemo", "win",  "lose",    "ending"};
  for (size_t i = 0; i < 10; ++i)
    EXPECT_EQ(qel::BGM_PATH[i + 1], "$LIB/bgm/" + std::string(names[i]) + ".ogg");
}

}  // namespace
