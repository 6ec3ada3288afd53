// The real qel-server process relaying between scripted clients on loopback.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "qel_version.h"
#include "tests/server/net_harness.h"

namespace {

using namespace servertest;

constexpr uint16_t QUIT = 1, PLAYER_INFO = 2, DAMAGE = 3, PLAYER_STATE = 4, ENEMY_CREATE = 5,
                   ENEMY_STATE = 6, ENEMY_CLEAR = 8, BGM = 9;

std::vector<uint8_t> state(uint8_t seed) {
  std::vector<uint8_t> body(72);
  for (size_t i = 0; i < body.size(); ++i) body[i] = uint8_t(seed + i);
  return body;
}

std::vector<uint8_t> text(const std::string& value) {
  std::vector<uint8_t> body = bytesOf(value);
  body.resize((body.size() + 7) / 8 * 8, 0);
  return body;
}

// Sends a marker from `sender` and waits until `receiver` gets it, so every
// client connected before has been registered by the server.
void sync(TestClient& sender, TestClient& receiver, uint32_t senderId) {
  sender.send(wire(ENEMY_STATE, state(200)));
  EXPECT_EQ(receiver.receive(), (Mail{senderId, ENEMY_STATE, state(200)}));
}

TEST(RelayServer, IdsAreTheLowestFreeBitAndQuitMailsCarryTheLeaversId) {
  ServerProcess server;
  uint16_t port = server.startOnFreePort();
  std::vector<TestClient> clients;
  for (int i = 0; i < 3; ++i) {
    clients.emplace_back(port);
    ASSERT_TRUE(clients.back().connected());
  }
  TestClient& a = clients[0];
  TestClient& b = clients[1];
  TestClient& c = clients[2];
  // Each one's mail reaches the other two stamped with its id, never itself.
  // The last one first: once its mail is relayed, all three are registered.
  const uint32_t ids[] = {1, 2, 4};
  for (int i = 2; i >= 0; --i) {
    clients[i].send(wire(PLAYER_STATE, state(uint8_t(i))));
    for (int j = 0; j < 3; ++j) {
      if (j != i) {
        EXPECT_EQ(clients[j].receive(), (Mail{ids[i], PLAYER_STATE, state(uint8_t(i))}));
      }
    }
  }
  EXPECT_TRUE(a.poll(50).empty());

  b.close();
  EXPECT_EQ(a.receive(), (Mail{2, QUIT, {}}));
  EXPECT_EQ(c.receive(), (Mail{2, QUIT, {}}));

  TestClient d(port);
  d.send(wire(BGM, text("bgm 3")));
  EXPECT_EQ(a.receive(), (Mail{2, BGM, text("bgm 3")}));
  EXPECT_EQ(c.receive(), (Mail{2, BGM, text("bgm 3")}));
  // A type nobody uses is relayed like any other.
  c.send(wire(42, {1, 2, 3}));
  EXPECT_EQ(d.receive(), (Mail{4, 42, {1, 2, 3}}));
}

TEST(RelayServer, NewcomerGetsCachedInfosThenEnemiesThenTheHostsMusicBeforeAnythingElse) {
  ServerProcess server;
  uint16_t port = server.startOnFreePort();
  TestClient a(port), b(port);
  ASSERT_TRUE(b.connected());
  a.send(wire(PLAYER_INFO, text("location base")));
  a.send(wire(ENEMY_CREATE, text("id.enemy 0")));  // wiped by the clear below
  a.send(wire(BGM, text("bgm 3")));
  a.send(wire(ENEMY_CLEAR, {}));
  a.send(wire(PLAYER_INFO, text("location dungeon1")));  // replaces the first
  a.send(wire(BGM, text("bgm 4")));                      // replaces the first
  a.send(wire(ENEMY_CREATE, text("id.enemy 1")));
  a.send(wire(ENEMY_CREATE, text("id.enemy 2")));
  b.send(wire(PLAYER_INFO, text("name_player B")));
  b.send(wire(BGM, text("bgm 5")));  // only the host's music is kept
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(b.receive()) << i;
  ASSERT_EQ(a.receive(), (Mail{2, PLAYER_INFO, text("name_player B")}));
  ASSERT_EQ(a.receive(), (Mail{2, BGM, text("bgm 5")}));

  TestClient c(port);
  // Once a has c's marker, c is registered; a's next mail must follow the replay.
  c.send(wire(ENEMY_STATE, state(7)));
  ASSERT_EQ(a.receive(), (Mail{4, ENEMY_STATE, state(7)}));
  ASSERT_EQ(b.receive(), (Mail{4, ENEMY_STATE, state(7)}));
  a.send(wire(PLAYER_STATE, state(9)));
  const Mail replay[] = {
      {1, PLAYER_INFO, text("location dungeon1")},
      {2, PLAYER_INFO, text("name_player B")},
      {1, ENEMY_CREATE, text("id.enemy 1")},
      {1, ENEMY_CREATE, text("id.enemy 2")},
      {1, BGM, text("bgm 4")},
  };
  for (const Mail& expected : replay) EXPECT_EQ(c.receive(), expected);
  EXPECT_EQ(c.receive(), (Mail{1, PLAYER_STATE, state(9)}));

  // A client that leaves takes its cached info with it.
  b.close();
  EXPECT_EQ(a.receive(), (Mail{2, QUIT, {}}));
  TestClient d(port);
  EXPECT_EQ(d.receive(), replay[0]);
  EXPECT_EQ(d.receive(), replay[2]);
  EXPECT_EQ(d.receive(), replay[3]);
  EXPECT_EQ(d.receive(), replay[4]);
  EXPECT_TRUE(d.poll(100).empty());
}

TEST(RelayServer, DamageGoesToTheHeadClientOnly) {
  ServerProcess server;
  uint16_t port = server.startOnFreePort();
  TestClient head(port), b(port), c(port);
  ASSERT_TRUE(c.connected());
  std::vector<uint8_t> damage(24, 0x33);
  b.send(wire(DAMAGE, damage));
  EXPECT_EQ(head.receive(), (Mail{2, DAMAGE, damage}));
  // Even the head's own damage mails come back to it alone.
  head.send(wire(DAMAGE, damage));
  EXPECT_EQ(head.receive(), (Mail{1, DAMAGE, damage}));
  // Markers sent after the damage are the first thing the others see.
  b.send(wire(ENEMY_STATE, state(1)));
  head.send(wire(ENEMY_STATE, state(2)));
  EXPECT_EQ(head.receive(), (Mail{2, ENEMY_STATE, state(1)}));
  EXPECT_EQ(b.receive(), (Mail{1, ENEMY_STATE, state(2)}));
  std::vector<Mail> atC;
  for (int i = 0; i < 2; ++i)
    if (auto mail = c.receive()) atC.push_back(*mail);
  std::sort(atC.begin(), atC.end(), [](const Mail& x, const Mail& y) { return x.from < y.from; });
  EXPECT_EQ(atC, (std::vector<Mail>{{1, ENEMY_STATE, state(2)}, {2, ENEMY_STATE, state(1)}}));
}

// The largest mail the framing allows, and the empty one, pass through whole.
TEST(RelayServer, LargestAndEmptyMailsAreRelayedWhole) {
  ServerProcess server;
  uint16_t port = server.startOnFreePort();
  TestClient a(port), b(port);
  ASSERT_TRUE(b.connected());
  sync(b, a, 2);
  std::vector<uint8_t> largest(65528);
  for (size_t i = 0; i < largest.size(); ++i) largest[i] = uint8_t(i * 13 + i / 251);
  a.send(wire(ENEMY_STATE, largest));
  a.send(wire(ENEMY_CLEAR, {}));
  a.send(wire(PLAYER_STATE, state(5)));
  EXPECT_EQ(b.receive(), (Mail{1, ENEMY_STATE, largest}));
  EXPECT_EQ(b.receive(), (Mail{1, ENEMY_CLEAR, {}}));
  EXPECT_EQ(b.receive(), (Mail{1, PLAYER_STATE, state(5)}));
}

TEST(RelayServer, HeadLeavingEndsTheServerAndClosesTheOthers) {
  ServerProcess server;
  uint16_t port = server.startOnFreePort();
  TestClient head(port), b(port), c(port);
  ASSERT_TRUE(c.connected());
  sync(c, b, 4);
  head.close();
  EXPECT_EQ(b.receive(), (Mail{1, QUIT, {}}));
  EXPECT_EQ(c.receive(), (Mail{1, QUIT, {}}));
  EXPECT_TRUE(b.closedWithin(5000));
  EXPECT_TRUE(c.closedWithin(5000));
  EXPECT_EQ(server.waitExit(5000), 0);
  EXPECT_NE(server.errorOutput().find("qel-server: session ended: the host's client left\n"),
            std::string::npos)
      << server.errorOutput();
}

// Guests that quit as the game does, closing their connection with the
// host's mails still unread (which resets it), are logged as having left,
// not as failed connections.
TEST(RelayServer, AGuestThatClosesWithMailsUnreadIsLoggedAsLeaving) {
  ServerProcess server;
  uint16_t port = server.startOnFreePort();
  TestClient head(port);
  ASSERT_TRUE(head.connected());
  constexpr int GUESTS = 5;
  for (int i = 0; i < GUESTS; ++i) {
    TestClient guest(port);
    sync(guest, head, 2);
    for (int frame = 0; frame < 20; ++frame) head.send(wire(PLAYER_STATE, state(uint8_t(frame))));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    guest.close();
    for (int frame = 0; frame < 20; ++frame) head.send(wire(PLAYER_STATE, state(uint8_t(frame))));
    EXPECT_EQ(head.receive(), (Mail{2, QUIT, {}}));
  }
  head.close();
  EXPECT_EQ(server.waitExit(5000), 0);
  const std::string errors = server.errorOutput();
  EXPECT_EQ(errors.find("its connection failed"), std::string::npos) << errors;
  // Each guest's line, and the head's.
  size_t left = 0;
  std::istringstream lines(errors);
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("qel-server: client ") && line.ends_with(" left")) ++left;
  EXPECT_EQ(left, size_t(GUESTS + 1)) << errors;
}

