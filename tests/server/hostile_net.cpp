// Hostile clients against the real qel-server, each while two well-behaved
// clients exchange numbered mails that must all arrive intact and in order.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <thread>

#include "tests/server/net_harness.h"

namespace {

using namespace servertest;
using Clock = std::chrono::steady_clock;

constexpr uint16_t QUIT = 1, PLAYER_STATE = 4, ENEMY_STATE = 6;
constexpr uint32_t HOSTILE_ID = 4;

// Mail `seq` of a good client: the number in the first 4 bytes, then bytes
// that depend on sender, number and position, so any cut or mix shows.
std::vector<uint8_t> numbered(uint32_t sender, uint32_t seq, size_t size) {
  std::vector<uint8_t> body(size);
  for (size_t i = 0; i < size; ++i) body[i] = uint8_t(i * 31 + seq * 7 + sender);
  for (size_t i = 0; i < 4 && i < size; ++i) body[i] = uint8_t(seq >> (8 * i));
  return body;
}

std::vector<uint8_t> floodState() {
  std::vector<uint8_t> body(72);
  for (size_t i = 0; i < body.size(); ++i) body[i] = uint8_t(0xf0 ^ i);
  return body;
}

struct Party {
  TestClient client;
  uint32_t id;
  uint32_t partner;
  uint32_t sent = 0;
  uint32_t received = 0;
  std::vector<uint8_t> pending{};
  size_t pendingSent = 0;
  std::set<uint32_t> quits{};
};

// Which quit mails the good clients see besides each other's (never those).
enum class Quits { none, hostile, any };

struct Hostile {
  const char* name;
  uint32_t mails;  // each good client sends this many
  size_t bodySize;
  Quits quits;
  std::function<void(uint16_t port, std::vector<TestClient>& hostile)> begin;
  std::function<void(std::vector<TestClient>& hostile)> step;
  std::function<void(std::vector<TestClient>& hostile)> check;
  // What the server's console must show.
  std::function<void(const ServerProcess& server)> console = nullptr;
};

std::vector<uint8_t> oversized(uint16_t length) {
  std::vector<uint8_t> bytes = wireHeader(PLAYER_STATE, length);
  bytes.resize(bytes.size() + 100, 0x77);
  return bytes;
}

// The server lets one address hold only a few places, so each hostile
// connection comes from an address of its own unless one is given.
void connectOne(uint16_t port, std::vector<TestClient>& hostile, int receiveBuffer = 0,
                std::string source = {}) {
  if (source.empty()) source = "127.0.1." + std::to_string(hostile.size() + 1);
  hostile.emplace_back(port, receiveBuffer, source.c_str());
  ASSERT_TRUE(hostile.back().connected());
}

void expectClosed(std::vector<TestClient>& hostile) {
  EXPECT_TRUE(hostile.back().closedWithin(10000));
}

// Where each flooder's stream of bursts has got to.
std::vector<size_t> floodSent;

// Whatever the socket takes, going on where the last step stopped, so the
// stream stays well framed; the server reads it at its own pace. What the
// flooder receives is dropped unread: taking apart the others' floods as
// well would slow the loop, and with it the good clients' reads, past the
// server's stall time on a loaded machine.
void floodStep(TestClient& flooder, size_t& sent) {
  static const std::vector<uint8_t> burst = [] {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 800; ++i) {
      std::vector<uint8_t> one = wire(ENEMY_STATE, floodState());
      bytes.insert(bytes.end(), one.begin(), one.end());
    }
    return bytes;
  }();
  for (int i = 0; i < 64; ++i) {
    size_t n = flooder.sendSome(burst.data() + sent, burst.size() - sent);
    if (n == 0) break;
    sent = (sent + n) % burst.size();
  }
  flooder.discardWaiting();
}

// A mail that announces the largest body and then comes a byte at a time.
std::vector<uint8_t> trickleStart() {
  std::vector<uint8_t> bytes = wireHeader(PLAYER_STATE, 65528);
  bytes.push_back(0x11);
  return bytes;
}

