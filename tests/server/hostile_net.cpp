// Hostile clients against the real qel-server, each while two well-behaved
// clients exchange numbered mails that must all arrive intact and in order.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <ostream>
#include <set>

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
};

std::vector<uint8_t> oversized(uint16_t length) {
  std::vector<uint8_t> bytes = wireHeader(PLAYER_STATE, length);
  bytes.resize(bytes.size() + 100, 0x77);
  return bytes;
}

void connectOne(uint16_t port, std::vector<TestClient>& hostile, int receiveBuffer = 0) {
  hostile.emplace_back(port, receiveBuffer);
  ASSERT_TRUE(hostile.back().connected());
}

void expectClosed(std::vector<TestClient>& hostile) {
  EXPECT_TRUE(hostile.back().closedWithin(10000));
}

// Where the flooder's stream of bursts has got to.
size_t floodSent = 0;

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
       floodSent = 0;
     },
     [](auto& h) {
       static const std::vector<uint8_t> burst = [] {
         std::vector<uint8_t> bytes;
         for (int i = 0; i < 800; ++i) {
           std::vector<uint8_t> one = wire(ENEMY_STATE, floodState());
           bytes.insert(bytes.end(), one.begin(), one.end());
         }
         return bytes;
       }();
       // Whatever the socket takes, going on where the last step stopped, so
       // the stream stays well framed; the server reads it at its own pace.
       for (int i = 0; i < 64; ++i) {
         size_t n = h[0].sendSome(burst.data() + floodSent, burst.size() - floodSent);
         if (n == 0) break;
         floodSent = (floodSent + n) % burst.size();
       }
       h[0].poll(0);
     },
     nullptr},
    // Reset at once: accept may find the connection gone, which is not fatal.
    {"connections reset before they are accepted", 200, 100, Quits::any,
     [](uint16_t port, auto& h) {
       for (int i = 0; i < 20; ++i) {
         connectOne(port, h);
         h.back().close(true);
       }
     },
     nullptr, nullptr},
    {"a 33rd connection", 50, 100, Quits::none,
     [](uint16_t port, auto& h) {
       for (int i = 0; i < 30; ++i) connectOne(port, h);
       connectOne(port, h);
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
          // Only the flooder sends anything else, and only whole state mails.
          ASSERT_EQ(mail.from, HOSTILE_ID);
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
  EXPECT_FALSE(server.waitExit(0));
}

INSTANTIATE_TEST_SUITE_P(RelayServer, HostileClient, testing::ValuesIn(HOSTILES),
                         [](const testing::TestParamInfo<Hostile>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

}  // namespace
