// The fair share of the real qel-server: a client flooding as fast as TCP
// allows, beside two clients that read like a game (64 KiB once per 1/60 s)
// and one that never reads: the two keep exchanging every mail intact and in
// order and stay connected, the one that never reads is cut off, and the
// server stays up. And a client that stops reading holds up no other
// client's mails while it is still connected.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <string>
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

// Connections that flood within their shares: each frame every one sends
// about `perFrame` bytes of whole mails, going on where its last frame
// stopped, and drops all it received unread (taking the floods apart would
// keep a test's loop from its honest clients on a loaded machine).
class Flooders {
 public:
  // Each from an address of its own: the server lets one address hold only
  // a few places.
  Flooders(uint16_t port, int count) : sent_(size_t(count), 0) {
    for (int i = 0; i < count; ++i)
      clients_.emplace_back(port, 0, ("127.0.2." + std::to_string(i + 1)).c_str());
    for (int i = 0; i < 1000; ++i) {
      std::vector<uint8_t> one = wire(ENEMY_STATE, floodState());
      burst_.insert(burst_.end(), one.begin(), one.end());
    }
  }
  bool connected() const {
    return std::all_of(clients_.begin(), clients_.end(),
                       [](const TestClient& c) { return c.connected(); });
  }
  void frame(size_t perFrame) {
    for (size_t i = 0; i < clients_.size(); ++i) {
      size_t budget = perFrame;
      while (budget > 0) {
        size_t n = clients_[i].sendSome(burst_.data() + sent_[i],
                                        std::min(budget, burst_.size() - sent_[i]));
        if (n == 0) break;
        budget -= n;
        sent_[i] = (sent_[i] + n) % burst_.size();
      }
    }
    for (TestClient& c : clients_) c.discardWaiting();
  }

 private:
  std::vector<TestClient> clients_;
  std::vector<uint8_t> burst_;
  std::vector<size_t> sent_;
};

// A host and a guest of a game: the host's player and a few enemies, the
// guest's player, in small numbered mails.
constexpr size_t SMALL = 200;

// Connects the host and the guest and sees the guest's first mail reach the
// host, so that both are in the session before anyone floods it.
void joinHonest(Honest (&honest)[2]) {
  ASSERT_TRUE(honest[1].client.connected());
  honest[1].client.send(wire(PLAYER_STATE, numbered(2, honest[1].sent++, SMALL)));
  ASSERT_TRUE(honest[0].client.receive().has_value());
  ++honest[0].received;
}

// A game frame of an honest client: its mails out when `sending`, then one
// 64 KiB read when `reading`. Its partner's mails must come whole and in
// order, the others' be quits or floods.
testing::AssertionResult honestFrame(Honest& h, bool sending, bool reading) {
  for (int i = 0; i < h.perFrame && sending; ++i) {
    std::vector<uint8_t> mail = wire(PLAYER_STATE, numbered(h.id, h.sent++, SMALL));
    h.outbox.insert(h.outbox.end(), mail.begin(), mail.end());
  }
  size_t taken = h.client.sendSome(h.outbox.data(), h.outbox.size());
  h.outbox.erase(h.outbox.begin(), h.outbox.begin() + long(taken));
  if (!reading) return testing::AssertionSuccess();
  const std::vector<Mail> mails = h.client.readSome(SLICE);
  if (h.client.closed())
    return testing::AssertionFailure() << "honest client " << h.id << " was cut off";
  for (const Mail& mail : mails) {
    if (mail.from == h.partner) {
      if (mail.type != PLAYER_STATE || mail.body != numbered(h.partner, h.received, SMALL))
        return testing::AssertionFailure()
               << "client " << h.id << ": mail " << h.received << " of its partner came wrong";
      ++h.received;
    } else if (mail.type != QUIT && (mail.type != ENEMY_STATE || mail.body != floodState())) {
      return testing::AssertionFailure() << "client " << h.id << " got a mangled mail";
    }
  }
  return testing::AssertionSuccess();
}

