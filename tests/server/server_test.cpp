#include "server/server.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <optional>
#include <string>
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

// Everything an outbox hands its socket, in order.
std::vector<uint8_t> drain(server::Outbox& outbox) {
  std::vector<uint8_t> out;
  while (!outbox.empty()) {
    const std::span<const uint8_t> piece = outbox.pending();
    out.insert(out.end(), piece.begin(), piece.end());
    outbox.pop(piece.size());
  }
  return out;
}

// The mails in a stream of bytes, as (from, first body byte) pairs.
std::vector<std::pair<uint32_t, uint8_t>> mailsIn(const std::vector<uint8_t>& bytes) {
  std::vector<std::pair<uint32_t, uint8_t>> mails;
  for (size_t at = 0; at < bytes.size();) {
    const MailHeader header = MailHeader::read(&bytes[at]);
    mails.emplace_back(header.from, header.length > 0 ? bytes[at + MailHeader::SIZE] : 0);
    at += header.mailSize();
  }
  return mails;
}

std::vector<uint8_t> numberedMail(uint32_t from, uint8_t seq, size_t bodySize) {
  std::vector<uint8_t> out(MailHeader::SIZE + bodySize, seq);
  MailHeader{from, uint16_t(MailType::enemyState), uint16_t(bodySize)}.write(out.data());
  return out;
}

// The worst replay a newcomer can be owed (31 clients with the largest player
// info and a full enemy cache) comes to it whole, before anything else.
TEST(Clients, FullestReplayReachesTheNewcomerWholeAndFirst) {
  server::Clients clients;
  for (size_t i = 0; i < server::MAX_CLIENTS - 1; ++i) {
    server::Clients::Item* item = clients.add(server::NO_SOCKET);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->id, 1u << i);
    std::vector<uint8_t> info = mail(MailType::playerInfo, qel::MAX_MAIL_BODY);
    server::relayVisitor(clients, *item, MailView(info));
    for (auto& other : clients.items) drain(other->outbox);
  }
  std::vector<uint8_t> create = mail(MailType::enemyCreate, 1000);
  size_t kept = server::REPLAY_LIMIT / create.size();
  for (size_t i = 0; i < kept + 50; ++i) {
    std::vector<uint8_t> copy = create;
    server::relayVisitor(clients, *clients.items[0], MailView(copy));
    for (auto& other : clients.items) drain(other->outbox);
  }
  // Past the cap enemy-create mails are still relayed, not kept.
  EXPECT_EQ(clients.replay.size(), kept);

  server::Clients::Item* newcomer = clients.add(server::NO_SOCKET);
  ASSERT_NE(newcomer, nullptr);
  EXPECT_EQ(newcomer->id, 1u << 31);
  std::vector<uint8_t> state = mail(MailType::enemyState, 72);
  server::relayVisitor(clients, *clients.items[0], MailView(state));
  EXPECT_FALSE(newcomer->left);
  const std::vector<uint8_t> got = drain(newcomer->outbox);
  const size_t replay = (server::MAX_CLIENTS - 1) * qel::MAIL_BUFFER_SIZE + kept * create.size();
  ASSERT_EQ(got.size(), replay + state.size());
  EXPECT_EQ(MailHeader::read(&got[replay]).type, uint16_t(MailType::enemyState));
  EXPECT_EQ(clients.add(server::NO_SOCKET), nullptr);
}

// A receiver owed more than the bound is cut off; the sender and a receiver
// that takes its mails are not.
TEST(Clients, AReceiverOwedMoreThanTheBoundIsCutOffOthersAreNot) {
  server::Clients clients;
  server::Clients::Item* sender = clients.add(server::NO_SOCKET);
  server::Clients::Item* reader = clients.add(server::NO_SOCKET);
  server::Clients::Item* slow = clients.add(server::NO_SOCKET);
  std::vector<uint8_t> state = mail(MailType::enemyState, 72);
  size_t count = server::BACKLOG_LIMIT / state.size();
  for (size_t i = 0; i < count; ++i) {
    std::vector<uint8_t> copy = state;
    server::relayVisitor(clients, *sender, MailView(copy));
    drain(reader->outbox);
  }
  EXPECT_FALSE(slow->left);
  std::vector<uint8_t> copy = state;
  server::relayVisitor(clients, *sender, MailView(copy));
  EXPECT_TRUE(slow->left);
  EXPECT_TRUE(slow->outbox.empty()) << "a client cut off keeps no backlog";
  EXPECT_FALSE(reader->left);
  EXPECT_FALSE(sender->left);
}