TEST(RelayServer, PortDigitsAreReadAroundOtherCharacters) {
  ServerProcess server;
  server.start({"Mr.X", "3a0"});
  TestClient client(30);
  ASSERT_TRUE(client.connected());
  client.close();
  EXPECT_EQ(server.waitExit(5000), 0);
}

TEST(RelayServer, FewerThanTwoArgumentsPrintTheUsageAndEndAtOnce) {
  const std::vector<std::vector<std::string>> cases = {{}, {"Mr.X"}, {"--help"}};
  for (const auto& args : cases) {
    ServerProcess server("qel-server", true);
    server.start(args);
    EXPECT_EQ(server.waitExit(5000), 0);
    EXPECT_EQ(server.errorOutput().rfind("usage: qel-server HANDLE PORT\n", 0), 0u)
        << server.errorOutput();
    EXPECT_EQ(server.standardOutput(), "");
    EXPECT_FALSE(std::filesystem::exists(server.folder() / "qel.args"));
  }
}

TEST(RelayServer, VersionComesFromTheProject) {
  ServerProcess server("qel-server", true);
  server.start({"--version"});
  EXPECT_EQ(server.waitExit(5000), 0);
  EXPECT_EQ(server.standardOutput(), "qel-server " QEL_VERSION "\n");
  EXPECT_EQ(server.errorOutput(), "");
  EXPECT_FALSE(std::filesystem::exists(server.folder() / "qel.args"));
}

