// Action scenes built and run by startActionScene on the shared window, each
// ended by a small task after a few frames: the camp's boards and stairs as
// the plan places them (recording builders), the tavern news one second
// after entering and only once, the portal written after a floor other than
// the first, the life fill on coming back from a dungeon, a quit returning
// nothing, and twenty camp <-> dungeon changes with the resource cache and
// the heap bounded (clean under LeakSanitizer in the sanitizer build).
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "qel/core/scenekeys.h"
#include "qel/scenes/actionscene.h"
#include "qel/scenes/client.h"
#include "qel/scenes/clientparts.h"
#include "qel/starters/messagequeue.h"
#include "tests/support/heap_bytes.h"
#include "tests/qel/scenes/actionscene_fixture.h"
#include "tests/support/test_loop.h"
#include "tests/wux/audio/recording_ovn.h"
#include "tests/wux/file/temp_layout.h"
#include "wux/file/cache.h"
#include "wux/file/path.h"
#include "wux/system/scene.h"
#include "wux/text/tree.h"

namespace {

using qel::ActionSceneResult;
using qel::SaveData;
using wux::math::Vector2;

// Each scene ends `frames` frames after it started, going to `next` (or
// quitting the loop).
class ActionScenes : public scenetest::ActionSceneTest {
 protected:
  void end(wux::system::Scene& scene) override {
    if (quit) {
      loop->quit();
      return;
    }
    auto* result = ActionSceneResult::of(scene);
    result->location = next;
    result->position = arrival;
    scene.fadeOut();
  }

