// The session's senders, byte by byte, its jitter buffer, and what it does
// with its handle, address and bodies that no receiver could take.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "qel/online/remote.h"
#include "tests/qel/online/fake_socket.h"

namespace {

using onlinetest::FakeSocket;
using onlinetest::mailsOf;
using qel::MailType;
using qel::Remote;
using qel::RemoteState;
using qel::RemoteStates;

// The lines of a text body without its zero padding, sorted: sibling order
// is not significant in the format.
std::vector<std::string> lineSet(const std::vector<uint8_t>& body) {
  std::string text(body.begin(), body.end());
  while (!text.empty() && text.back() == '\0') text.pop_back();
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::vector<uint8_t> bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(uint8_t(v));
  return out;
}

class RemoteSenders : public testing::Test {
 protected:
  void SetUp() override {
    auto fake = std::make_unique<FakeSocket>();
    socket = fake.get();
    remote.socket = std::move(fake);
  }
  Remote remote;
  FakeSocket* socket = nullptr;
};

struct TextMail {
  const char* name;
  std::function<void(Remote&)> send;
  MailType type;
  std::vector<std::string> lines;  // sorted
  size_t length;                   // padded body length
};

TEST_F(RemoteSenders, TextBodiesCarryTheirKeysPaddedToEightBytes) {
  qel::Animator enemy;
  enemy.remote = std::make_shared<qel::Animator::RemoteController>();
  enemy.remote->id = 12;
  const TextMail cases[] = {
      {"bgm", [](Remote& r) { r.onBGMChange(qel::Bgm::boss); }, MailType::bgm, {"bgm 5"}, 8},
      {"enemy create with a flag",
       [](Remote& r) {
         r.enemyCreate({12, 3, "kovrel", "kovrel"});
       },
       MailType::enemyCreate,
       {"flag kovrel", "id.enemy 12", "name kovrel", "rank 3"},
       48},
      {"enemy create without a flag sends no flag key",
       [](Remote& r) {
         r.enemyCreate({65535, 16, "water_fairy", ""});
       },
       MailType::enemyCreate,
       {"id.enemy 65535", "name water_fairy", "rank 16"},
       48},
      // 11 bytes of text travel as 16.
      {"enemy sleep",
       [&](Remote& r) { r.enemySleep(&enemy); },
       MailType::enemySleep,
       {"id.enemy 12"},
       16},
      // A text whose length is a multiple of 8 gets no zero byte.
      {"sixteen bytes",
       [](Remote& r) { r.send(MailType::playerInfo, "location sakaba1"); },
       MailType::playerInfo,
       {"location sakaba1"},
       16},
  };
  for (const TextMail& c : cases) {
    SCOPED_TRACE(c.name);
    socket->sent.clear();
    c.send(remote);
    auto mails = mailsOf(socket->sent);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].header.from, 0u);
    EXPECT_EQ(mails[0].header.type, uint16_t(c.type));
    EXPECT_EQ(mails[0].body.size(), c.length);
    EXPECT_EQ(lineSet(mails[0].body), c.lines);
  }
}

TEST_F(RemoteSenders, BinaryAndEmptyBodiesAreExact) {
  remote.attack(-7, qel::Vector3(1.0f, -2.0f, 0.5f), 0.25f, 300);
  remote.enemyClear();
  RemoteState state;
  state.index = 2;
  state.time = 0.5;
  state.position = qel::Vector3(1.0f, 2.0f, 3.0f);
  state.life = 99;
  state.remoteId = 7;
  remote.sendPlayerState(&state);
  remote.sendEnemyState(&state);

  auto mails = mailsOf(socket->sent);
  ASSERT_EQ(mails.size(), 4u);
  EXPECT_EQ(mails[0].header.type, uint16_t(MailType::damage));
  EXPECT_EQ(mails[0].body,
            bytes({0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0x00, 0xc0, 0x00, 0x00, 0x00, 0x3f,
                   0x00, 0x00, 0x80, 0x3e, 0xf9, 0xff, 0xff, 0xff, 0x2c, 0x01, 0x00, 0x00}));
  EXPECT_EQ(mails[1].header.type, uint16_t(MailType::enemyClear));
  EXPECT_TRUE(mails[1].body.empty());
  std::vector<uint8_t> encoded(RemoteState::SIZE);
  qel::encode(state, std::span<uint8_t, RemoteState::SIZE>(encoded.data(), RemoteState::SIZE));
  EXPECT_EQ(mails[2].header.type, uint16_t(MailType::playerState));
  EXPECT_EQ(mails[2].body, encoded);
  EXPECT_EQ(mails[3].header.type, uint16_t(MailType::enemyState));
  EXPECT_EQ(mails[3].body, encoded);
  EXPECT_EQ(socket->sends, 4);  // one block per mail
}

TEST_F(RemoteSenders, ABodyNoReceiverCouldHoldIsNeverSent) {
  testing::internal::CaptureStderr();
  remote.send(MailType::playerInfo, std::vector<uint8_t>(qel::MAX_MAIL_BODY + 1, 'a'));
  remote.send(MailType::playerInfo, std::string(qel::MAX_MAIL_BODY + 1, 'a'));
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(socket->sent.empty());
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2);

  remote.send(MailType::playerInfo, std::vector<uint8_t>(qel::MAX_MAIL_BODY, 'a'));
  auto mails = mailsOf(socket->sent);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].header.length, qel::MAX_MAIL_BODY);
}

