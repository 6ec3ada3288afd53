// A client flooding the real qel-server as fast as TCP allows, beside two
// clients that read like a game (64 KiB once per 1/60 s) and one that never
// reads: the two keep exchanging every mail intact and in order and stay
// connected, the one that never reads is cut off, and the server stays up.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "tests/server/net_harness.h"

namespace {

using namespace servertest;
using Clock = std::chrono::steady_clock;

constexpr uint16_t QUIT = 1, PLAYER_STATE = 4, ENEMY_STATE = 6;
constexpr size_t SLICE = 64 * 1024;
constexpr auto FRAME = std::chrono::microseconds(16667);

std::vector<uint8_t> numbered(uint32_t sender, uint32_t seq) {
  std::vector<uint8_t> body(1000);
  for (size_t i = 0; i < body.size(); ++i) body[i] = uint8_t(i * 13 + seq * 5 + sender);
  for (size_t i = 0; i < 4; ++i) body[i] = uint8_t(seq >> (8 * i));
  return body;
}

std::vector<uint8_t> floodState() {
  std::vector<uint8_t> body(72);
  for (size_t i = 0; i < body.size(); ++i) body[i] = uint8_t(0x5a ^ i);
  return body;
}

struct Honest {
  TestClient client;
  uint32_t id;
  uint32_t partner;
  uint32_t sent = 0;
  uint32_t received = 0;
  std::set<uint32_t> quits{};
  std::vector<uint8_t> outbox{};  // bytes not yet taken by the socket
};

TEST(RelayServer, AFloodingClientCannotCutOffClientsThatReadAtAGamesPace) {
  constexpr uint32_t MAILS = 600;  // each honest client, 5 per frame
  constexpr uint32_t FLOODER = 4, SILENT = 8;
  ServerProcess server;
  uint16_t port = server.startOnFreePort();
  // Small receive buffers keep the kernel from soaking up the flood for them.
  Honest honest[2] = {{TestClient(port, 16384), 1, 2}, {TestClient(port, 16384), 2, 1}};
  ASSERT_TRUE(honest[1].client.connected());
  honest[1].client.send(wire(PLAYER_STATE, numbered(2, honest[1].sent++)));
  std::optional<Mail> first = honest[0].client.receive();
  ASSERT_TRUE(first.has_value());
  ++honest[0].received;
  TestClient flooder(port);
  TestClient silent(port, 4096);
  ASSERT_TRUE(flooder.connected());
  ASSERT_TRUE(silent.connected());

  std::vector<uint8_t> burst;
  for (int i = 0; i < 500; ++i) {
    std::vector<uint8_t> one = wire(ENEMY_STATE, floodState());
    burst.insert(burst.end(), one.begin(), one.end());
  }
  size_t burstSent = 0;
  const std::vector<uint8_t> flood = floodState();
  size_t floodSeen = 0;

  auto done = [&] {
    for (const Honest& h : honest)
      if (h.received < MAILS || !h.quits.count(SILENT)) return false;
    return true;
  };
  auto deadline = Clock::now() + std::chrono::seconds(90);
  auto nextFrame = Clock::now();
  while (!done()) {
    ASSERT_LT(Clock::now(), deadline)
        << "received " << honest[0].received << " and " << honest[1].received;
    // The flooder sends whatever TCP takes, in whole mails, and reads all.
    for (int i = 0; i < 64; ++i) {
      size_t n = flooder.sendSome(burst.data() + burstSent, burst.size() - burstSent);
      if (n == 0) break;
      burstSent = (burstSent + n) % burst.size();
    }
    flooder.poll(0);
    // A game frame of each honest client: five mails out, one 64 KiB read.
    for (Honest& h : honest) {
      for (int i = 0; i < 5 && h.sent < MAILS; ++i) {
        std::vector<uint8_t> mail = wire(PLAYER_STATE, numbered(h.id, h.sent++));
        h.outbox.insert(h.outbox.end(), mail.begin(), mail.end());
      }
      size_t taken = h.client.sendSome(h.outbox.data(), h.outbox.size());
      h.outbox.erase(h.outbox.begin(), h.outbox.begin() + long(taken));
      ASSERT_FALSE(h.client.closed()) << "honest client " << h.id << " was cut off";
      for (const Mail& mail : h.client.readSome(SLICE)) {
        if (mail.from == h.partner) {
          ASSERT_EQ(mail.type, PLAYER_STATE);
          ASSERT_EQ(mail.body, numbered(h.partner, h.received)) << "mail " << h.received;
          ++h.received;
        } else if (mail.type == QUIT) {
          h.quits.insert(mail.from);
        } else {
          ASSERT_EQ(mail.from, FLOODER);
          ASSERT_EQ(mail.type, ENEMY_STATE);
          ASSERT_EQ(mail.body, flood);
          ++floodSeen;
        }
      }
    }
    nextFrame += FRAME;
    std::this_thread::sleep_until(nextFrame);
  }
  for (const Honest& h : honest) EXPECT_EQ(h.quits, std::set<uint32_t>{SILENT}) << h.id;
  EXPECT_GT(floodSeen, 0u) << "the flooder's mails are relayed too, at a fair share";
  EXPECT_TRUE(silent.closedWithin(5000));
  EXPECT_FALSE(server.waitExit(0));
}

}  // namespace
