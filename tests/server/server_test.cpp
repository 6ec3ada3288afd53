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
  EXPECT_EQ(newcomer->outgoing.size(),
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

// A long queue holds nobody back; only a client that takes too little of it
// for STALL_TIME is cut off: a trickle does not count as reading, a frame's
// read or an emptied queue does.
TEST(Clients, OnlyAClientThatTakesTooLittleForTheStallTimeIsCutOff) {
  using server::STALL_TIME;
  const std::vector<uint8_t> state = mail(MailType::enemyState, 72);
  struct Case {
    const char* what;
    size_t taken;  // bytes the socket takes at half the stall time
    bool cutOff;   // at one and a quarter stall times
  };
  const Case cases[] = {
      {"nothing", 0, true},
      {"a trickle", 100, true},
      {"a frame's read", server::STALL_PROGRESS, false},
      {"the whole queue", 10000 * state.size(), false},
  };
  for (const Case& c : cases) {
    server::Clients clients;
    server::Clients::Item* sender = clients.add(server::NO_SOCKET);
    server::Clients::Item* slow = clients.add(server::NO_SOCKET);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10000; ++i) {
      std::vector<uint8_t> copy = state;
      server::relayVisitor(clients, *sender, MailView(copy));
    }
    EXPECT_EQ(slow->outgoing.size(), 10000 * state.size());
    clients.dropStalled(start + STALL_TIME / 2);
    EXPECT_FALSE(slow->left) << c.what;
    if (c.taken > 0) clients.drained(*slow, c.taken, start + STALL_TIME / 2);
    clients.dropStalled(start + STALL_TIME * 5 / 4);
    EXPECT_EQ(slow->left, c.cutOff) << c.what;
    EXPECT_FALSE(sender->left) << c.what;
  }
}

// A mail left incomplete closes its connection after MAIL_TIME; a complete
// stream or an empty buffer never does.
TEST(Clients, AMailIncompleteForTheMailTimeClosesItsConnection) {
  server::Clients clients;
  server::Clients::Item* head = clients.add(server::NO_SOCKET);
  server::Clients::Item* trickler = clients.add(server::NO_SOCKET);
  const auto start = std::chrono::steady_clock::now();
  const std::vector<uint8_t> part = {0, 0, 0, 0, 4, 0, 0xf8, 0xff, 1};  // 65528 announced
  trickler->buffer.add(part);
  trickler->partialSince = start;
  clients.dropStalled(start + server::MAIL_TIME - std::chrono::milliseconds(1));
  EXPECT_FALSE(trickler->left);
  clients.dropStalled(start + server::MAIL_TIME);
  EXPECT_TRUE(trickler->left);
  EXPECT_FALSE(head->left);
}

// Rows of the queue: bytes come out in the order they went in, however they
// fall across its blocks and however it grows and empties; nothing past the
// limit is taken.
TEST(SendQueue, BytesLeaveInOrderAcrossBlocksAsTheQueueGrowsAndEmpties) {
  struct Case {
    const char* what;
    size_t push;  // bytes a step pushes
    size_t pop;   // then pops
    int steps;
  };
  const Case cases[] = {
      {"small pushes crossing block ends", 700, 650, 400},
      {"pushes that outgrow the pops over many blocks", 3000, 1000, 300},
      {"pops as large as the pushes, emptying the queue", 5000, 5000, 50},
      {"pushes larger than a block", server::SendQueue::QUEUE_BLOCK + 1000, 70000, 40},
  };
  for (const Case& c : cases) {
    server::SendQueue queue;
    uint8_t next = 0, expected = 0;
    size_t queued = 0;
    for (int step = 0; step < c.steps; ++step) {
      std::vector<uint8_t> bytes(c.push);
      for (uint8_t& b : bytes) b = next++;
      ASSERT_TRUE(queue.push(bytes)) << c.what;
      queued += c.push;
      for (size_t left = std::min(c.pop, queued); left > 0;) {
        std::span<const uint8_t> piece = queue.pending();
        ASSERT_FALSE(piece.empty()) << c.what;
        size_t n = std::min(left, piece.size());
        for (size_t i = 0; i < n; ++i)
          ASSERT_EQ(piece[i], expected++) << c.what << " step " << step;
        queue.pop(n);
        left -= n;
        queued -= n;
      }
      ASSERT_EQ(queue.size(), queued) << c.what;
    }
  }
  server::SendQueue full;
  ASSERT_TRUE(full.push(std::vector<uint8_t>(server::SEND_QUEUE_LIMIT - 10)));
  EXPECT_FALSE(full.push(std::vector<uint8_t>(11)));
  EXPECT_TRUE(full.push(std::vector<uint8_t>(10)));
  EXPECT_EQ(full.room(), 0u);
}