TEST(RemoteSession, HostRoleAndHandleAreSetAtStart) {
  struct Case {
    const char* address;
    bool host;
  };
  // Nobody listens on port 1: the session just stays without a connection.
  const Case cases[] = {
      {"127.0.0.1", true}, {"localhost", false}, {"127.0.0.2", false}, {"127.000.000.001", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    Remote remote;
    testing::internal::CaptureStderr();
    remote.start("kiris", 1, c.address);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(remote.isHost, c.host);
    EXPECT_EQ(remote.port, 1u);
    EXPECT_EQ(remote.socket, nullptr);
    remote.enemyClear();  // sending without a connection does nothing
    remote.stop();
  }

  // The handle is cut to 255 bytes, never inside a character ("あ" is 3 bytes).
  Remote remote;
  testing::internal::CaptureStderr();
  remote.start(std::string(300, 'x'), 1, "127.0.0.1");
  EXPECT_EQ(remote.handle, std::string(255, 'x'));
  std::string japanese;
  for (int i = 0; i < 100; ++i) japanese += "あ";
  remote.start("x" + japanese, 1, "127.0.0.1");
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(remote.handle.size(), 253u);
  EXPECT_EQ(remote.handle, "x" + japanese.substr(0, 252));
  remote.stop();
}

TEST(RemoteSession, RecordsAreMadeOnDemandAndClearedWhole) {
  Remote remote;
  EXPECT_EQ(remote.host(), nullptr);
  Remote::Item* two = remote.getItem(2);
  Remote::Item* host = remote.getItem(1);
  EXPECT_EQ(remote.getItem(2), two);
  EXPECT_EQ(remote.host(), host);
  // Full ids: peers beyond the 16th never share a record.
  EXPECT_NE(remote.getItem(1u << 16), remote.getItem(1u << 17));
  EXPECT_EQ(remote.items.size(), 4u);
  remote.removeItem(two);
  EXPECT_EQ(remote.items.size(), 3u);

  remote.getEnemyItem(5);
  ASSERT_EQ(remote.enemies.size(), 6u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(remote.enemies[size_t(i)], nullptr);
  EXPECT_NE(remote.enemies[5], nullptr);
  remote.clearEnemyItems();
  EXPECT_EQ(remote.enemies.size(), 6u);
  EXPECT_EQ(remote.enemies[5], nullptr);
}

// The jitter buffer step by step: each row queues states (numbered by
// their life) and then asks for one.
TEST(RemoteStatesTest, PlaybackFollowsTheBufferingRules) {
  struct Step {
    int queue;     // how many states to queue first
    int expected;  // the life of the state returned, 0 for none
    bool more;
  };
  const Step steps[] = {
      {1, 1, false},  // a fresh buffer plays its first state at once
      {0, 0, false},  // ran dry: buffering from now on
      {3, 0, false},  // three queued: still waiting
      {0, 0, false},
      {0, 0, false},
      {1, 2, false},  // the fourth arrives: state 2 (the first of
                      // the four) comes
      {0, 3, false},
      {0, 4, false},
      {0, 5, false},
      {0, 0, false},  // dry again
      {40, 6, true},  // 40 queued end the wait; 39 left: more
      {0, 7, true},
      {0, 8, true},
      {0, 9, true},
      {0, 10, true},
      {0, 11, true},
      {0, 12, true},
      {0, 13, true},   // 32 left
      {0, 14, false},  // 31 left: no more
  };
  RemoteStates states;
  int next = 1;
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    for (int q = 0; q < steps[i].queue; ++q) {
      RemoteState s;
      s.life = next++;
      states.addState(s);
    }
    bool more = true;
    RemoteState* got = states.getRemoteState(more);
    EXPECT_EQ(got ? got->life : 0, steps[i].expected);
    EXPECT_EQ(more, steps[i].more);
  }
}

TEST(RemoteStatesTest, SixtyFifthStateIsDroppedAndClearPlaysAtOnce) {
  RemoteStates states;
  for (int i = 1; i <= 65; ++i) {
    RemoteState s;
    s.life = i;
    states.addState(s);
  }
  EXPECT_TRUE(states.isFull());
  bool more = false;
  RemoteState* first = states.getRemoteState(more);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->life, 1);
  EXPECT_TRUE(more);
  int last = 0;
  while (RemoteState* s = states.getRemoteState(more)) last = s->life;
  EXPECT_EQ(last, 64);
  EXPECT_TRUE(states.buffering);

  states.clear();
  RemoteState s;
  s.life = 70;
  states.addState(s);
  RemoteState* again = states.getRemoteState(more);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->life, 70);
}

TEST(RemoteMarkup, HandlesCannotNameTexturesOrEndFields) {
  EXPECT_EQ(qel::escapeMarkup("$LIB/x.png;name"), "＄LIB/x.png；name");
  EXPECT_EQ(qel::escapeMarkup("kiris"), "kiris");
  EXPECT_EQ(qel::escapeMarkup(""), "");
}

}  // namespace