// The port text wraps at 16 bits ("70000" is 4464) and a text without digits
// is port 0, which the system replaces with a free one: either way the port
// printed is the one that answers. No client lies beside this copy, which the
// server reports before serving whoever connects.
TEST(RelayServer, PrintsThePortItListensOnAndAMissingHostClient) {
  uint16_t free = freePort();
  const std::string wrapped = std::to_string(uint32_t(free) + 65536);
  for (const std::string& text : {wrapped, std::string("abc")}) {
    SCOPED_TRACE(text);
    ServerProcess server;
    server.start({"Mr.X", text});
    const std::string marker = "qel-server: listening on TCP port ";
    ASSERT_TRUE(server.errorOutputShows(marker, 5000)) << server.errorOutput();
    ASSERT_TRUE(server.errorOutputShows("\n", 5000));
    std::string errors = server.errorOutput();
    int port = std::stoi(errors.substr(errors.find(marker) + marker.size()));
    if (text == wrapped) {
      EXPECT_EQ(port, free);
    }
    EXPECT_GT(port, 0);
    EXPECT_TRUE(server.errorOutputShows("qel-server: couldn't start the host's client " +
                                            (server.folder() / "qel").string() +
                                            "; serving whoever connects\n",
                                        5000))
        << server.errorOutput();
    TestClient head{uint16_t(port)};
    ASSERT_TRUE(head.connected());
    head.close();
    EXPECT_EQ(server.waitExit(5000), 0);
  }
}