// Receivers that take nothing, however many: all together are owed at most
// the total bound; past it, the one owed the most is cut off (the first
// connected of equals) until they are within it again, and the server says
// so. A receiver that reads is never among them.
TEST(Clients, PastTheTotalBoundTheReceiverOwedTheMostIsCutOff) {
  struct Case {
    const char* what;
    std::vector<size_t> owedKiB;  // what each receiver that does not read is owed
    std::vector<size_t> cut;      // those cut off by the next mail relayed
  };
  const Case cases[] = {
      {"nine owed 3.5 MiB each, under the total", std::vector<size_t>(9, 3584), {}},
      {"ten owed 3.5 MiB, one of them 3.9 MiB",
       {3584, 3584, 3584, 3584, 3994, 3584, 3584, 3584, 3584, 3584},
       {4}},
      {"twelve owed 3 MiB, two of them more",
       {3072, 3072, 3200, 3072, 3072, 3072, 3072, 3072, 3072, 3072, 3400, 3072},
       {10, 2}},
      {"eleven owed 3 MiB each", std::vector<size_t>(11, 3072), {0}},
  };
  const std::vector<uint8_t> kibibyte = mail(MailType::enemyState, 1024 - MailHeader::SIZE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server::Clients clients;
    server::Clients::Item* sender = clients.add(server::NO_SOCKET);
    server::Clients::Item* reader = clients.add(server::NO_SOCKET);
    std::vector<server::Clients::Item*> stuck;
    for (size_t kib : c.owedKiB) {
      stuck.push_back(clients.add(server::NO_SOCKET));
      for (size_t i = 0; i < kib; ++i) clients.send(*stuck.back(), *sender, kibibyte);
    }
    testing::internal::CaptureStderr();
    std::vector<uint8_t> copy = mail(MailType::enemyState, 72);
    server::relayVisitor(clients, *sender, MailView(copy));
    const std::string said = testing::internal::GetCapturedStderr();
    std::vector<size_t> cut;
    size_t owed = 0;
    for (size_t i = 0; i < stuck.size(); ++i) {
      if (stuck[i]->left)
        cut.push_back(i);
      else
        owed += stuck[i]->outbox.owed();
    }
    std::sort(cut.begin(), cut.end());
    std::vector<size_t> expected = c.cut;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(cut, expected);
    EXPECT_LE(owed, server::TOTAL_BACKLOG_LIMIT);
    EXPECT_FALSE(reader->left);
    EXPECT_FALSE(sender->left);
    size_t lines = 0;
    for (size_t at = said.find("cut off"); at != std::string::npos;
         at = said.find("cut off", at + 1))
      ++lines;
    EXPECT_EQ(lines, c.cut.size()) << said;
    // The most owed goes first.
    if (c.cut.size() == 2) {
      EXPECT_LT(said.find("client " + std::to_string(stuck[c.cut[0]]->number()) + " "),
                said.find("client " + std::to_string(stuck[c.cut[1]]->number()) + " "))
          << said;
    }
  }
}

