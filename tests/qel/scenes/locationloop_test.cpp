// The location loop driven with stubbed scenes under a temporary HOME: the
// movie choice by location and flags (table), the order of title, opening,
// movies, cache clears and scenes in whole runs, the flag changes after each
// movie (also when this build lacks the movie), the saves written at the end
// (none after a quit at the title, every cooperative save in order), and the
// pause key.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "qel/scenes/locationloop.h"
#include "qel/scenes/title.h"
#include "tests/support/behaviour_harness.h"
#include "tests/wux/file/temp_layout.h"
#include "wux/system/scene.h"
#include "wux/text/tree.h"

namespace {

namespace fs = std::filesystem;
using qel::ActionSceneResult;
using qel::ClientScenes;
using qel::Flags;
using qel::Movie;
using qel::SaveData;

// Drives qel::runGame with stub scenes under a temporary HOME and checks the order of its calls,
// the flag changes after each movie and the save files left at the end. LoopRun::scenes() builds
// stubs that log each call, hand out a prepared title save and cooperative saves, and walk a fixed
// route of locations. The table test checks qel::movieFor and qel::afterMovie directly. Each test
// sets the fixture's fields before calling runGame, because the stubs read them while the loop
// runs. The pause test drives a qel::Pauser over a headless scene.
Flags flagsOf(std::initializer_list<std::string> words) {
  Flags f;
  f.set(words);
  return f;
}

// Each case picks the movie and then applies afterMovie to the same flags. The expected lists
// follow the order toArray gives, not the order the flags were set in: the dammerl_stage case sets
// giga_dammerl first and expects it last.
TEST(MovieChoice, ByLocationAndFlagsFirstMatchOnly) {
  struct Case {
    const char* location;
    std::initializer_list<std::string> flags;
    Movie movie;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"base", {}, Movie::none, {}},
      {"f1", {"giga_dammerl"}, Movie::none, {"giga_dammerl"}},
      {"dammerl_stage",
       {"giga_dammerl", "2ndnewgame"},
       Movie::boss,
       {"2ndnewgame", "giga_dammerl"}},
      {"base", {"giga_dammerl", "gembrol_ed"}, Movie::ending, {"ending", "gembrol_ed"}},
      {"base", {"gembrol_ed", "pelmu"}, Movie::gembrolEnd, {"pelmu"}},
      {"base", {"2ndnewgame", "ending", "kovrel"}, Movie::opening, {"2ndgame"}},
      {"sakaba1", {"2ndnewgame"}, Movie::none, {"2ndnewgame"}},
  };
  // afterMovie also runs when the movie is none, so those cases check that such flags come out
  // unchanged.
  for (const Case& c : cases) {
    Flags flags = flagsOf(c.flags);
    const Movie movie = qel::movieFor(c.location, flags);
    EXPECT_EQ(movie, c.movie) << c.location;
    qel::afterMovie(movie, flags);
    EXPECT_EQ(flags.toArray(), c.after) << c.location;
  }
}

// A run of stubbed scenes: the title gives `titleSave` (and the cooperative
// saves), each action scene returns the next entry of `route` (nothing after
// the last), and every call is written to `log`.
class LoopRun : public testing::Test {
 protected:
  void SetUp() override { layout.emplace(); }
  // The title stub writes the global coopChoice, so it is cleared here; otherwise the next test
  // would start with this test's cooperative saves.
  void TearDown() override {
    qel::coopChoice() = {};
    layout.reset();
  }

