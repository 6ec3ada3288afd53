// The online session of the client's start-up shows its notices (a player
// joining, leaving or moving on) as message windows of the action scene:
// queued, entered at the bottom of the screen and closing after 2 seconds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qel/online/reception.h"
#include "qel/scenes/client.h"
#include "qel/starters/messagequeue.h"
#include "tests/qel/scenes/scene_fixture.h"
#include "wux/system/socket.h"

namespace {

class RemoteNotices : public scenetest::PartyTest {};

TEST_F(RemoteNotices, AreMessageWindowsOfTheScene) {
  // Nobody listens on port 1: the session stays without a connection.
  testing::internal::CaptureStderr();
  std::unique_ptr<qel::Remote> remote(qel::createRemote({"qel", "Mr.X", "1", "127.0.0.1"}));
  testing::internal::GetCapturedStderr();
  ASSERT_NE(remote, nullptr);
  ASSERT_TRUE(remote->hooks.createMessageFrame);
  // Flag items from the host reach guests; other names are no flag.
  ASSERT_TRUE(remote->hooks.isFlagItem);
  EXPECT_TRUE(qel::isKnownEnemyFlag("iron_ore", remote->hooks));
  EXPECT_TRUE(qel::isKnownEnemyFlag("rare_metal", remote->hooks));
  EXPECT_FALSE(qel::isKnownEnemyFlag("$LIB/title/logo.png", remote->hooks));

  qel::RemoteUpdater updater;
  updater.remote = remote.get();
  updater.fighters = fighters;
  updater.location = "f1";
  updater.showRemoteMessage("(Mr.X)と合流したよ");
  frame();
  qel::MessageAnimators* queue = qel::MessageAnimators::opCall(*scene);
  ASSERT_EQ(queue->queue.size(), 1u);
  qel::Animator* window = queue->queue[0].animator;
  EXPECT_GT(window->useCount, 0);
  EXPECT_EQ(window->position, qel::Vector3(0.0f, -1.0f, 0.0f));
  for (double length : window->timer.lengths) EXPECT_EQ(length, 2.0);
  frames(90);
  EXPECT_EQ(window->useCount, 0) << "the window closes after 2 seconds";
  remote->stop();
}

}  // namespace