const Hostile HOSTILES[] = {
    {"oversized length 65529", 200, 100, Quits::hostile,
     [](uint16_t port, auto& h) {
       connectOne(port, h);
       h[0].send(oversized(65529));
     },
     nullptr, expectClosed},
    {"oversized length 65535", 200, 100, Quits::hostile,
     [](uint16_t port, auto& h) {
       connectOne(port, h);
       h[0].send(oversized(65535));
     },
     nullptr, expectClosed},
    {"reset in the middle of a mail", 200, 100, Quits::hostile,
     [](uint16_t port, auto& h) {
       connectOne(port, h);
       std::vector<uint8_t> part = wire(PLAYER_STATE, floodState());
       part.resize(8 + 30);
       h[0].send(part);
       h[0].close(true);
     },
     nullptr, nullptr},
    // The small receive buffer keeps the kernel from soaking up the backlog.
    {"a client that never reads", 300, 40000, Quits::hostile,
     [](uint16_t port, auto& h) { connectOne(port, h, 4096); }, nullptr, nullptr},
    {"a client that floods", 400, 1000, Quits::none,
     [](uint16_t port, auto& h) {
       connectOne(port, h);
       floodSent.assign(1, 0);
     },
     [](auto& h) { floodStep(h[0], floodSent[0]); }, nullptr},
    // All kinds at once: three flooders (the first three), two clients that
    // never read, five idle ones and one trickling a mail; the good clients'
    // mails are large enough to back up the non-readers' queues.
    {"floods, non-readers, idlers and a trickle together", 300, 20000, Quits::any,
     [](uint16_t port, auto& h) {
       floodSent.assign(3, 0);
       for (int i = 0; i < 3; ++i) connectOne(port, h);
       for (int i = 0; i < 2; ++i) connectOne(port, h, 4096);
       for (int i = 0; i < 5; ++i) connectOne(port, h);
       connectOne(port, h);
       h.back().send(trickleStart());
     },
     [](auto& h) {
       for (size_t i = 0; i < 3; ++i) floodStep(h[i], floodSent[i]);
     },
     [](auto& h) {
       // The non-readers and the trickler are cut off; the idlers stay.
       for (size_t i : {3, 4, 10}) EXPECT_TRUE(h[i].closedWithin(15000)) << "client " << i;
       for (size_t i = 5; i < 10; ++i) EXPECT_FALSE(h[i].closed()) << "idle client " << i;
     }},
    // Reset at once: accept may find the connection gone, which is not fatal.
    {"connections reset before they are accepted", 200, 100, Quits::any,
     [](uint16_t port, auto& h) {
       for (int i = 0; i < 20; ++i) {
         connectOne(port, h);
         h.back().close(true);
       }
     },
     nullptr, nullptr},
    // A client that reconnects each time it is cut off: the console shows
    // three of its cut-offs in full and sums up the other seventeen once ten
    // seconds have passed since the first.
    {"a client reconnecting as often as it is cut off", 100, 100, Quits::any,
     [](uint16_t port, auto& h) {
       for (int i = 0; i < 20; ++i) {
         connectOne(port, h, 0, "127.0.0.9");
         h.back().send(oversized(65535));
         ASSERT_TRUE(h.back().closedWithin(10000)) << "connection " << i;
       }
     },
     nullptr, nullptr,
     [](const ServerProcess& server) {
       EXPECT_TRUE(server.errorOutputShows(
           "qel-server: 17 more clients at 127.0.0.9 cut off within 10 s\n", 20000))
           << server.errorOutput();
       const std::string said = server.errorOutput();
       size_t lines = 0;
       for (size_t at = said.find(" at 127.0.0.9:"); at != std::string::npos;
            at = said.find(" at 127.0.0.9:", at + 1))
         ++lines;
       EXPECT_EQ(lines, 3u) << said;
     }},
    // Thirty from one address: only a few get a place, and the rest, the last
    // one among them, are closed at once.
    {"thirty connections from one address", 50, 100, Quits::none,
     [](uint16_t port, auto& h) {
       for (int i = 0; i < 30; ++i) connectOne(port, h, 0, "127.0.0.2");
     },
     nullptr, expectClosed},
};

void PrintTo(const Hostile& hostile, std::ostream* out) { *out << hostile.name; }

