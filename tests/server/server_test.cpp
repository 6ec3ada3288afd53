#include "server/server.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>
#include <chrono>
#include <cmath>

#include <vector>

#include "server/platform.h"

namespace {

using qel::MailHeader;
using qel::MailType;
using qel::MailView;

TEST(ParsePort, DigitsInOrderOtherCharactersSkipped) {
  struct Case {
    const char* text;
    uint16_t port;
  };
  const Case cases[] = {
      {"30000", 30000},
      {"3a0", 30},
      {"", 0},
      {"port", 0},
      {" 8 0 ", 80},
      {"-1", 1},
      {"65535", 65535},
      {"65536", 0},
      {"65537", 1},
      // Far past 32 bits: only the low 16 bits of the exact value count.
      {"123456789012345678901234567890", uint16_t(0x0ad2)},
  };
  for (const Case& c : cases) EXPECT_EQ(uint16_t(server::parsePort(c.text)), c.port) << c.text;
}

std::vector<uint8_t> mail(MailType type, size_t bodySize) {
  std::vector<uint8_t> out;
  qel::appendMail(out, type, std::vector<uint8_t>(bodySize, 0x42));
  return out;
}

// The worst replay a newcomer can be owed (31 clients with the largest player
// info and a full enemy cache) must fit its send queue, or joining would cut it off.
TEST(Clients, FullestReplayFitsTheNewcomersQueue) {
  server::Clients clients;
  for (size_t i = 0; i < server::MAX_CLIENTS - 1; ++i) {
    server::Clients::Item* item = clients.add(server::NO_SOCKET);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->id, 1u << i);
    std::vector<uint8_t> info = mail(MailType::playerInfo, qel::MAX_MAIL_BODY);
    server::relayVisitor(clients, *item, MailView(info));
    for (auto& other : clients.items) other->outgoing.pop(SIZE_MAX);
  }
  std::vector<uint8_t> create = mail(MailType::enemyCreate, 1000);
  size_t kept = server::REPLAY_LIMIT / create.size();
  for (size_t i = 0; i < kept + 50; ++i) {
    std::vector<uint8_t> copy = create;
    server::relayVisitor(clients, *clients.items[0], MailView(copy));
    for (auto& other : clients.items) other->outgoing.pop(SIZE_MAX);
  }
  // Past the cap enemy-create mails are still relayed, not kept.
  EXPECT_EQ(clients.replay.size(), kept);

  server::Clients::Item* newcomer = clients.add(server::NO_SOCKET);
  ASSERT_NE(newcomer, nullptr);
  EXPECT_EQ(newcomer->id, 1u << 31);
  EXPECT_FALSE(newcomer->left);
  EXPECT_EQ(newcomer->outgoing.pending().size(),
            (server::MAX_CLIENTS - 1) * qel::MAIL_BUFFER_SIZE + kept * create.size());
  EXPECT_EQ(clients.add(server::NO_SOCKET), nullptr);
}

TEST(Clients, AClientWhoseQueueOverflowsIsLeftOthersAreNot) {
  server::Clients clients;
  server::Clients::Item* sender = clients.add(server::NO_SOCKET);
  server::Clients::Item* reader = clients.add(server::NO_SOCKET);
  server::Clients::Item* stalled = clients.add(server::NO_SOCKET);
  std::vector<uint8_t> state = mail(MailType::enemyState, 72);
  size_t count = server::SEND_QUEUE_LIMIT / state.size() + 1;
  for (size_t i = 0; i < count; ++i) {
    std::vector<uint8_t> copy = state;
    server::relayVisitor(clients, *sender, MailView(copy));
    reader->outgoing.pop(SIZE_MAX);
  }
  EXPECT_TRUE(stalled->left);
  EXPECT_FALSE(reader->left);
  EXPECT_FALSE(sender->left);
  EXPECT_LE(stalled->outgoing.pending().size(), server::SEND_QUEUE_LIMIT);
}