  // The stubs capture this fixture, so it must outlive the runGame call that uses them.
  ClientScenes scenes() {
    ClientScenes s;
    s.title = [this]() {
      log.push_back("title");
      qel::coopChoice().datas = coop;
      return titleSave;
    };
    s.movie = [this](Movie m) {
      static const char* NAMES[] = {"none", "opening", "boss", "ending", "gembrolEnd"};
      log.push_back(std::string("movie ") + NAMES[int(m)]);
      return haveMovies;
    };
    s.actionScene = [this](const ClientScenes::Saves& saves,
                           const ActionSceneResult& at) -> std::optional<ActionSceneResult> {
      log.push_back("scene " + at.location);
      seenSaves = saves;
      // Only the first save's flags are recorded; the cooperative test depends on this, because
      // the second save's flags never choose a movie.
      flagsSeen.push_back(saves.front()->flags.toArray());
      // Once the route is used up, returning nullopt ends the loop. With route {"f1", "base"} the
      // log shows scene base (the loop's own start), then f1, then base, and then the run ends.
      if (next >= route.size()) return std::nullopt;
      return ActionSceneResult{route[next++], {1.0f, 2.0f}};
    };
    s.quitRequested = [this]() { return quit; };
    s.clearCache = [this]() { log.push_back("clear"); };
    return s;
  }
  // This is the same path that SaveData::save writes under the temporary HOME.
  bool saved(uint32_t slot) const {
    return fs::exists(layout->home / ".qel" / ("save" + std::to_string(slot) + ".txt"));
  }
  static std::shared_ptr<SaveData> slot(uint32_t index, int32_t playtime,
                                        std::initializer_list<std::string> flags) {
    auto s = SaveData::create(index, wux::text::Tree());
    s->playtime = playtime;
    s->flags.set(flags);
    return s;
  }

  std::optional<qeltest::TempLayout> layout;
  // When this stays null, the title yields no save, which counts as a quit at the title (see
  // AQuitAtTheTitleWritesNoSave).
  std::shared_ptr<SaveData> titleSave;
  std::vector<std::shared_ptr<SaveData>> coop;
  std::vector<std::string> route;
  size_t next = 0;
  bool quit = false;
  // When false, the movie stub reports that the movie did not play. The loop must still change the
  // flags as if it had.
  bool haveMovies = true;
  std::vector<std::string> log;
  ClientScenes::Saves seenSaves;
  std::vector<std::vector<std::string>> flagsSeen;
};

// With a playtime of 0 the opening plays once, followed by a single clear, and the first scene is
// at the camp.
TEST_F(LoopRun, ANewGamePlaysTheOpeningOnceThenStartsAtTheCamp) {
  titleSave = slot(0, 0, {});
  route = {"f1", "base"};
  ASSERT_TRUE(qel::runGame(scenes()));
  EXPECT_EQ(log, (std::vector<std::string>{"title", "movie opening", "clear", "scene base",
                                           "scene f1", "scene base"}));
  EXPECT_TRUE(saved(0));
  EXPECT_EQ(seenSaves, ClientScenes::Saves{titleSave});
}

TEST_F(LoopRun, ALoadedGameGoesStraightToTheCamp) {
  titleSave = slot(3, 125, {"kovrel"});
  ASSERT_TRUE(qel::runGame(scenes()));
  EXPECT_EQ(log, (std::vector<std::string>{"title", "scene base"}));
  EXPECT_TRUE(saved(3));
  EXPECT_GE(titleSave->playtime, 125);
}

// A loaded save gets a clear before and after each movie. The ending turns giga_dammerl into
// ending; at the next camp entry gembrolEnd drops gembrol_ed, so the second scene sees only
// ending.
TEST_F(LoopRun, TheEndingPlaysFirstAndTheGembrolMovieAtTheNextCampVisit) {
  titleSave = slot(1, 50, {"giga_dammerl", "gembrol_ed"});
  route = {"base", "base"};
  ASSERT_TRUE(qel::runGame(scenes()));
  EXPECT_EQ(log, (std::vector<std::string>{"title", "clear", "movie ending", "clear", "scene base",
                                           "clear", "movie gembrolEnd", "clear", "scene base",
                                           "scene base"}));
  ASSERT_EQ(flagsSeen.size(), 3u);
  EXPECT_EQ(flagsSeen[0], (std::vector<std::string>{"ending", "gembrol_ed"}));
  EXPECT_EQ(flagsSeen[1], std::vector<std::string>{"ending"});
}