TEST(RelayServer, StartsTheHostClientWithItsArgumentsUnchanged) {
  ServerProcess server("qel-server", true);
  uint16_t port = freePort();
  const std::string handle = "Mr \"X\"; rm -rf $HOME 'y' `z`";
  server.start({handle, std::to_string(port), "extra"});
  TestClient head(port);
  ASSERT_TRUE(head.connected());
  std::filesystem::path record = server.folder() / "qel.args";
  for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(record, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  for (size_t start = 0, end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
    args.push_back(all.substr(start, end - start));
  std::vector<std::string> expected = {(server.folder() / "qel").string(), handle,
                                       std::to_string(port), "extra", "127.0.0.1"};
  EXPECT_EQ(args, expected);
  head.close();
  EXPECT_EQ(server.waitExit(5000), 0);
}

// A host's game that cannot start (a bad port typed, a file missing) ends
// before it ever connects: with nobody to serve, the server ends within a
// few seconds, says why and fails, and the port is free for the next try.
TEST(RelayServer, EndsFailingWhenTheHostsClientEndsBeforeConnecting) {
  for (const char* status : {"1", "0"}) {
    SCOPED_TRACE(std::string("the host's client exits with ") + status);
    ServerProcess server("qel-server", true);
    std::ofstream(server.folder() / "qel.exit-status") << status;
    const uint16_t port = freePort();
    server.start({"Mr.X", std::to_string(port)});
    EXPECT_EQ(server.waitExit(5000), 1) << server.errorOutput();
    EXPECT_TRUE(std::filesystem::exists(server.folder() / "qel.args"));
    EXPECT_NE(server.errorOutput().find(
                  "qel-server: session ended: the host's client ended before it connected\n"),
              std::string::npos)
        << server.errorOutput();
    ServerProcess next;
    next.start({"Mr.X", std::to_string(port)});
    TestClient head(port);
    ASSERT_TRUE(head.connected());
    head.close();
    EXPECT_EQ(next.waitExit(5000), 0) << next.errorOutput();
  }
}

// Ctrl+C in the server's terminal (SIGINT to its process group), the
// terminal closed (SIGHUP) or the system asking it to end (SIGTERM) ends the
// server by that signal, and with it the session, after a last line saying
// why; the host's game it started is not ended: that plays on.
TEST(RelayServer, EndingSignalsEndTheServerWithALineButNotTheHostsClient) {
  const struct {
    int signal;
    const char* line;
  } cases[] = {
      {SIGINT, "qel-server: session ended: Ctrl+C was pressed in its terminal\n"},
      {SIGHUP, "qel-server: session ended: its terminal was closed\n"},
      {SIGTERM, "qel-server: session ended: it was asked to end (SIGTERM)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(strsignal(c.signal));
    ServerProcess server("qel-server", true);
    const uint16_t port = freePort();
    server.start({"Mr.X", std::to_string(port)});
    TestClient head(port);
    ASSERT_TRUE(head.connected());
    const std::filesystem::path started = server.folder() / "qel.args";
    for (int i = 0; i < 500 && !std::filesystem::exists(started); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(started)) << "the host's client never started";
    server.signalGroup(c.signal);
    EXPECT_EQ(server.waitExit(5000), -c.signal);
    const std::string errors = server.errorOutput();
    EXPECT_TRUE(errors.ends_with(c.line)) << errors;
    EXPECT_EQ(errors.find("session ended"), errors.rfind("session ended")) << errors;
    EXPECT_TRUE(head.closedWithin(5000));
    const std::filesystem::path outlived = server.folder() / "qel.outlived";
    for (int i = 0; i < 500 && !std::filesystem::exists(outlived); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(std::filesystem::exists(outlived)) << "the host's client ended with the server";
  }
}

// A server started with SIGHUP ignored (nohup) keeps serving when its
// terminal closes.
TEST(RelayServer, AnIgnoredHangupLeavesTheServerServing) {
  ServerProcess server;
  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGHUP, &ignore, &before);
  const uint16_t port = server.startOnFreePort();
  ::sigaction(SIGHUP, &before, nullptr);
  TestClient head(port), guest(port);
  ASSERT_TRUE(guest.connected());
  sync(guest, head, 2);
  server.signalGroup(SIGHUP);
  sync(guest, head, 2);
  head.close();
  EXPECT_EQ(server.waitExit(5000), 0);
  EXPECT_EQ(server.errorOutput().find("terminal"), std::string::npos) << server.errorOutput();
}

TEST(RelayServer, FatalFailuresEndWithAnErrorMessage) {
  struct Case {
    const char* name;
    const char* program;
    bool portTaken;
    std::string message;
  };
  const Case cases[] = {
      {"program name without -server", "relay", false, "\nError: couldn't create command\n"},
      {"port in use", "qel-server", true, "Error: couldn't bind port "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerProcess server(c.program, true);
    ServerProcess holder;
    uint16_t port = freePort();
    if (c.portTaken) {
      holder.start({"Mr.X", std::to_string(port)});
      TestClient head(port);  // the holder listens now
      ASSERT_TRUE(head.connected());
      server.start({"Mr.X", std::to_string(port)});
      EXPECT_EQ(server.waitExit(5000), 1);
    } else {
      server.start({"Mr.X", std::to_string(port)});
      EXPECT_EQ(server.waitExit(5000), 1);
    }
    EXPECT_NE(server.errorOutput().find(c.message), std::string::npos) << server.errorOutput();
    // One label: the line says "Error:" once and names the program no more.
    const std::string said = server.errorOutput();
    const size_t at = said.find("Error: ");
    ASSERT_NE(at, std::string::npos) << said;
    const std::string line = said.substr(at);
    EXPECT_EQ(line.find("qel-server"), std::string::npos) << said;
    EXPECT_EQ(line.find("Error: ", 1), std::string::npos) << said;
    EXPECT_FALSE(std::filesystem::exists(server.folder() / "qel.args"));
  }
}

}  // namespace