// Who a backed-up queue holds back: the heaviest senders, until the rest
// send no more than UNHELD_RATE and, once the queue is tight, no more than
// its room takes until the receiver's stall time is up; nobody for a queue
// that is not backed up, and everyone for a queue near its limit, whether
// its client takes its mails or not.
TEST(Clients, ABackedUpQueueHoldsBackTheHeaviestSendersFirst) {
  using server::SEND_QUEUE_LIMIT;
  using server::SHARE_RATE;
  using std::chrono::milliseconds;
  constexpr size_t NEAR_LIMIT = SEND_QUEUE_LIMIT - server::QUEUE_RESERVE - qel::MAIL_BUFFER_SIZE;
  struct Case {
    const char* what;
    size_t queued;              // in the receiver's queue
    std::vector<double> rates;  // of the senders, bytes a second
    std::vector<bool> held;     // which of them are held back
    milliseconds stalled{0};    // since the receiver last took its mails
  };
  const Case cases[] = {
      {"a short queue", server::HOLD_LEVEL, {4 * SHARE_RATE, SHARE_RATE}, {false, false}},
      {"flooders beside a game stream",
       server::HOLD_LEVEL + 1,
       {0.9 * SHARE_RATE, 0.1 * SHARE_RATE, 0.95 * SHARE_RATE, 0.6 * SHARE_RATE},
       {true, false, true, false}},
      {"the heaviest game stream alone",
       3 * server::HOLD_LEVEL,
       {0.5 * SHARE_RATE, 0.05 * SHARE_RATE},
       {false, false}},
      {"a queue near its limit", NEAR_LIMIT, {0.01 * SHARE_RATE, 0.01 * SHARE_RATE}, {true, true}},
      {"a queue near its limit whose client takes nothing",
       NEAR_LIMIT,
       {0.01 * SHARE_RATE, 0.6 * SHARE_RATE},
       {true, true},
       milliseconds(2000)},
      {"a client that just stopped taking, with half its queue full",
       2u << 20,
       {0.6 * SHARE_RATE, 0.5 * SHARE_RATE, 0.3 * SHARE_RATE, 0.05 * SHARE_RATE},
       {false, false, false, false}},
      {"a client that just stopped taking, with its queue tight",
       SEND_QUEUE_LIMIT / 8 * 7,
       {0.6 * SHARE_RATE, 0.5 * SHARE_RATE, 0.3 * SHARE_RATE, 0.05 * SHARE_RATE},
       {true, true, true, false}},
      {"the same client a moment before its stall time is up",
       SEND_QUEUE_LIMIT / 8 * 7,
       {0.6 * SHARE_RATE, 0.5 * SHARE_RATE, 0.3 * SHARE_RATE, 0.05 * SHARE_RATE},
       {true, false, false, false},
       server::STALL_TIME - milliseconds(250)},
  };
  for (const Case& c : cases) {
    server::Clients clients;
    server::Clients::Item* receiver = clients.add(server::NO_SOCKET);
    const auto start = std::chrono::steady_clock::now();
    std::vector<server::Clients::Item*> senders;
    for (double rate : c.rates) {
      senders.push_back(clients.add(server::NO_SOCKET));
      // RATE_TIME's worth of bytes makes the average.
      senders.back()->rate.advance(start, false);
      senders.back()->rate.add(
          size_t(rate * std::chrono::duration<double>(server::RATE_TIME).count()));
    }
    ASSERT_TRUE(receiver->outgoing.push(std::vector<uint8_t>(c.queued)));
    receiver->lastDrained = start - c.stalled;
    clients.holdBack(start);
    for (size_t i = 0; i < senders.size(); ++i)
      EXPECT_EQ(senders[i]->held, c.held[i]) << c.what << ", sender " << i;
    EXPECT_FALSE(receiver->held) << c.what;
  }
}