TEST_F(LoopRun, ASecondNewGamePlaysTheOpeningAndKeepsOnlyTheSecondGameFlag) {
  titleSave = slot(2, 900, {"2ndnewgame", "ending", "pelmu"});
  ASSERT_TRUE(qel::runGame(scenes()));
  EXPECT_EQ(log,
            (std::vector<std::string>{"title", "clear", "movie opening", "clear", "scene base"}));
  EXPECT_EQ(titleSave->flags.toArray(), std::vector<std::string>{"2ndgame"});
}

TEST_F(LoopRun, TheBossMoviePlaysOnEveryEntryToItsStage) {
  titleSave = slot(0, 10, {});
  route = {"dammerl_stage", "base", "dammerl_stage"};
  ASSERT_TRUE(qel::runGame(scenes()));
  EXPECT_EQ(std::count(log.begin(), log.end(), "movie boss"), 2);
  EXPECT_EQ(log.back(), "scene dammerl_stage");
}

// Here giga_dammerl alone becomes ending, even though the movie stub returned false.
TEST_F(LoopRun, AMovieThisBuildLacksIsSkippedButItsFlagsStillChange) {
  haveMovies = false;
  titleSave = slot(0, 10, {"giga_dammerl"});
  ASSERT_TRUE(qel::runGame(scenes()));
  EXPECT_EQ(titleSave->flags.toArray(), std::vector<std::string>{"ending"});
}

// With a null title save, runGame returns false and not even the .qel folder is created.
TEST_F(LoopRun, AQuitAtTheTitleWritesNoSave) {
  ASSERT_FALSE(qel::runGame(scenes()));
  EXPECT_EQ(log, std::vector<std::string>{"title"});
  EXPECT_FALSE(fs::exists(layout->home / ".qel"));
}

// A quit that is already requested stops the loop after the opening and its clear, yet slot 4 is
// still written.
TEST_F(LoopRun, AQuitDuringTheOpeningSkipsTheLoopButSaves) {
  titleSave = slot(4, 0, {});
  quit = true;
  ASSERT_TRUE(qel::runGame(scenes()));
  EXPECT_EQ(log, (std::vector<std::string>{"title", "movie opening", "clear"}));
  EXPECT_TRUE(saved(4));
}

// The first save's giga_dammerl chooses the ending. The second save's gembrol_ed chooses nothing
// and is kept, and both slots are written.
TEST_F(LoopRun, ACooperativeGameUsesTheFirstSavesFlagsAndWritesEverySave) {
  auto first = slot(5, 60, {"giga_dammerl"});
  auto second = slot(2, 60, {"gembrol_ed"});
  titleSave = first;
  coop = {first, second};
  ASSERT_TRUE(qel::runGame(scenes()));
  EXPECT_EQ(seenSaves, (ClientScenes::Saves{first, second}));
  EXPECT_NE(std::find(log.begin(), log.end(), "movie ending"), log.end());
  EXPECT_EQ(std::find(log.begin(), log.end(), "movie gembrolEnd"), log.end());
  EXPECT_TRUE(second->flags.contains("gembrol_ed"));
  EXPECT_TRUE(saved(5));
  EXPECT_TRUE(saved(2));
}

// Only a press of 'P' toggles paused: a release or any other key leaves it as it is. While scene
// is null a press changes nothing, so paused stays 1 at the end.
TEST(PauseKey, TogglesOnlyTheRunningSceneOnAPressOfP) {
  wux::system::Scene scene(behaviour::headlessLoop());
  qel::Pauser pauser;
  pauser.onKey('P', true);  // no scene runs: nothing happens
  pauser.scene = &scene;
  struct Step {
    int key;
    bool pressed;
    int32_t paused;
  };
  const Step steps[] = {{'P', false, 0}, {'Q', true, 0}, {'P', true, 1},
                        {'P', false, 1}, {'P', true, 0}, {'P', true, 1}};
  for (const Step& s : steps) {
    pauser.onKey(s.key, s.pressed);
    EXPECT_EQ(scene.paused, s.paused) << char(s.key) << s.pressed;
  }
  pauser.scene = nullptr;
  pauser.onKey('P', true);
  EXPECT_EQ(scene.paused, 1);
}

}  // namespace