// A long queue holds nobody back; only a client that takes nothing for
// STALL_TIME is cut off, the stall counted from its last progress.
TEST(Clients, OnlyAClientThatTakesNothingForTheStallTimeIsCutOff) {
  server::Clients clients;
  server::Clients::Item* sender = clients.add(server::NO_SOCKET);
  server::Clients::Item* slow = clients.add(server::NO_SOCKET);
  std::vector<uint8_t> state = mail(MailType::enemyState, 72);
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 10000; ++i) {
    std::vector<uint8_t> copy = state;
    server::relayVisitor(clients, *sender, MailView(copy));
  }
  EXPECT_EQ(slow->outgoing.size(), 10000 * state.size());
  clients.dropStalled(start + server::STALL_TIME / 2);
  EXPECT_FALSE(slow->left);
  // It drains a little: the stall starts again from there.
  slow->outgoing.pop(100);
  slow->lastDrained = start + server::STALL_TIME / 2;
  clients.dropStalled(start + server::STALL_TIME);
  EXPECT_FALSE(slow->left);
  clients.dropStalled(start + server::STALL_TIME * 3 / 2 + std::chrono::milliseconds(1));
  EXPECT_TRUE(slow->left);
  EXPECT_FALSE(sender->left);
}

// A sender's share: a burst at once, then SHARE_RATE bytes a second however
// eagerly it is read, and no more than a burst saved up by a quiet sender.
TEST(ReadShare, ABurstThenTheRateHoweverEagerlyTheSenderIsRead) {
  using namespace std::chrono_literals;
  using server::RECEIVE_LIMIT;
  const auto start = std::chrono::steady_clock::now();
  struct Case {
    const char* what;
    std::chrono::milliseconds quietFirst;  // the sender sends nothing this long
    std::chrono::milliseconds reading;     // then is read whenever its share allows
  };
  const Case cases[] = {
      {"from the start", 0ms, 2000ms},
      {"after a quiet minute", 60000ms, 2000ms},
      {"a short run", 0ms, 100ms},
  };
  for (const Case& c : cases) {
    server::ReadShare share(start);
    const auto from = start + c.quietFirst;
    size_t read = 0;
    // The server's loop: wakes at least every millisecond, reads one receive
    // when the share allows it.
    for (auto now = from; now < from + c.reading; now += 100us) {
      if (!share.allows(now)) {
        EXPECT_GT(share.untilAllowed().count(), 0) << c.what;
        continue;
      }
      EXPECT_EQ(share.untilAllowed().count(), 0) << c.what;
      share.spend(RECEIVE_LIMIT);
      read += RECEIVE_LIMIT;
    }
    const double allowed =
        server::SHARE_BURST + server::SHARE_RATE * std::chrono::duration<double>(c.reading).count();
    EXPECT_LE(double(read), allowed + RECEIVE_LIMIT) << c.what;
    EXPECT_GE(double(read), allowed - 2 * RECEIVE_LIMIT) << c.what;
  }
}

TEST(ReadShare, AHeldBackSenderIsToldWhenItMayBeReadAgain) {
  const auto start = std::chrono::steady_clock::now();
  server::ReadShare share(start);
  ASSERT_TRUE(share.allows(start));
  share.spend(size_t(server::SHARE_BURST));
  EXPECT_FALSE(share.allows(start));
  const auto wait = share.untilAllowed();
  // One receive at SHARE_RATE, rounded up to whole milliseconds.
  EXPECT_EQ(wait.count(), int64_t(std::ceil(server::RECEIVE_LIMIT * 1000.0 / server::SHARE_RATE)));
  EXPECT_FALSE(share.allows(start + wait / 2));
  EXPECT_TRUE(share.allows(start + wait));
}

// A send to a peer that is gone must fail quietly: SIGPIPE would end the
// server (and this test) instead.
TEST(Platform, SocketCallsReportPeersThatLeftWithoutSignals) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
  uint8_t bytes[16] = {1, 2, 3};
  EXPECT_EQ(server::receiveSome(pair[0], bytes), -1);  // nothing waiting
  EXPECT_EQ(server::sendSome(pair[1], std::span<const uint8_t>(bytes, 3)), 3);
  EXPECT_EQ(server::receiveSome(pair[0], bytes), 3);
  close(pair[1]);
  EXPECT_EQ(server::receiveSome(pair[0], bytes), 0);  // the peer has left
  EXPECT_EQ(server::sendSome(pair[0], std::span<const uint8_t>(bytes, 3)), -1);
  EXPECT_EQ(server::sendSome(pair[0], std::span<const uint8_t>(bytes, 3)), -1);
  close(pair[0]);
}

}  // namespace
