// Honest players the real qel-server must never sacrifice: a guest on a poor
// link beside one that keeps up, and a guest that sends nothing while its game
// is paused beside many connections from one stranger's address. Loopback
// addresses other than 127.0.0.1 stand for other machines.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "tests/server/net_harness.h"

namespace {

using namespace servertest;
using Clock = std::chrono::steady_clock;

constexpr uint16_t QUIT = 1, PLAYER_INFO = 2, ENEMY_STATE = 6, BGM = 9, UNUSED_TYPE = 42;
constexpr auto FRAME = std::chrono::microseconds(16667);

std::vector<uint8_t> info(const std::string& handle) {
  std::vector<uint8_t> body = bytesOf("location base\r\nname shuna\r\nname_player " + handle);
  body.resize((body.size() + 7) / 8 * 8, 0);
  return body;
}

// Enemy state `seq` of the host: numbered, so a lost or reordered one shows.
std::vector<uint8_t> enemyState(uint32_t seq) {
  std::vector<uint8_t> body(72, uint8_t(seq * 7));
  for (size_t i = 0; i < 4; ++i) body[i] = uint8_t(seq >> (8 * i));
  return body;
}

// A frame late is a frame lost, as in the game: no catching up.
void waitFrame(Clock::time_point& nextFrame) {
  nextFrame = std::max(nextFrame + FRAME, Clock::now());
  std::this_thread::sleep_until(nextFrame);
}

// The host streams 83 enemy states a frame (about 400 KB a second, within a
// game's heaviest stream); one guest reads all of it, another reads 20 KB a
// second through a 4 KiB receive buffer. Second by second the good guest
// gets at least 90 % of what the host sent, while the slow guest is cut off
// and the server says so.
TEST(RelayServer, ASlowGuestIsCutOffWithoutSlowingTheHostsStreamToTheOthers) {
  constexpr int PER_FRAME = 83;
  constexpr size_t SLOW_PER_SECOND = 20000;
  constexpr int SECONDS = 24;
  constexpr uint32_t SLOW = 4;
  ServerProcess server;
  uint16_t port = server.startOnFreePort();
  TestClient host(port), good(port), slow(port, 4096);
  ASSERT_TRUE(slow.connected());
  slow.send(wire(PLAYER_INFO, info("slow")));
  for (TestClient* reader : {&host, &good}) {
    std::optional<Mail> mail = reader->receive();
    ASSERT_TRUE(mail.has_value());
    ASSERT_EQ(mail->from, SLOW);
  }

  std::vector<size_t> sent(SECONDS, 0), received(SECONDS, 0);
  std::vector<uint8_t> outbox;
  uint32_t next = 0, expected = 0;
  bool slowQuit = false;
  const auto start = Clock::now();
  auto nextFrame = start;
  for (;;) {
    const auto second =
        size_t(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count());
    if (second >= size_t(SECONDS)) break;
    // Only what the host's socket took counts as sent.
    for (int i = 0; i < PER_FRAME; ++i) {
      std::vector<uint8_t> mail = wire(ENEMY_STATE, enemyState(next++));
      outbox.insert(outbox.end(), mail.begin(), mail.end());
    }
    const size_t taken = host.sendSome(outbox.data(), outbox.size());
    outbox.erase(outbox.begin(), outbox.begin() + long(taken));
    sent[second] += taken;
    host.discardWaiting();
    for (const Mail& mail : good.readSome(8u << 20)) {
      if (mail.type == QUIT && mail.from == SLOW) {
        slowQuit = true;
        continue;
      }
      ASSERT_EQ(mail.from, 1u);
      ASSERT_EQ(mail.body, enemyState(expected)) << "state " << expected;
      ++expected;
      received[second] += mail.body.size() + 8;
    }
    ASSERT_FALSE(good.closed());
    if (!slow.closed()) slow.readSome(SLOW_PER_SECOND / 60);
    waitFrame(nextFrame);
  }
  // The first second fills the system's buffers: from then on, second by second.
  for (size_t s = 1; s < size_t(SECONDS); ++s)
    EXPECT_GE(double(received[s]), 0.9 * double(sent[s]))
        << "second " << s << ": the host sent " << sent[s] << " bytes, the good guest got "
        << received[s];
  EXPECT_TRUE(slowQuit) << "the slow guest was neither cut off nor left";
  // Id 4 is the third place.
  EXPECT_TRUE(server.errorOutputShows("client 3 at 127.0.0.1:", 1000)) << server.errorOutput();
  EXPECT_NE(server.errorOutput().find("cut off"), std::string::npos) << server.errorOutput();
  EXPECT_FALSE(server.waitExit(0));
}

// A guest whose game is paused sends nothing, yet reads all it is sent. Thirty
// connections from one stranger's address, each sending an 8-byte mail every
// 3 s, cannot take the paused guest's place nor all the places: a 33rd from
// that address is closed, and a newcomer from another address gets in.
TEST(RelayServer, APausedGuestKeepsItsPlaceAndOneAddressCannotTakeEveryPlace) {
  constexpr uint32_t HOST = 1, PAUSED = 2;
  ServerProcess server;
  uint16_t port = server.startOnFreePort();
  TestClient host(port), paused(port);
  ASSERT_TRUE(paused.connected());
  paused.send(wire(PLAYER_INFO, info("paused")));
  ASSERT_EQ(host.receive(), (Mail{PAUSED, PLAYER_INFO, info("paused")}));

  std::vector<TestClient> strangers;
  for (int i = 0; i < 30; ++i) strangers.emplace_back(port, 0, "127.0.0.2");
  const std::vector<uint8_t> ping = wire(UNUSED_TYPE, {});
  // Past the idle time any rule could grant, the strangers pinging all along
  // and the host playing.
  const auto start = Clock::now();
  auto nextPing = start;
  uint8_t seq = 0;
  while (Clock::now() < start + std::chrono::seconds(12)) {
    if (Clock::now() >= nextPing) {
      for (TestClient& s : strangers)
        if (!s.closed()) s.sendSome(ping.data(), ping.size());
      nextPing += std::chrono::seconds(3);
    }
    host.send(wire(ENEMY_STATE, enemyState(seq++)));
    for (TestClient& s : strangers) s.discardWaiting();
    host.discardWaiting();
    paused.discardWaiting();
    ASSERT_FALSE(paused.closed()) << "the paused guest lost its place";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  size_t kept = 0;
  for (TestClient& s : strangers) kept += s.closed() ? 0 : 1;
  EXPECT_LT(kept, 30u) << "one address holds every place";

  TestClient another(port, 0, "127.0.0.2");
  EXPECT_TRUE(another.closedWithin(5000)) << "a stranger's 33rd connection got in";
  TestClient newcomer(port, 0, "127.0.0.3");
  ASSERT_TRUE(newcomer.connected());
  newcomer.send(wire(PLAYER_INFO, info("newcomer")));
  host.send(wire(BGM, {}));
  bool welcomed = false;
  for (auto deadline = Clock::now() + std::chrono::seconds(5);
       !welcomed && !newcomer.closed() && Clock::now() < deadline;)
    for (const Mail& mail : newcomer.poll(50)) welcomed |= mail == Mail{HOST, BGM, {}};
  EXPECT_TRUE(welcomed) << "the newcomer from another address was not let in";
  // The paused guest still reads the host's mails.
  paused.discardWaiting();
  host.send(wire(ENEMY_STATE, enemyState(0)));
  std::optional<Mail> mail;
  do mail = paused.receive(5000);
  while (mail && !(mail->from == HOST && mail->body == enemyState(0)));
  EXPECT_TRUE(mail.has_value()) << "the paused guest was cut off";
  EXPECT_TRUE(server.errorOutputShows("client 2 at 127.0.0.1:", 1000)) << server.errorOutput();
  EXPECT_NE(server.errorOutput().find("refused a connection from 127.0.0.2:"), std::string::npos)
      << server.errorOutput();
  EXPECT_FALSE(server.waitExit(0));
}

// Every one of the 32 places taken: the host, a guest on the host's machine
// that plays, and thirty connections from thirty other machines that never
// play. A newcomer from yet another machine takes the place of the one of
// those silent the longest, never the guest's, though the guest's address
// holds more places than any other and it has been silent longer than all.
// A guest plays when it sent its player info (its game paused since) or
// reads what it is sent (it sent nothing yet).
TEST(RelayServer, APlayerKeepsItsPlaceWhenEveryPlaceIsTaken) {
  constexpr uint32_t HOST = 1, GUEST = 2;
  constexpr size_t STRANGERS = 30;
  struct Case {
    const char* what;
    bool sendsInfo;
    uint32_t readMails;  // of the host's, 1000 bytes each
  };
  const Case cases[] = {
      {"a guest whose game is paused since it sent its player info", true, 0},
      // More than the server counts as reading: 1 MiB.
      {"a guest that sent nothing but reads the host's stream", false, 1200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ServerProcess server;
    uint16_t port = server.startOnFreePort();
    TestClient host(port), guest(port);
    ASSERT_TRUE(guest.connected());
    if (c.sendsInfo) {
      guest.send(wire(PLAYER_INFO, info("guest")));
      ASSERT_EQ(host.receive(), (Mail{GUEST, PLAYER_INFO, info("guest")}));
    }
    const std::vector<uint8_t> body(1000, 0x33);
    for (uint32_t i = 0; i < c.readMails; ++i) host.send(wire(ENEMY_STATE, body));
    for (uint32_t i = 0; i < c.readMails; ++i)
      ASSERT_EQ(guest.receive(), (Mail{HOST, ENEMY_STATE, body})) << "mail " << i;

    std::vector<TestClient> strangers;
    for (size_t i = 0; i < STRANGERS; ++i)
      strangers.emplace_back(port, 0, ("127.0.1." + std::to_string(i + 1)).c_str());
    // The last one's mail reaching the host: all are in, every place taken.
    strangers.back().send(wire(UNUSED_TYPE, {}));
    const std::optional<Mail> last = host.receive();
    ASSERT_TRUE(last.has_value());
    ASSERT_EQ(last->type, UNUSED_TYPE);
    ASSERT_EQ(last->from, 1u << 31);

    TestClient newcomer(port, 0, "127.0.2.1");
    ASSERT_TRUE(newcomer.connected());
    EXPECT_TRUE(strangers.front().closedWithin(5000))
        << "the stranger silent the longest kept its place\n"
        << server.errorOutput();
    newcomer.send(wire(PLAYER_INFO, info("newcomer")));
    bool welcomed = false;
    for (auto deadline = Clock::now() + std::chrono::seconds(5);
         !welcomed && !newcomer.closed() && Clock::now() < deadline;)
      for (const Mail& mail : host.poll(50))
        welcomed |= mail.type == PLAYER_INFO && mail.body == info("newcomer");
    EXPECT_TRUE(welcomed) << "the newcomer did not get a place\n" << server.errorOutput();
    // The guest still has its place and gets the host's mails.
    host.send(wire(ENEMY_STATE, enemyState(7)));
    std::optional<Mail> mail;
    do mail = guest.receive(5000);
    while (mail && !(mail->from == HOST && mail->body == enemyState(7)));
    EXPECT_TRUE(mail.has_value()) << "the guest lost its place\n" << server.errorOutput();
    for (size_t i = 1; i < STRANGERS; ++i) {
      strangers[i].discardWaiting();
      EXPECT_FALSE(strangers[i].closed()) << "stranger " << i;
    }
    EXPECT_TRUE(server.errorOutputShows("at 127.0.1.1:", 1000)) << server.errorOutput();
    EXPECT_NE(server.errorOutput().find("gave its place to a newcomer"), std::string::npos)
        << server.errorOutput();
    EXPECT_FALSE(server.waitExit(0));
  }
}

}  // namespace