class HostileClient : public testing::TestWithParam<Hostile> {};

TEST_P(HostileClient, GoodClientsKeepExchangingIntactMailsInOrder) {
  const Hostile& hostile = GetParam();
  ServerProcess server;
  uint16_t port = server.startOnFreePort();
  Party parties[2] = {{TestClient(port), 1, 2}, {TestClient(port), 2, 1}};
  ASSERT_TRUE(parties[1].client.connected());
  // Registered in order before the hostile client comes.
  parties[1].client.send(wire(ENEMY_STATE, floodState()));
  ASSERT_EQ(parties[0].client.receive(), (Mail{2, ENEMY_STATE, floodState()}));

  std::vector<TestClient> others;
  hostile.begin(port, others);
  if (HasFatalFailure()) return;
  const std::vector<uint8_t> flood = floodState();

  auto done = [&] {
    for (const Party& p : parties) {
      if (p.received < hostile.mails || p.pendingSent < p.pending.size() || p.sent < hostile.mails)
        return false;
      if (hostile.quits == Quits::hostile && !p.quits.count(HOSTILE_ID)) return false;
    }
    return true;
  };
  auto deadline = Clock::now() + std::chrono::seconds(120);
  while (!done()) {
    ASSERT_LT(Clock::now(), deadline)
        << "received " << parties[0].received << " and " << parties[1].received;
    for (Party& p : parties) {
      if (p.pendingSent == p.pending.size() && p.sent < hostile.mails) {
        p.pending = wire(PLAYER_STATE, numbered(p.id, p.sent++, hostile.bodySize));
        p.pendingSent = 0;
      }
      p.pendingSent +=
          p.client.sendSome(p.pending.data() + p.pendingSent, p.pending.size() - p.pendingSent);
    }
    if (hostile.step) hostile.step(others);
    for (Party& p : parties) {
      ASSERT_FALSE(p.client.closed()) << "good client " << p.id << " was cut off";
      for (const Mail& mail : p.client.poll(1)) {
        if (mail.from == p.partner) {
          ASSERT_EQ(mail.type, PLAYER_STATE);
          ASSERT_EQ(mail.body, numbered(p.partner, p.received, hostile.bodySize))
              << "mail " << p.received << " from " << p.partner;
          ++p.received;
        } else if (mail.type == QUIT) {
          ASSERT_TRUE(mail.body.empty());
          p.quits.insert(mail.from);
        } else {
          // Only flooders send anything else, and only whole state mails.
          ASSERT_NE(mail.from, p.id);
          if (hostile.quits != Quits::any) {
            ASSERT_EQ(mail.from, HOSTILE_ID);
          }
          ASSERT_EQ(mail.type, ENEMY_STATE);
          ASSERT_EQ(mail.body, flood);
        }
      }
    }
  }
  for (const Party& p : parties) {
    // Nobody else left: in particular no good client was taken for the hostile one.
    if (hostile.quits == Quits::any) {
      EXPECT_FALSE(p.quits.count(1) || p.quits.count(2)) << "at client " << p.id;
      continue;
    }
    std::set<uint32_t> expected;
    if (hostile.quits == Quits::hostile) expected.insert(HOSTILE_ID);
    EXPECT_EQ(p.quits, expected) << "at client " << p.id;
  }
  if (hostile.check) hostile.check(others);
  if (hostile.console) hostile.console(server);
  EXPECT_FALSE(server.waitExit(0));
}