// The turns of an outbox: the replay first, then each sender's mails in the
// order sent, a sender with a backlog giving TURN_BYTES a turn, so that
// another sender's mail comes within one turn of the queues, wherever the
// senders sit among the places and whichever turn the outbox begins with.
TEST(Outbox, SendersTakeTurnsAndEachKeepsItsOrder) {
  struct Case {
    const char* what;
    std::vector<int> floodMails;  // mails each flooder has queued first
    size_t floodBody;
    size_t honestSlot;  // the honest sender's place
    std::vector<size_t> floodSlots;
  };
  const Case cases[] = {
      {"one flooder of small mails, the honest sender after it", {20000}, 72, 5, {2}},
      {"one flooder of small mails, the honest sender before it", {20000}, 72, 1, {2}},
      {"one flooder of small mails, the honest sender in the first place", {20000}, 72, 0, {1}},
      {"eight flooders of small mails, the honest sender after them",
       {5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000},
       72,
       31,
       {1, 2, 3, 4, 5, 6, 7, 8}},
      {"eight flooders of small mails, the honest sender among them",
       {5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000},
       72,
       5,
       {1, 2, 3, 4, 6, 7, 8, 9}},
      {"three flooders of the largest mails, the honest sender after them",
       {20, 20, 20},
       qel::MAX_MAIL_BODY,
       20,
       {2, 3, 4}},
      {"nobody flooding", {}, 72, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.floodSlots.size(), c.floodMails.size());
    server::Outbox outbox;
    outbox.pushFirst(numberedMail(0, 0, 40));
    size_t flooded = 0;
    for (size_t f = 0; f < c.floodMails.size(); ++f)
      for (int i = 0; i < c.floodMails[f]; ++i) {
        outbox.push(c.floodSlots[f], numberedMail(1u << c.floodSlots[f], uint8_t(i), c.floodBody));
        flooded += MailHeader::SIZE + c.floodBody;
      }
    const uint32_t honest = 1u << c.honestSlot;
    outbox.push(c.honestSlot, numberedMail(honest, 0, 72));
    outbox.push(c.honestSlot, numberedMail(honest, 1, 72));
    EXPECT_EQ(outbox.owed(), flooded + 2 * 80);
    const std::vector<uint8_t> bytes = drain(outbox);
    EXPECT_EQ(outbox.owed(), 0u);
    const auto mails = mailsIn(bytes);
    ASSERT_FALSE(mails.empty());
    EXPECT_EQ(mails.front(), (std::pair<uint32_t, uint8_t>{0, 0}));
    // Where the honest sender's first mail came, in bytes: within one turn
    // of every flooder (each ending on a whole mail) and the replay.
    size_t at = 0, index = 0;
    while (mails[index].first != honest) at += MailHeader::read(&bytes[at]).mailSize(), ++index;
    const size_t turn = std::max(server::TURN_BYTES, MailHeader::SIZE + c.floodBody);
    EXPECT_LE(at, 48 + c.floodMails.size() * turn);
    // Every sender's mails in the order sent, none lost.
    std::map<uint32_t, int> next;
    for (const auto& [from, seq] : mails)
      if (from != 0) {
        EXPECT_EQ(seq, uint8_t(next[from]++)) << "sender " << from;
      }
    EXPECT_EQ(next[honest], 2);
    for (size_t f = 0; f < c.floodMails.size(); ++f)
      EXPECT_EQ(next[1u << c.floodSlots[f]], c.floodMails[f]);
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

// Rows of the queue: bytes come out (and are peeked) in the order they went
// in, however they fall across its blocks and however it grows and empties.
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
      queue.push(bytes);
      queued += c.push;
      // What peek copies is what the pops below hand out.
      std::vector<uint8_t> front(std::min<size_t>(queued, 3 * server::SendQueue::QUEUE_BLOCK));
      queue.peek(front.data(), front.size());
      for (size_t i = 0; i < front.size(); ++i)
        ASSERT_EQ(front[i], uint8_t(expected + i)) << c.what << " step " << step;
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
}

// Keeping up: at least PACE_RATE bytes a second since the mails began to
// wait (over the last PACE_TIME at most), or over the whole PACE_TIME.
TEST(Intake, KeepingUpIsTakingAShareASecondSinceTheMailsBeganToWaitOrOverThePaceTime) {
  using std::chrono::milliseconds;
  const double pace = server::PACE_RATE;
  struct Case {
    const char* what;
    double ratePerSecond;     // taken every 50 ms, at this pace, from the start
    milliseconds pauseAfter;  // then nothing
    milliseconds backlogFor;  // judged this long after the mails began to wait
    bool keepsUp;
  };
  const Case cases[] = {
      {"a game client reading 64 KiB a frame", 3.8e6, milliseconds(60000), milliseconds(3000),
       true},
      {"a guest on a poor link", 20000, milliseconds(60000), milliseconds(1000), false},
      {"just behind, having taken nothing", 0, milliseconds(0), milliseconds(100), false},
      {"just behind, having read a frame's 64 KiB 60 times a second", 3.8e6, milliseconds(60000),
       milliseconds(100), true},
      {"a long frame after a fast read", 3.8e6, milliseconds(7500), milliseconds(8500), true},
      {"stopped for the whole pace time", 3.8e6, milliseconds(6000), milliseconds(10500), false},
      {"just under the pace", 0.9 * pace, milliseconds(60000), milliseconds(5000), false},
      {"just over the pace", 1.1 * pace, milliseconds(60000), milliseconds(5000), true},
      // Its queue emptied as it read, then its game stalled: the mails began
      // to wait when the stall did.
      {"a long frame after taking all it was sent at 64 KiB a frame", 3.8e6, milliseconds(7500),
       milliseconds(2500), true},
      {"a long frame after taking all it was sent at 20 frames a second", 1.3e6, milliseconds(8000),
       milliseconds(2000), true},
      {"too long a frame after taking all it was sent at 20 frames a second", 1.3e6,
       milliseconds(7500), milliseconds(2500), false},
      {"stopped for the whole pace time after taking all it was sent", 3.8e6, milliseconds(6000),
       milliseconds(4000), false},
  };
  for (const Case& c : cases) {
    server::Intake intake;
    const auto start = server::Clock::time_point{} + std::chrono::hours(1);
    const auto judged = start + milliseconds(10000);
    const auto since = judged - c.backlogFor;
    for (auto t = start; t < judged; t += milliseconds(50))
      if (t < start + c.pauseAfter) intake.take(t, size_t(c.ratePerSecond / 20));
    EXPECT_EQ(intake.keepsUp(judged, since), c.keepsUp) << c.what;
  }
}

// Who is held back: a sender whose queue at a receiver that keeps up could
// pass HOLD_BYTES with its next read; never for a receiver that does not keep
// up, whatever it is owed, nor for one that stopped as soon as its mails
// began to wait having taken nothing before. One that read fast and then
// stopped holds a sender back, whether its queue emptied before it stopped
// or not.
TEST(Clients, OnlyAReceiverThatKeepsUpHoldsBackASender) {
  using std::chrono::milliseconds;
  struct Case {
    const char* what;
    double takenPerSecond;       // by the receiver since its mails began to wait
    std::vector<size_t> queued;  // each sender's queue at the receiver
    std::vector<bool> held;
    // Since its mails began to wait.
    std::chrono::milliseconds waiting{3000};
    // Taken a second from 4 s until 2.5 s ago, before it stopped.
    double takenBefore = 0;
  };
  const size_t H = server::HOLD_BYTES;
  const Case cases[] = {
      {"keeps up, short queues", 4e6, {H / 4, 1000}, {false, false}},
      {"keeps up, a flooder past the hold", 4e6, {H, 1000}, {true, false}},
      {"keeps up, senders just over and under it", 4e6, {H - 1000, H - 1100}, {true, false}},
      {"a long frame after a fast read", 0, {2 * H}, {true}, milliseconds(3000), 4e6},
      {"a long frame after emptying its queue fast", 0, {2 * H}, {true}, milliseconds(2400), 4e6},
      {"does not keep up", 20000, {2 * H, 3 * H}, {false, false}},
      {"stopped once its mails began to wait", 0, {2 * H}, {false}, milliseconds(500)},
  };
  for (const Case& c : cases) {
    server::Clients clients;
    server::Clients::Item* receiver = clients.add(server::NO_SOCKET);
    std::vector<server::Clients::Item*> senders;
    const auto now = server::Clock::now();
    for (size_t i = 0; i < c.queued.size(); ++i) {
      const size_t q = c.queued[i];
      senders.push_back(clients.add(server::NO_SOCKET));
      for (size_t queued = 0; queued < q; queued += 1000)
        receiver->outbox.push(senders.back()->slot(),
                              numberedMail(0, 0, std::min<size_t>(1000, q - queued) - 8));
    }
    receiver->backlogSince = now - c.waiting;
    if (c.takenBefore > 0)
      for (auto t = now - milliseconds(4000); t < now - milliseconds(2500); t += milliseconds(50))
        receiver->intake.take(t, size_t(c.takenBefore / 20));
    for (auto t = now - c.waiting; t <= now; t += milliseconds(50))
      receiver->intake.take(t, size_t(c.takenPerSecond / 20));
    clients.holdBack(now);
    for (size_t i = 0; i < senders.size(); ++i)
      EXPECT_EQ(senders[i]->held, c.held[i]) << c.what << ", sender " << i;
    EXPECT_FALSE(receiver->held) << c.what;
  }
}

// When every place is taken, a newcomer takes the place of a connection that
// never became a player, from the address holding the most places, the one
// silent the longest; never the head's, never a player's.
TEST(Clients, ANewcomerDisplacesOnlyNonPlayersOfTheAddressHoldingTheMostPlaces) {
  using std::chrono::seconds;
  constexpr uint32_t HOME = 0x7f000001, A = 0x7f000002, B = 0x7f000003;
  // The places after the head and A's go to B and three more addresses in
  // turn, so B holds the most of them and has the oldest.
  constexpr uint32_t OTHERS[] = {B, 0x7f000004, 0x7f000005, 0x7f000006};
  struct Case {
    const char* what;
    size_t fromA;                           // places of A, connected right after the head
    bool aPlayers;                          // A's connections sent a player info
    bool bPlayers;                          // the other addresses' did
    std::optional<uint32_t> displacedHost;  // whose connection goes, if any
  };
  const Case cases[] = {
      {"A holds the most", 8, false, false, A},
      {"B holds the most", 4, false, false, B},
      {"the most are players", 8, true, false, B},
      {"everyone plays", 8, true, true, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto start = server::Clock::now();
    server::Clients clients;
    clients.add(server::NO_SOCKET, {HOME, 1}, start);
    std::vector<uint8_t> info = mail(MailType::playerInfo, 16);
    for (size_t i = 1; i < server::MAX_CLIENTS; ++i) {
      const bool fromA = i <= c.fromA;
      const uint32_t host = fromA ? A : OTHERS[(i - c.fromA - 1) % 4];
      server::Clients::Item* item =
          clients.add(server::NO_SOCKET, {host, uint16_t(i)}, start + seconds(i));
      if (fromA ? c.aPlayers : c.bPlayers) item->lastInfo = info;
    }
    server::Clients::Item* chosen = clients.displaceable();
    if (!c.displacedHost) {
      EXPECT_EQ(chosen, nullptr) << c.what;
      continue;
    }
    ASSERT_NE(chosen, nullptr) << c.what;
    EXPECT_EQ(chosen->peer.host, *c.displacedHost) << c.what;
    // The oldest of them: the silent the longest.
    for (const auto& item : clients.items)
      if (item->peer.host == chosen->peer.host && !item->player()) {
        EXPECT_GE(item->lastMail, chosen->lastMail) << c.what;
      }
  }
  // A connection that reads what it is sent is a player though it sent nothing.
  server::Clients::Item reader;
  reader.taken = server::PLAYER_BYTES;
  EXPECT_TRUE(reader.player());
}

// The handle name shown on the console comes from the player info's top-level
// "name_player" line, short and without control characters.
TEST(HandleOf, TheNamePlayerLineOfAPlayerInfo) {
  struct Case {
    std::string body;
    std::string handle;
  };
  const std::string japanese = "\xe3\x83\x97\xe3\x83\xac\xe3\x82\xa4\xe3\x83\xa4";
  const Case cases[] = {
      {"location base\r\nname shuna\r\nname_player Mr.X\r\nequipments\r\n\t0 a", "Mr.X"},
      {"name_player " + japanese + std::string(4, '\0'), japanese},
      {"location base\r\nname shuna", ""},
      {"\tname_player nested\r\nname_player top", "top"},
      {"name_player a\x1b[2Jb", "a?[2Jb"},
      {"name_player " + std::string(70, 'x'), std::string(64, 'x')},
      // Cut at 64 bytes, never inside a character.
      {"name_player " + std::string(62, 'x') + japanese, std::string(62, 'x')},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> body(c.body.begin(), c.body.end());
    EXPECT_EQ(server::handleOf(body), c.handle) << c.body;
  }
  EXPECT_EQ(server::addressText({0x7f000002, 40001}), "127.0.0.2:40001");
}

// The console names a client by its place, 1 to 32, as players count them
// (never by its id bit), and a player by its handle name, or says that the
// handle name is empty.
TEST(Clients, TheConsoleNamesClientsByPlaceAndHandle) {
  struct Case {
    size_t place;      // 1 to 32
    std::string body;  // of its player info
    std::string line;
  };
  const Case cases[] = {
      {2, "location base\r\nname_player Mr.X", "client 2 at 127.0.0.2:2 joined as Mr.X\n"},
      {3, "location base\r\nname_player ",
       "client 3 at 127.0.0.3:3 joined with an empty handle name\n"},
      {17, "location base", "client 17 at 127.0.0.17:17 joined with an empty handle name\n"},
      {32, "name_player last", "client 32 at 127.0.0.32:32 joined as last\n"},
  };
  server::Clients clients;
  for (uint32_t i = 1; i <= server::MAX_CLIENTS; ++i)
    ASSERT_NE(clients.add(server::NO_SOCKET, {0x7f000000 + i, uint16_t(i)}), nullptr);
  for (const Case& c : cases) {
    server::Clients::Item& item = *clients.items[c.place - 1];
    ASSERT_EQ(item.number(), c.place);
    std::vector<uint8_t> info;
    qel::appendMail(info, MailType::playerInfo, std::vector<uint8_t>(c.body.begin(), c.body.end()));
    testing::internal::CaptureStderr();
    server::relayVisitor(clients, item, MailView(info));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "qel-server: " + c.line);
  }
  testing::internal::CaptureStderr();
  clients.cutOff(*clients.items.back(), "its mail is too long");
  clients.leave(*clients.items[2], "left");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "qel-server: client 32 at 127.0.0.32:32 (last) cut off: its mail is too long\n"
            "qel-server: client 3 at 127.0.0.3:3 left\n");
}