bool allArrived(const Honest (&honest)[2]) {
  for (const Honest& h : honest)
    if (h.received < honest[1 - (&h - honest)].sent || !h.outbox.empty()) return false;
  return true;
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A frame late is a frame lost, as in the game: no catching up.
void waitFrame(Clock::time_point& nextFrame) {
  nextFrame = std::max(nextFrame + FRAME, Clock::now());
  std::this_thread::sleep_until(nextFrame);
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
  Honest honest[2] = {{TestClient(port), 1, 2, 4}, {TestClient(port), 2, 1, 1}};
  joinHonest(honest);
  if (HasFatalFailure()) return;
  Flooders flooders(port, FLOODERS);
  ASSERT_TRUE(flooders.connected());

  const auto start = Clock::now();
  auto nextFrame = start;
  // After the run, a bounded drain for the honest mails still under way.
  const auto deadline = start + RUN + std::chrono::seconds(60);
  for (;;) {
    const bool flooding = Clock::now() < start + RUN;
    if (!flooding && allArrived(honest)) break;
    ASSERT_LT(Clock::now(), deadline)
        << "received " << honest[0].received << " and " << honest[1].received;
    flooders.frame(flooding ? FLOOD_PER_FRAME : 0);
    for (Honest& h : honest)
      ASSERT_TRUE(honestFrame(h, flooding, true)) << " after " << secondsSince(start) << " s\n"
                                                  << server.errorOutput();
    waitFrame(nextFrame);
  }
  EXPECT_FALSE(server.waitExit(0));
}

// The host's client stops reading for 2.5 s (a long frame on a loaded
// machine) while connections flood, each heavier than any game but within its
// share, and the guest goes on: having read a game's pace before, the host
// still keeps up, so the flooders wait instead of piling mails up for it; it
// is not cut off, and once it reads again every mail reaches it whole and in
// order. That holds whether its queue had backed up before the pause (a
// dozen flooders send more than it reads) or it had taken all it was sent
// (four send less; its queue only begins to wait when the pause does). When
// it then stops reading for good it falls behind, is owed more than a client
// may be and is cut off, and the session ends.
TEST(RelayServer, AHostThatPausesReadingKeepsUpAndIsCutOffOnlyOnceItFallsBehindForGood) {
  struct Case {
    const char* what;
    int flooders;
    size_t floodPerFrame;
    int hostReceiveBuffer;  // 0: the system's own
  };
  const Case cases[] = {
      {"its queue backed up before the pause", 12, 12 * 1024, 0},
      // The game's socket layer asks for 32 KiB on loopback (Linux doubles it).
      {"it took all it was sent before the pause", 4, 13 * 1024, 32 * 1024},
  };
  constexpr auto PAUSE = std::chrono::milliseconds(2500);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ServerProcess server;
    uint16_t port = server.startOnFreePort();
    Honest honest[2] = {{TestClient(port, c.hostReceiveBuffer), 1, 2, 4},
                        {TestClient(port), 2, 1, 1}};
    joinHonest(honest);
    if (HasFatalFailure()) return;
    Flooders flooders(port, c.flooders);
    ASSERT_TRUE(flooders.connected());

    const auto start = Clock::now();
    // By then the host has read at its pace for a few seconds.
    const auto pauseFrom = start + std::chrono::seconds(5), pauseTo = pauseFrom + PAUSE;
    const auto floodUntil = pauseTo + std::chrono::seconds(3);
    const auto deadline = floodUntil + std::chrono::seconds(60);
    auto nextFrame = start;
    for (;;) {
      const auto now = Clock::now();
      const bool flooding = now < floodUntil;
      if (!flooding && allArrived(honest)) break;
      ASSERT_LT(now, deadline) << "received " << honest[0].received << " and "
                               << honest[1].received;
      flooders.frame(flooding ? c.floodPerFrame : 0);
      const bool hostReads = now < pauseFrom || now >= pauseTo;
      ASSERT_TRUE(honestFrame(honest[0], flooding, hostReads))
          << " after " << secondsSince(start) << " s\n"
          << server.errorOutput();
      ASSERT_TRUE(honestFrame(honest[1], flooding, true))
          << " after " << secondsSince(start) << " s\n"
          << server.errorOutput();
      waitFrame(nextFrame);
    }
    EXPECT_FALSE(server.waitExit(0));

    // Now the host stops reading for good while the others go on sending: it
    // is cut off once it no longer keeps up and its backlog passes the bound,
    // not while a pause like the one above could still end.
    const auto stop = Clock::now();
    while (!server.errorOutputShows("session ended: the host's client was cut off", 0)) {
      ASSERT_LT(Clock::now(), stop + std::chrono::seconds(30)) << "the host was never cut off\n"
                                                               << server.errorOutput();
      flooders.frame(c.floodPerFrame);
      EXPECT_TRUE(honestFrame(honest[0], true, false));
      // The guest's connection ends with the session.
      (void)honestFrame(honest[1], true, true);
      waitFrame(nextFrame);
    }
    EXPECT_GE(secondsSince(stop), 2.5) << "the host was cut off sooner than a pause that ends";
    EXPECT_NE(server.errorOutput().find("client 1 at 127.0.0.1:"), std::string::npos)
        << server.errorOutput();
    EXPECT_EQ(server.waitExit(10000), 0);
  }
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
  // The host streams past all that the stuck one's connection holds and five
  // megabytes more, past the most the server lets a client be owed (4 MiB).
  const uint32_t mails = uint32_t((largestSendBuffer() + (5u << 20)) / 1008 + 1);
  std::vector<uint8_t> outbox;
  uint32_t sent = 0, received = 0;
  std::optional<uint32_t> quitAt;  // mails the guest had when the stuck one's quit came
  // The longest the guest waited for the host's next mail, and where.
  auto lastMail = Clock::now();
  double longestWait = 0;
  uint32_t waitedAt = 0;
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
      if (secondsSince(lastMail) > longestWait) {
        longestWait = secondsSince(lastMail);
        waitedAt = received;
      }
      lastMail = Clock::now();
    }
    ASSERT_FALSE(guest.closed());
  }
  // A host's stream that stopped until the stuck client was cut off would
  // wait seconds; a loaded machine's scheduling, a fraction of one.
  EXPECT_LT(longestWait, 1.0) << "the host's mails stopped before mail " << waitedAt << " of "
                              << mails << "; the stuck client left after "
                              << (quitAt ? std::to_string(*quitAt) : "none");
  // It is cut off all the same, once the server's backlog for it passes the
  // bound.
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