  std::string next = "base";
  Vector2 arrival{0.0f, 0.0f};
  bool quit = false;
};

TEST_F(ActionScenes, TheCampPlacesTheBoardsAndShortcutsOfItsPlan) {
  struct Placed {
    std::string what;
    Vector2 at;
  };
  std::vector<Placed> placed;
  qel::ClientParts& parts = qel::clientParts();
  parts.createBoard = [&placed](qel::ScenePlayers* players, std::vector<std::string> texts) {
    auto* a = qel::Animator::create(
        *players->scene, nullptr, "stand", [](qel::Animator* a) -> qel::Animator::Updater {
          a->timer.add("stand", 1.0);
          return [](int32_t, qel::Animator*, qel::Animator::Context*) { return 1; };
        });
    a->addEvent(
        [&placed, texts](qel::Animator* b) {
          placed.push_back({"board " + texts.front(), {b->position.x, b->position.y}});
        },
        nullptr);
    return a;
  };
  parts.createStair = [&placed](const qel::StairSpec& spec) {
    auto* a = qel::Animator::create(
        *spec.players->scene, nullptr, "stand", [](qel::Animator* a) -> qel::Animator::Updater {
          a->timer.add("stand", 1.0);
          return [](int32_t, qel::Animator*, qel::Animator::Context*) { return 1; };
        });
    std::string text = "stair " + spec.target + (spec.square ? " square" : " round");
    a->addEvent(
        [&placed, text](qel::Animator* b) {
          placed.push_back({text, {b->position.x, b->position.y}});
        },
        nullptr);
    return a;
  };

  ASSERT_TRUE(play("base"));
  size_t boards = 0;
  for (const auto& p : placed) boards += p.what.rfind("board ", 0) == 0;
  EXPECT_EQ(boards, 6u);
  // The camp's own stair down to the first floor, an invisible circle.
  bool stair = false;
  for (const auto& p : placed) stair |= p.what == "stair f1 round" && p.at == Vector2(0, 20);
  EXPECT_TRUE(stair);

  placed.clear();
  save->flags.set({"garvel", "gersk", "lurbe"});
  save->potal = {"b9", 1.5f, -2.25f};
  ASSERT_TRUE(play("base"));
  std::vector<std::string> shortcuts;
  for (const auto& p : placed)
    if (p.what.find("square") != std::string::npos) shortcuts.push_back(p.what);
  EXPECT_EQ(shortcuts, (std::vector<std::string>{"stair b5 square", "stair b7 square",
                                                 "stair shinden square", "stair b9 square"}));
  bool portalBoard = false;
  for (const auto& p : placed)
    portalBoard |= p.what == "board 地下9階行き" &&
                   p.at == Vector2(qel::CAMP_RETRY_POSITION.x, qel::CAMP_RETRY_POSITION.y + 3.0f);
  EXPECT_TRUE(portalBoard);
}

TEST_F(ActionScenes, TheTavernNewsComesOnceOneSecondAfterEntering) {
  save->flags.set({"pembrik_z"});
  frames = 60;
  std::vector<size_t> queued;
  watch = [&queued](wux::system::Scene& scene, int32_t) {
    queued.push_back(qel::MessageAnimators::opCall(scene)->queue.size());
  };
  ASSERT_TRUE(play("base"));
  EXPECT_TRUE(save->flags.contains("sakaba"));
  ASSERT_GE(queued.size(), 40u);
  // Steps of 1/30 s: nothing before one second, both texts queued after it.
  EXPECT_EQ(queued[25], 0u);
  EXPECT_EQ(queued[35], 2u);

  queued.clear();
  ASSERT_TRUE(play("base"));
  EXPECT_EQ(queued[35], 0u);
}

TEST_F(ActionScenes, AFloorBelowTheFirstWritesThePortalAndTheCampRefillsLife) {
  save->players[0]->life = qel::Capacity(3, 10);
  ASSERT_TRUE(play("f1"));
  EXPECT_TRUE(save->potal.name.empty()) << "the first floor leaves the portal";
  ASSERT_TRUE(play("f2", {5.0f, 6.0f}));
  EXPECT_EQ(save->potal.name, "f2");
  EXPECT_TRUE(std::isfinite(save->potal.x));
  EXPECT_NE(SaveData::open(0), nullptr) << "the portal was saved";
  ASSERT_TRUE(play("base"));
  EXPECT_EQ(save->players[0]->life.value, save->players[0]->life.max);
}

TEST_F(ActionScenes, EveryLocationOfTheTableBuildsFromTheDataSet) {
  frames = 2;
  save->flags.set({"ending", "pembrik_z", "sakaba"});  // every flagged piece too
  for (const auto& [name, location] : qel::locations()) {
    SCOPED_TRACE(std::string(name));
    ASSERT_TRUE(play(std::string(name)));
    EXPECT_GT(save->players[0]->life.max, 0u);
  }
}

TEST_F(ActionScenes, AQuitReturnsNothingWhateverTheSceneSet) {
  quit = true;
  EXPECT_FALSE(play("base"));
}

// Mesa keeps the vertices of compiled display lists in buffers of 1 MiB,
// filled in order and freed once no list in them is left. The lists the
// resource cache keeps from one scene to the next (mesh file parts, beam
// heads) hold the buffer they were compiled into, so the scenes' own lists
// fill it over the first changes and then go on in a buffer of their own,
// which each later scene's lists fill and free in turn: one buffer more,
// once, at a change that depends on how much each scene compiles (the second
// change when every pooled effect compiled its own beam head, the seventh
// once they share one). Lists compiled and dropped here, several buffers'
// worth, bring the driver to that settled state before the reference
// figures; a growth of the game's own still shows against them.
void settleDisplayListStorage() {
  std::vector<GLuint> lists(64);
  for (GLuint& list : lists) {
    list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    for (int v = 0; v < 3072; ++v) {
      glTexCoord2f(float(v % 3), float(v % 5));
      glVertex3f(float(v), float(v % 7), 1.0f);
    }
    glEnd();
    glEndList();
  }
  for (GLuint list : lists) glDeleteLists(list, 1);
}

TEST_F(ActionScenes, TwentyCampDungeonChangesKeepTheCacheAndTheHeapBounded) {
  std::vector<size_t> bytes;
  std::vector<size_t> cached;
  bytes.reserve(21);
  cached.reserve(21);
  std::string where = "base";
  for (int change = 0; change <= 20; ++change) {
    next = where == "base" ? "f1" : "base";
    arrival = next == "f1" ? Vector2(0.0f, -61.1716f) : Vector2(0.0f, 16.1716f);
    auto result = play(where, where == "f1" ? Vector2(0.0f, -61.1716f) : Vector2(0.0f, 0.0f));
    ASSERT_TRUE(result);
    ASSERT_EQ(result->location, next);
    where = next;
    // Both places have filled the cache (and compiled its lists) by now.
    if (change == 1) settleDisplayListStorage();
    qel::releaseMemory();
    // The recording audio layer keeps every call of every frame (some
    // hundred bytes a change): dropped, so the figure is the game's own.
    recording::reset();
    bytes.push_back(qeltest::heapBytesInUse());
    cached.push_back(wux::file::Cache::instance().total());
  }
  for (int change = 4; change <= 20; ++change) {
    EXPECT_LE(cached[size_t(change)], wux::file::Cache::BUDGET);
    EXPECT_EQ(cached[size_t(change)], cached[size_t(change - 2)]) << change;
    // The same place after the same place before: the heap comes back to
    // the figure of two changes ago, up to what the allocator keeps.
    EXPECT_LE(bytes[size_t(change)], bytes[3 + size_t(change % 2)] + 512 * 1024) << change;
  }
}

}  // namespace