INSTANTIATE_TEST_SUITE_P(RelayServer, HostileClient, testing::ValuesIn(HOSTILES),
                         [](const testing::TestParamInfo<Hostile>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

// Connections that hold every place without playing, from a few addresses:
// ten trickle mails that never complete and twenty stay idle. The tricklers
// are closed within a few seconds; their places go to ten more idle ones; a
// real guest from another address then gets in at once, in the place of the
// oldest idle connection of an address holding the most places, and the head
// and the busy guest keep theirs.
TEST(RelayServer, IdleAndTricklingConnectionsCannotLockAPlayerOut) {
  constexpr uint16_t BGM = 9;
  constexpr uint32_t HOST = 1, GUEST = 2, OLDEST_IDLER = 4;
  ServerProcess server;
  uint16_t port = server.startOnFreePort();
  TestClient host(port), guest(port);
  ASSERT_TRUE(guest.connected());
  guest.send(wire(BGM, {}));
  ASSERT_EQ(host.receive(), (Mail{GUEST, BGM, {}}));

  std::vector<TestClient> idlers, tricklers;
  for (int i = 0; i < 20; ++i) connectOne(port, idlers, 0, "127.0.0." + std::to_string(2 + i / 8));
  std::set<uint32_t> tricklerIds;
  for (int i = 0; i < 10; ++i) {
    connectOne(port, tricklers, 0, "127.0.0." + std::to_string(5 + i / 8));
    tricklers.back().send(trickleStart());
    tricklerIds.insert(1u << (22 + i));
  }

  // A byte a second keeps each trickled mail going, and incomplete; the
  // guest plays on (a mail a second).
  std::set<uint32_t> quits;
  auto deadline = Clock::now() + std::chrono::seconds(30);
  auto nextByte = Clock::now();
  auto allClosed = [&] {
    for (const TestClient& t : tricklers)
      if (!t.closed()) return false;
    return true;
  };
  while (quits != tricklerIds || !allClosed()) {
    ASSERT_LT(Clock::now(), deadline) << quits.size() << " of the tricklers were cut off";
    if (Clock::now() >= nextByte) {
      const uint8_t byte = 0x11;
      for (TestClient& t : tricklers)
        if (!t.closed()) t.sendSome(&byte, 1);
      guest.send(wire(BGM, {}));
      nextByte += std::chrono::seconds(1);
    }
    for (const Mail& mail : host.poll(50)) {
      if (mail == Mail{GUEST, BGM, {}}) continue;
      ASSERT_EQ(mail.type, QUIT);
      quits.insert(mail.from);
    }
    for (TestClient& t : tricklers) t.poll(0);
    ASSERT_FALSE(guest.closed());
  }
  // Their places go to ten more idle connections: all taken again, the
  // first three addresses holding eight each.
  for (int i = 0; i < 10; ++i) connectOne(port, idlers, 0, i < 4 ? "127.0.0.4" : "127.0.0.7");
  guest.send(wire(BGM, {}));
  for (auto mail = host.receive(10000); mail != Mail{GUEST, BGM, {}}; mail = host.receive(10000))
    ASSERT_TRUE(mail.has_value());
  // The guest's music mails sent in the loop above may still be on their way.
  auto nextButMusic = [&host] {
    auto mail = host.receive(10000);
    while (mail == Mail{GUEST, BGM, {}}) mail = host.receive(10000);
    return mail;
  };
  TestClient newcomer(port, 0, "127.0.0.8");
  ASSERT_TRUE(newcomer.connected());
  newcomer.send(wire(PLAYER_STATE, numbered(OLDEST_IDLER, 0, 72)));
  EXPECT_EQ(nextButMusic(), (Mail{OLDEST_IDLER, QUIT, {}}));
  EXPECT_EQ(nextButMusic(), (Mail{OLDEST_IDLER, PLAYER_STATE, numbered(OLDEST_IDLER, 0, 72)}));
  EXPECT_TRUE(idlers.front().closedWithin(10000));
  host.send(wire(PLAYER_STATE, numbered(HOST, 0, 72)));
  EXPECT_EQ(newcomer.receive(10000), (Mail{HOST, PLAYER_STATE, numbered(HOST, 0, 72)}));
  guest.send(wire(PLAYER_STATE, numbered(GUEST, 1, 72)));
  EXPECT_EQ(nextButMusic(), (Mail{GUEST, PLAYER_STATE, numbered(GUEST, 1, 72)}));
  for (size_t i = 1; i < idlers.size(); ++i) EXPECT_FALSE(idlers[i].closed()) << i;
  // Id 4 is the third place.
  EXPECT_TRUE(server.errorOutputShows("client 3 at 127.0.0.2:", 1000)) << server.errorOutput();
  EXPECT_NE(server.errorOutput().find("gave its place to a newcomer"), std::string::npos);
  EXPECT_FALSE(server.waitExit(0));
}

}  // namespace
