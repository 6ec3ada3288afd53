// The session's default builders under Xvfb on the generated data: a peer's
// player info and state build a real mirrored fighter with its name tag,
// and the host's enemy-create and state build a real enemy of that kind.
#include <gtest/gtest.h>

#include <memory>

#include "qel/online/reception.h"
#include "qel/state/scenefighters.h"
#include "tests/qel/online/fake_socket.h"
#include "tests/qel/players/fighter_fixture.h"

namespace {

using onlinetest::FakeSocket;
using onlinetest::textBody;
using onlinetest::wire;
using qel::Animator;
using qel::Vector3;

constexpr uint16_t PLAYER_INFO = 2, PLAYER_STATE = 4, ENEMY_CREATE = 5, ENEMY_STATE = 6;

// Encodes a RemoteState into exactly RemoteState::SIZE bytes; only life, remote id and position
// vary, and the other fields are fixed (index 0, time 0, facing +y, no freeze).
std::vector<uint8_t> stateBody(int32_t life, uint16_t id, Vector3 position) {
  qel::RemoteState s;
  s.index = 0;
  s.time = 0.0;
  s.position = position;
  s.front = Vector3(0.0f, 1.0f, 0.0f);
  s.cursor = Vector3(0.0f, 0.0f, 0.0f);
  s.freeze = 0.0f;
  s.life = life;
  // A player's state carries 0 here, while an enemy's state carries the id from its create mail (4
  // below).
  s.remoteId = id;
  std::vector<uint8_t> body(qel::RemoteState::SIZE);
  qel::encode(s, std::span<uint8_t, qel::RemoteState::SIZE>(body.data(), qel::RemoteState::SIZE));
  return body;
}

class RealMirrors : public qeltest::FighterSceneTest {
 protected:
  void SetUp() override {
    FighterSceneTest::SetUp();
    // Both flags are set before any mail is delivered, so the mirrors below are built in a scene
    // marked online whose enemies are not driven locally.
    fighters->online = true;
    fighters->enemies->drivesEnemies = false;
    auto fake = std::make_unique<FakeSocket>();
    // The raw pointer is taken before ownership moves into remote and stays usable while remote
    // holds the socket.
    socket = fake.get();
    remote.socket = std::move(fake);
    updater.remote = &remote;
    updater.fighters = fighters;
    // This matches the "location f1" that the peer's player info announces.
    updater.location = "f1";
  }
  // Each step runs one reception pass and then one scene frame.
  void step() {
    updater.execute(0);
    frame();
  }

  qel::Remote remote;
  FakeSocket* socket = nullptr;
  qel::RemoteUpdater updater;
};

TEST_F(RealMirrors, PeersAndTheHostsEnemiesAreBuiltByTheGamesBuilders) {
  socket->deliver(wire(PLAYER_INFO,
                       textBody("location f1\r\nname tirmo\r\nname_player host\r\nequipments\r\n"
                                "\t0 woodsword\r\n\t1 woodring"),
                       1));
  socket->deliver(wire(PLAYER_STATE, stateBody(50, 0, Vector3(2.0f, 3.0f, 1.0f)), 1));
  socket->deliver(wire(ENEMY_CREATE, textBody("id.enemy 4\r\nrank 1\r\nname water_fairy"), 1));
  socket->deliver(wire(ENEMY_STATE, stateBody(64, 4, Vector3(8.0f, 9.0f, 1.0f)), 1));
  // Two steps pass before the checks, which expect both mirrors built and their states applied by
  // then.
  step();
  step();

  ASSERT_EQ(fighters->players->remotePlayers.size(), 1u);
  Animator* avatar = fighters->players->remotePlayers[0];
  EXPECT_EQ(avatar->group, qel::CollisionGroup::players);
  EXPECT_NE(avatar->timer.indexOf("stand"), -1);
  ASSERT_NE(avatar->remote, nullptr);
  EXPECT_TRUE(avatar->remote->receive);
  // The life of 50 comes from the player state body, and the enemy's 64 and position come from its
  // state body.
  EXPECT_EQ(avatar->life.value, 50u);

  ASSERT_EQ(fighters->enemies->activeEnemies.size(), 1u);
  Animator* enemy = fighters->enemies->activeEnemies[0].animator;
  EXPECT_EQ(enemy->group, qel::CollisionGroup::enemies);
  EXPECT_EQ(enemy->remote->id, 4);
  EXPECT_EQ(enemy->life.value, 64u);
  EXPECT_EQ(enemy->position, Vector3(8.0f, 9.0f, 1.0f));
}

}  // namespace
