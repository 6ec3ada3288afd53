// A host and a guest session in one program, each with its own action
// scene on the same floor, talking through the real qel-server on loopback:
// the guest sees the host's avatar and enemy, a guest's hit lowers the host
// enemy's life (and the guest's mirror follows), and when the guest leaves
// the host says so. Fighters, enemies and message windows are stand-ins;
// every byte between the two goes through the sockets and the relay.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "qel/online/reception.h"
#include "qel/state/scenefighters.h"
#include "tests/server/net_harness.h"
#include "tests/support/behaviour_harness.h"
#include "wux/system/socket.h"

namespace {

using behaviour::BehaviourScene;
using qel::Animator;
using qel::Remote;
using qel::SceneFighters;
using qel::Vector3;

// One client: its scene, its fighters and its session.
struct Side {
  explicit Side(const char* name) : name(name) {
    bench = std::make_unique<BehaviourScene>(1.0 / 60.0);
    fighters = SceneFighters::of(bench->scene(), 8);
    fighters->stateSink = [this](Animator::RemoteState* s) { remote.sendPlayerState(s); };
    fighters->builder = [this](SceneFighters& f, uint32_t i, Animator::Starter* s) {
      Animator* a = make();
      auto controller = std::make_shared<Animator::RemoteController>();
      controller->send = f.stateSink;
      a->remote = controller;
      a->life = {80, 100};
      a->enter(s);
      f.players->items[i].animator = a;
      return a;
    };
    qel::RemoteHooks& h = remote.hooks;
    h.isEnemyKind = [](std::string_view kind) { return kind == "kovrel"; };
    h.createRemotePlayer = [this](SceneFighters*, std::string_view, std::string_view,
                                  std::string_view) { return make(); };
    h.createRemotePlayerName = [](std::string_view, Animator*) -> Animator* { return nullptr; };
    h.createEnemy = [this](const qel::RemoteEnemySource&, SceneFighters*) {
      Animator* enemy = make();
      enemy->life = {100, 100};
      return enemy;
    };
    h.createMessageFrame = [this](wux::system::Scene& scene, std::string_view text) {
      messages.emplace_back(text);
      return Animator::create(scene, nullptr, "show", behaviour::animations({{"show"}}));
    };
  }

  // With an input, as fighters and enemies have: a state without a cursor
  // is not applied by a mirror.
  Animator* make() {
    return bench->make(behaviour::animations({{"stand"}, {"ko"}}), {}, bench->input());
  }

  void join(uint16_t port, const char* address) {
    remote.start(name, port, address);
    ASSERT_NE(remote.socket, nullptr) << name << " could not connect";
    auto save = qel::SaveData::create(0, wux::text::Tree());
    save->players[0]->name = "tirmo";
    fighters->add(save, qel::Vector2(0.0f, 0.0f), true);
    remote.enter(*fighters, "f1");
  }

  Animator* enemy(uint16_t id) {
    for (const auto& active : fighters->enemies->activeEnemies)
      if (active.animator && active.animator->remote && active.animator->remote->id == id)
        return active.animator;
    return nullptr;
  }

  const char* name;
  std::unique_ptr<BehaviourScene> bench;
  SceneFighters* fighters = nullptr;
  Remote remote;
  std::vector<std::string> messages;
};

// Runs frames of both sides until done() holds, at most 10 seconds.
template <class Done>
bool runUntil(Side& a, Side& b, Done done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    a.bench->frame();
    b.bench->frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TEST(OnlineSession, HostAndGuestShareAFloorThroughTheRelayServer) {
  servertest::ServerProcess server;
  uint16_t port = server.startOnFreePort();
  ASSERT_TRUE(server.errorOutputShows("listening on TCP port", 10000));
  Side host("host"), guest("guest");
  // The host connects first, so it gets id 1 and is the head client.
  host.join(port, "127.0.0.1");
  ASSERT_TRUE(host.remote.isHost);
  guest.join(port, "localhost");
  ASSERT_FALSE(guest.remote.isHost);
  host.remote.enemyClear();
  host.remote.onBGMChange(qel::Bgm::dungeon);

  // The host's enemy 0, driven and sent by the host.
  Animator* enemy = host.make();
  enemy->life = {100, 100};
  auto controller = std::make_shared<Animator::RemoteController>();
  controller->id = 0;
  controller->send = [&](Animator::RemoteState* s) { host.remote.sendEnemyState(s); };
  enemy->remote = controller;
  enemy->addEvent([&](Animator* a) { host.remote.enemyStart(a); },
                  [&](Animator* a) { host.remote.enemySleep(a); });
  host.remote.enemyCreate({0, 2, "kovrel", ""});
  enemy->enter(Vector3(5.0f, 6.0f, 0.0f));
  host.fighters->enemies->addAnimator(enemy);

  ASSERT_TRUE(runUntil(host, guest,
                       [&] {
                         return guest.fighters->players->remotePlayers.size() == 1 &&
                                guest.enemy(0) != nullptr &&
                                host.fighters->players->remotePlayers.size() == 1;
                       }))
      << "the guest sees " << guest.fighters->players->remotePlayers.size() << " avatars";
  EXPECT_EQ(guest.messages.front(), "(host)と合流したよ");
  EXPECT_EQ(host.messages.front(), "(guest)と合流したよ");
  EXPECT_EQ(guest.enemy(0)->group, qel::CollisionGroup::enemies);

  // The guest's hit, as its collision rule reports it, reaches the host only.
  guest.remote.attack(30, Vector3(0.0f, 1.0f, 0.0f), -0.2f, 0);
  ASSERT_TRUE(runUntil(host, guest, [&] { return enemy->life.value == 70; }));
  EXPECT_EQ(enemy->collision.result, qel::CollisionResult::hit);
  EXPECT_EQ(enemy->collision.other, host.fighters->players->remotePlayers[0]);
  ASSERT_TRUE(runUntil(host, guest, [&] { return guest.enemy(0)->life.value == 70; }));
  EXPECT_EQ(guest.enemy(0)->position, Vector3(5.0f, 6.0f, 0.0f));

  // The guest leaves (its connection closes; stop() would also end the
  // socket layer this program shares with the host): the relay tells the host.
  guest.remote.socket.reset();
  ASSERT_TRUE(runUntil(host, guest, [&] {
    return !host.messages.empty() && host.messages.back() == "(guest)がゲームをやめたよ";
  }));
  ASSERT_TRUE(runUntil(host, guest, [&] { return host.fighters->players->remotePlayers.empty(); }));
  EXPECT_FALSE(server.waitExit(0));
  host.remote.stop();
  EXPECT_EQ(server.waitExit(5000), 0) << "the server ends with its head client";
}

}  // namespace
