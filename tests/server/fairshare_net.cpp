// The fair share of the real qel-server: a client flooding as fast as TCP
// allows, beside two clients that read like a game (64 KiB once per 1/60 s)
// and one that never reads: the two keep exchanging every mail intact and in
// order and stay connected, the one that never reads is cut off, and the
// server stays up. And a client that stops reading holds up no other
// client's mails while it is still connected.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "tests/server/net_harness.h"

namespace {

using namespace servertest;
using Clock = std::chrono::steady_clock;

constexpr uint16_t QUIT = 1, PLAYER_STATE = 4, ENEMY_STATE = 6, BGM = 9;
constexpr size_t SLICE = 64 * 1024;
constexpr auto FRAME = std::chrono::microseconds(16667);

std::vector<uint8_t> numbered(uint32_t sender, uint32_t seq, size_t size = 1000) {
  std::vector<uint8_t> body(size);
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
  int perFrame = 5;  // mails sent each frame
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

// The host's client reading at its real pace (64 KiB once per 1/60 s) while
// 28 connections each flood within their share and read all they get: the
// host and a guest keep exchanging every mail whole and in order for the
// whole run and neither is cut off, however much more than the host reads
// the flooders send together.
TEST(RelayServer, ManyFloodersWithinTheirSharesCannotCutOffTheHostReadingAtItsPace) {
  constexpr int FLOODERS = 28;
  constexpr auto RUN = std::chrono::seconds(30);
  // A little under the server's 1 MiB a second for each sender.
  constexpr size_t FLOOD_PER_FRAME = 15 * 1024;
  ServerProcess server;
  uint16_t port = server.startOnFreePort();
  // A game's streams: the host's player and a few enemies, the guest's player.
  constexpr size_t SMALL = 200;
  Honest honest[2] = {{TestClient(port), 1, 2, 4}, {TestClient(port), 2, 1, 1}};
  ASSERT_TRUE(honest[1].client.connected());
  honest[1].client.send(wire(PLAYER_STATE, numbered(2, honest[1].sent++, SMALL)));
  ASSERT_TRUE(honest[0].client.receive().has_value());
  ++honest[0].received;
  std::vector<TestClient> flooders;
  for (int i = 0; i < FLOODERS; ++i) {
    flooders.emplace_back(port);
    ASSERT_TRUE(flooders.back().connected());
  }
  std::vector<uint8_t> burst;
  for (int i = 0; i < 1000; ++i) {
    std::vector<uint8_t> one = wire(ENEMY_STATE, floodState());
    burst.insert(burst.end(), one.begin(), one.end());
  }
  std::vector<size_t> burstSent(FLOODERS, 0);
  const std::vector<uint8_t> flood = floodState();

  const auto start = Clock::now();
  auto nextFrame = start;
  // After the run, a bounded drain for the honest mails still under way.
  const auto deadline = start + RUN + std::chrono::seconds(60);
  auto allArrived = [&] {
    for (const Honest& h : honest)
      if (h.received < honest[1 - (&h - honest)].sent || !h.outbox.empty()) return false;
    return true;
  };
  for (;;) {
    const bool flooding = Clock::now() < start + RUN;
    if (!flooding && allArrived()) break;
    ASSERT_LT(Clock::now(), deadline)
        << "received " << honest[0].received << " and " << honest[1].received;
    if (flooding) {
      for (int i = 0; i < FLOODERS; ++i) {
        // Each flooder's frame: its share's worth of whole mails, going on
        // where the last frame stopped; then all that waits is read.
        size_t budget = FLOOD_PER_FRAME;
        while (budget > 0) {
          size_t offset = burstSent[size_t(i)];
          size_t n = flooders[size_t(i)].sendSome(burst.data() + offset,
                                                  std::min(budget, burst.size() - offset));
          if (n == 0) break;
          budget -= n;
          burstSent[size_t(i)] = (offset + n) % burst.size();
        }
      }
    }
    for (TestClient& f : flooders) f.discardWaiting();
    // A game frame of each honest client: mails out while the run lasts,
    // one 64 KiB read.
    for (Honest& h : honest) {
      for (int i = 0; i < h.perFrame && flooding; ++i) {
        std::vector<uint8_t> mail = wire(PLAYER_STATE, numbered(h.id, h.sent++, SMALL));
        h.outbox.insert(h.outbox.end(), mail.begin(), mail.end());
      }
      size_t taken = h.client.sendSome(h.outbox.data(), h.outbox.size());
      h.outbox.erase(h.outbox.begin(), h.outbox.begin() + long(taken));
      ASSERT_FALSE(h.client.closed())
          << "honest client " << h.id << " was cut off after "
          << std::chrono::duration<double>(Clock::now() - start).count() << " s";
      for (const Mail& mail : h.client.readSome(SLICE)) {
        if (mail.from == h.partner) {
          ASSERT_EQ(mail.type, PLAYER_STATE);
          ASSERT_EQ(mail.body, numbered(h.partner, h.received, SMALL)) << "mail " << h.received;
          ++h.received;
        } else if (mail.type != QUIT) {
          ASSERT_EQ(mail.type, ENEMY_STATE);
          ASSERT_EQ(mail.body, flood);
        }
      }
    }
    // A frame late is a frame lost, as in the game: no catching up.
    nextFrame = std::max(nextFrame + FRAME, Clock::now());
    std::this_thread::sleep_until(nextFrame);
  }
  EXPECT_FALSE(server.waitExit(0));
}

// The most the system lets one connection's send buffer grow to: what the
// server's side of a connection can take before its own queue starts.
size_t largestSendBuffer() {
  std::ifstream limits("/proc/sys/net/ipv4/tcp_wmem");
  size_t least = 0, initial = 0, most = 0;
  if (limits >> least >> initial >> most) return most;
  return 4u << 20;
}

TEST(RelayServer, AClientThatStopsReadingHoldsUpNoOneElsesMailsBeforeItIsCutOff) {
  constexpr uint32_t HOST = 1, STUCK = 4;
  ServerProcess server;
  uint16_t port = server.startOnFreePort();
  TestClient host(port), guest(port), stuck(port, 4096);
  ASSERT_TRUE(stuck.connected());
  // The stuck one's one mail reaching the others: all three are registered.
  stuck.send(wire(BGM, {}));
  for (TestClient* reader : {&host, &guest}) {
    std::optional<Mail> marker = reader->receive();
    ASSERT_TRUE(marker.has_value());
    ASSERT_EQ(marker->from, STUCK);
  }
  // The host streams past all that the stuck one's connection holds and a
  // megabyte more; from then on only the server's queue for it grows.
  const uint32_t mails = uint32_t((largestSendBuffer() + (1u << 20)) / 1008 + 1);
  std::vector<uint8_t> outbox;
  uint32_t sent = 0, received = 0;
  std::optional<uint32_t> quitAt;  // mails the guest had when the stuck one's quit came
  auto deadline = Clock::now() + std::chrono::seconds(60);
  while (received < mails) {
    ASSERT_LT(Clock::now(), deadline) << "the guest got " << received << " of " << mails;
    while (outbox.size() < 65536 && sent < mails) {
      std::vector<uint8_t> mail = wire(PLAYER_STATE, numbered(HOST, sent++));
      outbox.insert(outbox.end(), mail.begin(), mail.end());
    }
    size_t taken = host.sendSome(outbox.data(), outbox.size());
    outbox.erase(outbox.begin(), outbox.begin() + long(taken));
    host.poll(0);
    for (const Mail& mail : guest.poll(10)) {
      if (mail.type == QUIT) {
        ASSERT_EQ(mail.from, STUCK);
        quitAt = received;
        continue;
      }
      ASSERT_EQ(mail.from, HOST);
      ASSERT_EQ(mail.body, numbered(HOST, received)) << "mail " << received;
      ++received;
    }
    ASSERT_FALSE(guest.closed());
  }
  EXPECT_FALSE(quitAt) << "the host's mails waited until the stuck client was cut off: it "
                       << "left after " << *quitAt << " of " << mails;
  // It is cut off all the same, within the stall time once the server's
  // queue for it has started.
  if (!quitAt) {
    auto cutOff = Clock::now() + std::chrono::seconds(30);
    while (!quitAt && Clock::now() < cutOff)
      for (const Mail& mail : guest.poll(50))
        if (mail.type == QUIT && mail.from == STUCK) quitAt = received;
    EXPECT_TRUE(quitAt) << "the client that never reads was not cut off";
  }
  EXPECT_FALSE(guest.closed());
  EXPECT_FALSE(server.waitExit(0));
}

}  // namespace