// Held back until the queue is down to half the hold level, and a held
// sender's rate stays as it was meanwhile.
TEST(Clients, AHeldSenderIsReadAgainOnceTheQueueIsDownToHalf) {
  server::Clients clients;
  server::Clients::Item* receiver = clients.add(server::NO_SOCKET);
  server::Clients::Item* flooder = clients.add(server::NO_SOCKET);
  const auto start = std::chrono::steady_clock::now();
  flooder->rate.advance(start, false);
  flooder->rate.add(size_t(4 * server::SHARE_RATE));
  const double rate = flooder->rate.value();
  ASSERT_TRUE(receiver->outgoing.push(std::vector<uint8_t>(server::HOLD_LEVEL + 1)));
  clients.holdBack(start);
  ASSERT_TRUE(flooder->held);
  flooder->offered = false;
  receiver->outgoing.pop(server::HOLD_LEVEL / 2);
  clients.holdBack(start + std::chrono::seconds(5));
  EXPECT_TRUE(flooder->held);
  EXPECT_EQ(flooder->rate.value(), rate);
  receiver->outgoing.pop(1);
  clients.holdBack(start + std::chrono::seconds(6));
  EXPECT_FALSE(flooder->held);
}

// A sender is read only when every queue it reaches has room, besides the
// reserve, for all that its next read could complete.
TEST(Clients, ASenderIsReadOnlyWhenEveryQueueHasRoomForItsNextRead) {
  server::Clients clients;
  server::Clients::Item* sender = clients.add(server::NO_SOCKET);
  server::Clients::Item* receiver = clients.add(server::NO_SOCKET);
  const size_t need = server::QUEUE_RESERVE + 100 + server::RECEIVE_LIMIT;
  sender->buffer.add(std::vector<uint8_t>(100, 0xff));
  ASSERT_TRUE(receiver->outgoing.push(std::vector<uint8_t>(server::SEND_QUEUE_LIMIT - need)));
  EXPECT_TRUE(clients.roomFor(*sender));
  EXPECT_TRUE(clients.roomFor(*receiver));  // its own queue is not in the way
  ASSERT_TRUE(receiver->outgoing.push(std::vector<uint8_t>(1)));
  EXPECT_FALSE(clients.roomFor(*sender));
  // Nor when the receiver has taken nothing for a while: it is cut off for
  // that only at its stall time, never by an overflow before.
  const auto now = std::chrono::steady_clock::now();
  receiver->lastDrained = now - server::STALL_TIME / 2;
  clients.holdBack(now);
  EXPECT_FALSE(clients.roomFor(*sender));
}

// When all ids are taken, a newcomer takes the place of the connection idle
// the longest, once past the grace period; never the head's.
TEST(Clients, ANewcomerTakesThePlaceOfTheLongestIdleConnectionButNeverTheHeads) {
  using std::chrono::seconds;
  const auto start = std::chrono::steady_clock::now();
  server::Clients clients;
  for (size_t i = 0; i < server::MAX_CLIENTS; ++i)
    ASSERT_NE(clients.add(server::NO_SOCKET, start + seconds(i)), nullptr);
  ASSERT_EQ(clients.add(server::NO_SOCKET), nullptr);
  const auto grace = server::IDLE_GRACE;
  // The head, first and oldest, is never taken; the next is, once past grace.
  EXPECT_EQ(clients.displaceable(start + seconds(1) + grace - std::chrono::milliseconds(1)),
            nullptr);
  EXPECT_EQ(clients.displaceable(start + seconds(1) + grace), clients.items[1].get());
  // A whole mail makes a connection busy again: the next idlest is taken.
  clients.items[1]->lastMail = start + seconds(40);
  EXPECT_EQ(clients.displaceable(start + seconds(40) + grace), clients.items[2].get());
  // None idle: nobody's place is taken.
  for (auto& item : clients.items) item->lastMail = start + seconds(40);
  EXPECT_EQ(clients.displaceable(start + seconds(40) + grace / 2), nullptr);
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