// Cut-offs and refusals that one address meets again and again: a few lines
// of each kind in full, the rest counted and summed up in one line once the
// time since the first has passed (or when the session ends); each address
// and kind on its own.
TEST(RepeatedLines, AFewLinesOfAnAddressInFullThenOneSum) {
  using server::RepeatedLines;
  using std::chrono::milliseconds;
  constexpr uint32_t A = 0x7f000002, B = 0x0a000001;
  const milliseconds step = server::REPEAT_TIME / 100;
  struct Event {
    RepeatedLines::Kind kind;
    uint32_t host;
    int count;  // lines, one each step
  };
  struct Case {
    const char* what;
    std::vector<Event> events;
    std::vector<size_t> printed;  // of each event's lines, in full
    std::string sums;             // once the time has passed
  };
  const size_t N = server::REPEAT_LINES;
  const Case cases[] = {
      {"a client reconnecting as often as it is cut off",
       {{RepeatedLines::cutOff, A, 60}},
       {N},
       "qel-server: " + std::to_string(60 - N) +
           " more clients at 127.0.0.2 cut off within 10 s\n"},
      {"no more than a few", {{RepeatedLines::cutOff, A, int(N)}}, {N}, ""},
      {"two addresses and two kinds",
       {{RepeatedLines::cutOff, A, 10},
        {RepeatedLines::cutOff, B, 2},
        {RepeatedLines::refused, A, 20}},
       {N, 2, N},
       "qel-server: " + std::to_string(10 - N) +
           " more clients at 127.0.0.2 cut off within 10 s\n"
           "qel-server: refused " +
           std::to_string(20 - N) + " more connections from 127.0.0.2 within 10 s\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RepeatedLines lines;
    const auto start = server::Clock::time_point{} + std::chrono::hours(1);
    auto now = start;
    for (size_t e = 0; e < c.events.size(); ++e) {
      size_t printed = 0;
      for (int i = 0; i < c.events[e].count; ++i, now += step)
        printed += lines.admit(c.events[e].kind, c.events[e].host, now) ? 1 : 0;
      EXPECT_EQ(printed, c.printed[e]) << "event " << e;
    }
    EXPECT_EQ(lines.nextDue().has_value(), !c.sums.empty());
    if (lines.nextDue()) {
      EXPECT_EQ(*lines.nextDue(), start + server::REPEAT_TIME);
    }
    testing::internal::CaptureStderr();
    lines.sumUp(start + server::REPEAT_TIME - milliseconds(1));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "summed up too soon";
    testing::internal::CaptureStderr();
    lines.sumUp(start + server::REPEAT_TIME + step * 100);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.sums);
    EXPECT_FALSE(lines.nextDue().has_value());
    // Later, the address's lines are printed in full again.
    EXPECT_TRUE(lines.admit(RepeatedLines::cutOff, A, start + server::REPEAT_TIME * 3));
  }
  // The session's end sums up what is counted at once.
  RepeatedLines lines;
  const auto start = server::Clock::now();
  for (size_t i = 0; i <= N; ++i) lines.admit(RepeatedLines::refused, B, start);
  testing::internal::CaptureStderr();
  lines.sumUp(start, true);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "qel-server: refused 1 more connection from 10.0.0.1 within 10 s\n");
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
  // Told apart from a failed connection: the peer closed it.
  EXPECT_EQ(server::sendSome(pair[0], std::span<const uint8_t>(bytes, 3)), server::SEND_CLOSED);
  EXPECT_EQ(server::sendSome(pair[0], std::span<const uint8_t>(bytes, 3)), server::SEND_CLOSED);
  close(pair[0]);
}

}  // namespace
