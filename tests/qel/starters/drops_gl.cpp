// Drop and item-get starters on real animators in a scene, with stand-in
// icon and frame makers.
#include <gtest/gtest.h>

#include <vector>

#include "qel/core/combinators.h"
#include "qel/core/random.h"
#include "qel/starters/drops.h"
#include "qel/starters/messagequeue.h"
#include "tests/qel/core/animator_fixture.h"

namespace {

using namespace qeltest;
using Starter = Animator::Starter;

// The AnimatorTest fixture gives the scene, make and frames.
class DropsTest : public AnimatorTest {};

TEST_F(DropsTest, RandomDropMakesANewIconPerSpawnFromItsPlan) {
  std::vector<qel::DroppedItem> items;
  std::vector<Animator*> icons;
  // Records each planned item and builds a new animator for it, checking it gets the test's scene.
  qel::DropIconMaker maker = [&](wux::system::Scene* s, const qel::DroppedItem& item) {
    EXPECT_EQ(s, scene.get());
    items.push_back(item);
    icons.push_back(make(standTable()));
    return icons.back();
  };
  Animator* enemy = make(standTable());
  qel::Spawner spawn = qel::drop(3, false, maker)(enemy);
  Starter s;
  s.position = Vector3(4.0f, 5.0f, 0.0f);
  // Seed 7 here and again below, so planDrop and resolveDrop repeat the first spawn's draw and
  // items[0] can be compared with it.
  qel::seed(7);
  Animator* first = spawn(&s);
  Animator* second = spawn(&s);
  EXPECT_NE(first, second) << "icons are not reused";
  EXPECT_EQ(first, icons[0]);
  EXPECT_FALSE(first->isFree());
  EXPECT_EQ(first->position, s.position);
  qel::seed(7);
  const qel::DroppedItem expected = qel::resolveDrop(qel::planDrop(3, false));
  EXPECT_EQ(items[0].kind, expected.kind);
  EXPECT_EQ(items[0].amount, expected.amount);
  EXPECT_EQ(items[0].equipment, expected.equipment);
  // A negative first argument throws invalid_argument as soon as the drop is made.
  EXPECT_THROW(qel::drop(-1, true, maker), std::invalid_argument);
}

TEST_F(DropsTest, PrebuiltIconEntersOnlyWhileFree) {
  int made = 0;
  Animator* icon = nullptr;
  // The icon is built once, when the drop is bound to an animator, not on each spawn.
  qel::Spawner spawn = qel::dropOnce([&](wux::system::Scene*) {
    ++made;
    return icon = make(standTable());
  })(make(standTable()));
  EXPECT_EQ(made, 1) << "built when bound";
  Starter a, b;
  a.position = Vector3(1.0f, 0.0f, 0.0f);
  b.position = Vector3(2.0f, 0.0f, 0.0f);
  // Both spawns return the same icon, but the second, at x 2, leaves it at the first's x 1.
  EXPECT_EQ(spawn(&a), icon);
  EXPECT_EQ(spawn(&b), icon);
  EXPECT_EQ(icon->position.x, 1.0f) << "a second spawn while it lies there does nothing";
  EXPECT_EQ(made, 1);
}

TEST_F(DropsTest, ItemGetFrameQueuesItsFrameAndRewardsEachPickUp) {
  Animator* frameAnimator = nullptr;
  int rewards = 0;
  qel::Spawner spawn = qel::itemGetFrame(
      [&](wux::system::Scene*) {
        // A frame with one 1.5/32 s "stand" entry that ends itself after it.
        return frameAnimator = make(table({{"stand", 1.5 / 32.0}}), {qel::terminator("stand")});
      },
      [&](wux::system::Scene* s) {
        EXPECT_EQ(s, scene.get());
        ++rewards;
      })(make(standTable()));
  Starter s;
  s.position = Vector3(9.0f, 9.0f, 9.0f);
  s.group = qel::CollisionGroup::items;
  // The frame shows at (0, −1, 0) whatever the starter's position.
  EXPECT_EQ(spawn(&s), frameAnimator);
  EXPECT_EQ(frameAnimator->position, Vector3(0.0f, -1.0f, 0.0f));
  EXPECT_EQ(frameAnimator->group, qel::CollisionGroup::items) << "the starter's group is kept";
  EXPECT_EQ(s.position, Vector3(9.0f, 9.0f, 9.0f)) << "the caller's starter is untouched";
  EXPECT_EQ(spawn(&s), frameAnimator) << "a second pick-up queues the same frame again";
  EXPECT_EQ(rewards, 2);
  EXPECT_EQ(qel::MessageAnimators::opCall(*scene)->queue.size(), 2u);
  // Eight frames let both queued showings run and leave the queue empty.
  frames(8);
  EXPECT_TRUE(qel::MessageAnimators::opCall(*scene)->queue.empty()) << "shown twice";
}

}  // namespace
