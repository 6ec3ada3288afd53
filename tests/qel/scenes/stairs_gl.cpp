// Stairs and the nollo door in a real scene with a stand-in party: the
// trigger shapes at their edges, the first stair of a frame winning, an
// invisible stair, and the door that opens on its flag and leads on from
// frame 10 of "open".
#include <gtest/gtest.h>

#include "qel/scenes/stairs.h"
#include "qel/state/sceneresult.h"
#include "tests/qel/scenes/scene_fixture.h"

namespace {

using qel::StairAnimator;
using qel::StairShape;
using scenetest::Animator;
using scenetest::Vector3;

// Fixture with a two-member party placed, and a builder for stairs with radius 2 that lead to (3,
// 4) in `target`.
class StairTest : public scenetest::PartyTest {
 protected:
  void SetUp() override {
    PartyTest::SetUp();
    party = save("kiris", "tirmo");
    fighters->add(party, qel::Vector2(50.0f, 50.0f), false);
  }
  StairAnimator stair(const char* target, StairShape shape, const char* mesh = "") {
    StairAnimator s;
    s.players = fighters->players.get();
    s.radius = 2.0f;
    s.target = target;
    s.x = 3.0f;
    s.y = 4.0f;
    s.mesh = mesh;
    s.shape = shape;
    return s;
  }
  Animator* player() { return fighters->players->items[0].animator; }
  qel::ActionSceneResult* result() { return qel::ActionSceneResult::of(*scene); }
  std::shared_ptr<qel::SaveData> party;
};

// Square stairs test x and y against the radius, edge excluded, and ignore height; circles use the
// distance over all three axes, edge included: 1.9² + 1.9² + 1 = 8.22 is past 2² = 4, while 1 + 1
// + 1 = 3 and 0 + 0 + 4 = 4 trigger.
TEST_F(StairTest, ShapesTriggerInsideTheirEdges) {
  struct Case {
    StairShape shape;
    Vector3 player;  // relative to the stair
    bool triggers;
  };
  const Case cases[] = {
      {StairShape::square, {1.9f, 1.9f, 1.0f}, true},
      {StairShape::square, {1.9f, -1.9f, 1.0f}, true},
      {StairShape::square, {2.0f, 0.0f, 1.0f}, false},
      {StairShape::square, {0.0f, 2.0f, 1.0f}, false},
      {StairShape::circle, {1.9f, 1.9f, 1.0f}, false},  // three axes: 1.9² + 1.9² + 1
      {StairShape::circle, {1.0f, 1.0f, 1.0f}, true},
      {StairShape::circle, {0.0f, 0.0f, 2.0f}, true},  // exactly on the radius
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.shape) << " " << c.player.x << "," << c.player.y);
    // Each case gets a fresh scene, so an earlier trigger's fade and result cannot carry over.
    TearDown();
    SetUp();
    Animator* s = stair("f2", c.shape).create();
    // `create` alone does not enter the stair.
    EXPECT_EQ(s->useCount, 0) << "not entered";
    s->enter(Vector3(10.0f, 10.0f, 0.0f));
    player()->position = Vector3(10.0f, 10.0f, 0.0f) + c.player;
    frames(2);
    EXPECT_EQ(result()->location, c.triggers ? "f2" : "");
    EXPECT_EQ(scene->fadingOut, c.triggers);
    if (c.triggers) {
      EXPECT_EQ(result()->position.x, 3.0f);
      EXPECT_EQ(result()->position.y, 4.0f);
    }
  }
}

TEST_F(StairTest, FirstStairOfTheFrameWins) {
  Animator* first = stair("f2", StairShape::circle).create();
  Animator* second = stair("b5", StairShape::circle).create();
  first->enter(Vector3(0.0f, 0.0f, 0.0f));
  second->enter(Vector3(0.5f, 0.0f, 0.0f));
  // The player stands inside both circles; the stair created first decides the result.
  player()->position = Vector3(0.2f, 0.0f, 1.0f);
  frames(3);
  EXPECT_EQ(result()->location, "f2");
  EXPECT_EQ(result(), qel::ActionSceneResult::of(*scene)) << "one record per scene";
}

TEST_F(StairTest, StairWithAMeshIsShownAndOneWithoutStillTriggers) {
  Animator* shown = stair("f2", StairShape::square, "$LIB/base/stair.wuxm").create();
  shown->enter(Vector3(-20.0f, 0.0f, 0.0f));
  scene->tasks.execute();
  // After the tasks run, the stair's mesh is queued in at least one of the three mesh lists.
  EXPECT_FALSE(scene->opaqueMiddleLitMeshes.empty() && scene->alphaMeshes.empty() &&
               scene->opaqueMiddleUnlitMeshes.empty());
  Animator* hidden = stair("b5", StairShape::square).create();
  hidden->enter(Vector3(20.0f, 0.0f, 0.0f));
  player()->position = Vector3(20.0f, 1.0f, 1.0f);
  frames(2);
  EXPECT_EQ(result()->location, "b5");
}

TEST_F(StairTest, StairWithoutAPartyIsRefused) {
  StairAnimator lonely;
  // A stair with no party set is refused when it is created.
  EXPECT_THROW(lonely.create(), std::logic_error);
}

TEST_F(StairTest, NolloDoorOpensOnItsFlagAndLeadsOnFromFrameTen) {
  Animator* door = qel::createNolloDoor(fighters->players.get());
  door->enter(Vector3(0.0f, 0.0f, 0.0f));
  player()->position = Vector3(0.0f, -24.0f, 1.0f);  // where the way will be
  // The number of live animators with the door shut, to show no way through is added while it
  // stays closed.
  const size_t before = live().size();
  frames(40);
  EXPECT_EQ(door->timer.position.index, door->timer.indexOf("close"));
  EXPECT_EQ(live().size(), before) << "no way through while closed";
  EXPECT_EQ(result()->location, "");

  // The door checks the party's flags each frame; one frame after the flag is added it plays
  // "open".
  party->flags.add("nollo");
  frame();
  EXPECT_EQ(door->timer.position.index, door->timer.indexOf("open"));
  // Seven frames into "open" no stair has fired yet; five more take it past frame 10 and the way
  // leads on.
  frames(7);  // frame 9 of "open"
  EXPECT_EQ(result()->location, "");
  frames(5);
  EXPECT_EQ(result()->location, "dammerl_stage");
  EXPECT_EQ(result()->position.x, 0.0f);
  EXPECT_EQ(result()->position.y, -27.0f);
}

}  // namespace
