// Decoding of every mail a peer may send, hostile ones included, and the
// reception of a title or movie scene, which has no fighters: records are
// kept, everything that needs a scene is dropped, and the client keeps
// running whatever arrives.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "qel/core/notices.h"
#include "qel/online/reception.h"
#include "qel/state/equipment.h"
#include "tests/qel/online/fake_socket.h"

namespace {

using onlinetest::FakeSocket;
using onlinetest::textBody;
using onlinetest::wire;
using qel::Mail;
using qel::MailHeader;
using qel::MailType;
using qel::Remote;
using qel::RemoteState;

// These are the header type numbers given to wire; any other number, including 0 and 10, is
// expected to be dropped.
constexpr uint16_t QUIT = 1, PLAYER_INFO = 2, DAMAGE = 3, PLAYER_STATE = 4, ENEMY_CREATE = 5,
                   ENEMY_STATE = 6, ENEMY_SLEEP = 7, ENEMY_CLEAR = 8, BGM = 9;

// Lays out a 24-byte damage body little-endian: knock-back x at 0 (y and z left 0 at 4 and 8),
// freeze at 12, amount at 16 and target id at 20. size then cuts the body (23 loses the target's
// top byte) or pads it with zeros (32).
std::vector<uint8_t> damageBody(int32_t amount, int32_t target, float kx = 1.0f,
                                float freeze = -0.5f, size_t size = 24) {
  std::vector<uint8_t> body(24, 0);
  // Stores v low byte first, so 300 becomes 2c 01 00 00.
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) body[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  // bit_cast keeps the float's exact bits, so NaN and infinity reach the decoder unchanged.
  put(0, std::bit_cast<uint32_t>(kx));
  put(12, std::bit_cast<uint32_t>(freeze));
  put(16, uint32_t(amount));
  put(20, uint32_t(target));
  body.resize(size, 0);
  return body;
}

// The resize lets a case cut the encoded state short (71 bytes) or pad it with zeros.
std::vector<uint8_t> stateBody(int32_t life, uint16_t id, size_t size = 72) {
  RemoteState s;
  s.index = 0;
  s.time = 0.0;
  s.position = qel::Vector3(1.0f, 2.0f, 0.0f);
  s.front = qel::Vector3(0.0f, 1.0f, 0.0f);
  s.cursor = qel::Vector3(0.0f, 0.0f, 0.0f);
  s.freeze = 0.0f;
  s.life = life;
  s.remoteId = id;
  std::vector<uint8_t> body(RemoteState::SIZE);
  qel::encode(s, std::span<uint8_t, RemoteState::SIZE>(body.data(), RemoteState::SIZE));
  body.resize(size, 0);
  return body;
}

// Hooks as the lower layers fill them: two enemy kinds, one flag item.
qel::RemoteHooks hooks() {
  // Only these two hooks are filled, so the decoder's kind and flag checks run against this small
  // table.
  qel::RemoteHooks h;
  h.isEnemyKind = [](std::string_view kind) { return kind == "water_fairy" || kind == "kovrel"; };
  h.isFlagItem = [](std::string_view name) { return name == "iron_ore"; };
  return h;
}

// One decoding case gives the sender id, header type, body, the type the mail should end with, and
// an optional check of the decoded fields.
struct Decoding {
  const char* name;
  uint32_t from;
  uint16_t type;
  std::vector<uint8_t> body;
  int32_t expectedType;  // 0: dropped
  // check runs only when the mail was kept.
  std::function<void(const Mail&)> check = nullptr;
};

std::vector<Decoding> decodings() {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  return {
      {"quit", 2, QUIT, {}, QUIT},
      {"enemy clear", 1, ENEMY_CLEAR, {}, ENEMY_CLEAR},
      {"unknown type", 2, 10, {}, 0},
      {"type 0", 2, 0, {}, 0},
      {"sender 0 is no peer", 0, QUIT, {}, 0},
      {"sender of two bits is no peer", 3, QUIT, {}, 0},
      {"a peer beyond the 16th",
       1u << 20,
       QUIT,
       {},
       QUIT,
       [](const Mail& m) { EXPECT_EQ(m.from, 1u << 20); }},
      {"damage", 2, DAMAGE, damageBody(30, 7), DAMAGE,
       [](const Mail& m) {
         // The id is taken from the target field at offset 20.
         EXPECT_EQ(m.id, 7);
         EXPECT_EQ(m.damage.amount, 30);
         EXPECT_EQ(m.damage.knockback.x, 1.0f);
         EXPECT_EQ(m.damage.freezeTime, -0.5f);
       }},
      {"damage of 23 bytes", 2, DAMAGE, damageBody(30, 7, 1.0f, 0.0f, 23), 0},
      {"damage with a longer body", 2, DAMAGE, damageBody(30, 7, 1.0f, 0.0f, 32), DAMAGE},
      {"damage of INT32_MIN", 2, DAMAGE, damageBody(std::numeric_limits<int32_t>::min(), 7),
       DAMAGE},
      {"damage to id -1", 2, DAMAGE, damageBody(30, -1), 0},
      {"damage to id 65536", 2, DAMAGE, damageBody(30, 65536), 0},
      {"damage to id 65535", 2, DAMAGE, damageBody(30, 65535), DAMAGE},
      {"damage with a NaN knock-back", 2, DAMAGE, damageBody(30, 7, nan), 0},
      {"damage with an infinite freeze", 2, DAMAGE,
       damageBody(30, 7, 1.0f, std::numeric_limits<float>::infinity()), 0},
      {"player state", 2, PLAYER_STATE, stateBody(50, 9), PLAYER_STATE,
       [](const Mail& m) {
         // The life and id come from the encoded state's life and remoteId.
         EXPECT_EQ(m.state.life, 50);
         EXPECT_EQ(m.id, 9);
       }},
      {"player state of 71 bytes", 2, PLAYER_STATE, stateBody(50, 9, 71), 0},
      {"enemy state of 0 bytes", 1, ENEMY_STATE, {}, 0},
      {"enemy state", 1, ENEMY_STATE, stateBody(50, 65535), ENEMY_STATE,
       [](const Mail& m) { EXPECT_EQ(m.id, 65535); }},
      {"player info", 2, PLAYER_INFO,
       textBody("location f1\r\nname tirmo\r\nname_player Mr.X\r\nequipments\r\n\t0 "
                "woodsword\r\n\t1 bronzering"),
       PLAYER_INFO,
       [](const Mail& m) {
         // "name" fills character and "name_player" fills handle.
         EXPECT_EQ(m.character, "tirmo");
         EXPECT_EQ(m.handle, "Mr.X");
         EXPECT_EQ(m.equipments[0], "woodsword");
       }},
      {"player info of unknown keys gets the defaults", 2, PLAYER_INFO,
       textBody("name nobody\r\nequipments\r\n\t0 nothing\r\n\t1 nothing"), PLAYER_INFO,
       [](const Mail& m) {
         // A name outside the table, unknown items and missing keys all fall back to defaults:
         // character "brakkel", handle "unknown", an empty location and the default equipment.
         EXPECT_EQ(m.character, "brakkel");
         EXPECT_EQ(m.handle, "unknown");
         EXPECT_EQ(m.location, "");
         EXPECT_EQ(m.equipments[0], qel::DEFAULT_EQUIPMENT[0]);
         EXPECT_EQ(m.equipments[1], qel::DEFAULT_EQUIPMENT[1]);
       }},
      {"player info with the slots swapped gets the defaults", 2, PLAYER_INFO,
       textBody(std::string("equipments\r\n\t0 ") + std::string(qel::DEFAULT_EQUIPMENT[1]) +
                "\r\n\t1 " + std::string(qel::DEFAULT_EQUIPMENT[0])),
       PLAYER_INFO,
       [](const Mail& m) {
         // Each slot must hold its own kind of item, so swapped defaults are replaced by the right
         // default for each slot.
         EXPECT_EQ(m.equipments[0], qel::DEFAULT_EQUIPMENT[0]);
         EXPECT_EQ(m.equipments[1], qel::DEFAULT_EQUIPMENT[1]);
       }},
      {"player info of binary garbage",
       2,
       PLAYER_INFO,
       {0xff, 0x00, 0x0d, 0x09, 0x09, 0x20, 0x80, 0x0a, 0x00, 0x00},
       PLAYER_INFO},
      {"enemy create", 1, ENEMY_CREATE,
       textBody("id.enemy 12\r\nrank 3\r\nname kovrel\r\nflag kovrel"), ENEMY_CREATE,
       [](const Mail& m) {
         // The create mail's id is also copied into the mail's general id.
         EXPECT_EQ(m.id, 12);
         EXPECT_EQ(m.enemy.id, 12);
         EXPECT_EQ(m.enemy.rank, 3u);
         EXPECT_EQ(m.enemy.name, "kovrel");
         EXPECT_EQ(m.enemy.flag, "kovrel");
       }},
      {"enemy create with no keys",
       1,
       ENEMY_CREATE,
       {},
       ENEMY_CREATE,
       [](const Mail& m) {
         // An empty body still decodes: id 0, the kind "water_fairy" and no flag.
         EXPECT_EQ(m.enemy.id, 0);
         EXPECT_EQ(m.enemy.name, "water_fairy");
         EXPECT_EQ(m.enemy.flag, "");
       }},
      {"enemy create of id 65536", 1, ENEMY_CREATE, textBody("id.enemy 65536"), 0},
      {"enemy create of id -1", 1, ENEMY_CREATE, textBody("id.enemy -1"), 0},
      {"enemy create of id 99999999999999999999", 1, ENEMY_CREATE,
       textBody("id.enemy 99999999999999999999"), 0},
      {"enemy create of id x", 1, ENEMY_CREATE, textBody("id.enemy x"), 0},
      {"enemy create of rank 256", 1, ENEMY_CREATE, textBody("rank 256"), 0},
      {"enemy create of rank -1", 1, ENEMY_CREATE, textBody("rank -1"), 0},
      {"enemy create of rank 255", 1, ENEMY_CREATE, textBody("rank 255"), ENEMY_CREATE},
      {"enemy create of an unknown kind", 1, ENEMY_CREATE, textBody("name dragon"), 0},
      {"enemy create with a flag item", 1, ENEMY_CREATE, textBody("flag iron_ore"), ENEMY_CREATE,
       [](const Mail& m) { EXPECT_EQ(m.enemy.flag, "iron_ore"); }},
      {"enemy create with an unknown flag", 1, ENEMY_CREATE, textBody("flag $LIB/x.png"),
       ENEMY_CREATE, [](const Mail& m) { EXPECT_EQ(m.enemy.flag, ""); }},
      {"enemy sleep", 1, ENEMY_SLEEP, textBody("id.enemy 65535"), ENEMY_SLEEP,
       [](const Mail& m) { EXPECT_EQ(m.id, 65535); }},
      {"enemy sleep of id 70000", 1, ENEMY_SLEEP, textBody("id.enemy 70000"), 0},
      {"bgm", 1, BGM, textBody("bgm 5"), BGM,
       [](const Mail& m) { EXPECT_EQ(m.bgm, qel::Bgm::boss); }},
      {"bgm of the last track", 1, BGM, textBody("bgm 10"), BGM},
      {"bgm outside the table", 1, BGM, textBody("bgm 11"), 0},
      {"bgm -1", 1, BGM, textBody("bgm -1"), 0},
      {"bgm that is no number", 1, BGM, textBody("bgm loud"), 0},
  };
}

// A fresh Mail per case means that a rejected mail must leave its type at 0, which the type check
// below relies on.
TEST(MailDecoding, EveryBodyIsCheckedBeforeItIsUsed) {
  for (const Decoding& d : decodings()) {
    SCOPED_TRACE(d.name);
    // wire prepends the header, and the body is read from byte 8 onward.
    std::vector<uint8_t> bytes = wire(d.type, d.body, d.from);
    Mail mail;
    bool kept = mail.initialize(MailHeader::read(bytes.data()),
                                std::span<const uint8_t>(bytes).subspan(8), hooks());
    EXPECT_EQ(kept, d.expectedType != 0);
    EXPECT_EQ(mail.type, d.expectedType);
    if (kept && d.check) d.check(mail);
  }
}

TEST(MailDecoding, KindsAreThoseOfTheEnemyTable) {
  // These are the session's real hooks rather than the test table, so each builder must be set and
  // the kind check must follow the game's enemy table.
  qel::RemoteHooks hooks = qel::defaultRemoteHooks();
  EXPECT_TRUE(hooks.createRemotePlayer);
  EXPECT_TRUE(hooks.createRemotePlayerName);
  ASSERT_TRUE(hooks.isEnemyKind);
  EXPECT_TRUE(hooks.isEnemyKind("kovrel"));
  EXPECT_TRUE(hooks.isEnemyKind("water_fairy"));
  EXPECT_FALSE(hooks.isEnemyKind("dragon"));
  EXPECT_FALSE(hooks.isEnemyKind(""));
  EXPECT_TRUE(hooks.createEnemy);
}

// No fighters are given to the updater, as in a title or movie scene, and the remote uses the test
// hooks.
class TitleReception : public testing::Test {
 protected:
  void SetUp() override {
    auto fake = std::make_unique<FakeSocket>();
    socket = fake.get();
    remote.socket = std::move(fake);
    remote.hooks = hooks();
    updater.remote = &remote;
  }
  // execute must return 0 on every frame, whatever has arrived.
  void frame() { EXPECT_EQ(updater.execute(0), 0); }

  Remote remote;
  FakeSocket* socket = nullptr;
  qel::RemoteUpdater updater;
};

TEST_F(TitleReception, RecordsFollowTheMailsAndSceneMailsAreDropped) {
  // All eight mails go out as one chunk, so a single frame must split them by their headers.
  std::vector<uint8_t> stream;
  auto add = [&](std::vector<uint8_t> mail) {
    stream.insert(stream.end(), mail.begin(), mail.end());
  };
  // Sender 1 is the host and sender 2 is a guest, each with its own record.
  add(wire(PLAYER_INFO, textBody("location f1\r\nname tirmo\r\nname_player host"), 1));
  add(wire(PLAYER_INFO, textBody("location base\r\nname_player guest"), 2));
  add(wire(ENEMY_CREATE, textBody("id.enemy 3\r\nname kovrel"), 1));
  add(wire(BGM, textBody("bgm 4"), 1));
  // These four mails need a scene, so they are dropped.
  add(wire(PLAYER_STATE, stateBody(10, 0), 2));
  add(wire(ENEMY_STATE, stateBody(10, 3), 1));
  add(wire(DAMAGE, damageBody(10, 3), 2));
  add(wire(ENEMY_SLEEP, textBody("id.enemy 3"), 1));
  socket->deliver(stream);
  frame();

  ASSERT_EQ(remote.items.size(), 2u);
  Remote::Item* host = remote.host();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->location, "f1");
  EXPECT_EQ(host->character, "tirmo");
  EXPECT_EQ(host->handle, "host");
  EXPECT_EQ(remote.getItem(2)->handle, "guest");
  EXPECT_EQ(remote.getItem(2)->states->count, 0u);  // no avatar without fighters
  // The enemy list grows to id + 1 slots, so id 3 gives 4 slots with slots 0–2 left empty.
  ASSERT_EQ(remote.enemies.size(), 4u);
  ASSERT_NE(remote.enemies[3], nullptr);
  EXPECT_EQ(remote.enemies[3]->source.name, "kovrel");
  EXPECT_EQ(remote.enemies[3]->source.id, 3);
  EXPECT_EQ(remote.enemies[3]->states, nullptr);  // nothing mirrored
  // "bgm 4" maps to the dungeon track.
  EXPECT_EQ(remote.hostBgm, qel::Bgm::dungeon);
  // Every byte of the stream has been consumed, and nothing is left partly buffered.
  EXPECT_EQ(remote.buffer.size, 0u);

  // The clear empties the enemy slots, and the quit from sender 2 removes only that peer's record.
  socket->deliver(wire(ENEMY_CLEAR, {}, 1));
  socket->deliver(wire(QUIT, {}, 2));
  frame();
  EXPECT_EQ(remote.enemies[3], nullptr);
  ASSERT_EQ(remote.items.size(), 1u);
  EXPECT_EQ(remote.items[0]->id, 1u);
}

TEST_F(TitleReception, AMailSplitOverFramesIsAppliedOnceWhole) {
  // "bgm 3" maps to the base track, and it must not take effect until the whole mail is in.
  std::vector<uint8_t> mail = wire(BGM, textBody("bgm 3"), 1);
  // The cuts fall inside the header (3), exactly at its end (8) and inside the body (12).
  for (size_t cut : {3u, 8u, 12u}) {
    SCOPED_TRACE(cut);
    // The track is reset so that each cut is judged on its own.
    remote.hostBgm = qel::Bgm::none;
    socket->deliver({mail.begin(), mail.begin() + long(cut)});
    frame();
    // A partial mail changes nothing and its bytes wait in the buffer.
    EXPECT_EQ(remote.hostBgm, qel::Bgm::none);
    socket->deliver({mail.begin() + long(cut), mail.end()});
    frame();
    EXPECT_EQ(remote.hostBgm, qel::Bgm::base);
    EXPECT_EQ(remote.buffer.size, 0u);
  }
}

TEST_F(TitleReception, HostileStreamsLeaveTheClientRunning) {
  struct Case {
    const char* name;
    std::vector<std::vector<uint8_t>> chunks;
    bool connected;  // the session still reads afterwards
    int lines;       // lines on standard error
  };
  // A header whose length field is overwritten follows.
  std::vector<uint8_t> oversized = wire(PLAYER_STATE, {}, 2);
  // Bytes 6 and 7 hold the length little-endian: 0xfff9 is 65529, one past the 65528 that the next
  // case shows is waited for.
  oversized[6] = 0xf9;  // 65529 bytes announced
  oversized[7] = 0xff;
  // The filler gives the read bytes beyond the bad header.
  std::vector<uint8_t> filler(100, 0x41);
  const Case cases[] = {
      {"a length of 65529 ends the session", {oversized, filler}, false, 1},
      {"a length of 65528 waits for its body",
       {wire(PLAYER_STATE, std::vector<uint8_t>(65528, 1), 2)},
       true,
       0},
      {"a short damage mail is ignored",
       {wire(DAMAGE, damageBody(1, 1, 1.0f, 0.0f, 23), 2)},
       true,
       0},
      {"a state of 8 bytes is ignored",
       {wire(ENEMY_STATE, std::vector<uint8_t>(8, 0xff), 1)},
       true,
       0},
      {"a text of invalid bytes is parsed",
       {wire(PLAYER_INFO, std::vector<uint8_t>(64, 0xc3), 2)},
       true,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp gives remote a new socket, but remote itself survives, so bytes still buffered from
    // the last case (the 65528-byte wait) are discarded by hand.
    SetUp();
    remote.buffer.size = 0;
    for (const auto& chunk : c.chunks) socket->deliver(chunk);
    // Capture starts after delivery, so only what the frames print is counted.
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) frame();
    std::string said = testing::internal::GetCapturedStderr();
    // A session that ended has its socket reset to null.
    EXPECT_EQ(remote.socket != nullptr, c.connected);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), c.lines) << said;
    // Whatever came before, a well-formed mail from a live session is applied.
    if (c.connected) {
      // "bgm 2" maps to the op track.
      socket->deliver(wire(BGM, textBody("bgm 2"), 1));
      frame();
      EXPECT_EQ(remote.hostBgm, qel::Bgm::op);
    }
  }
}

// However the session ends mid-game, the player is told once in the game's
// message window and the window's title is given back (the sessionEnded hook).
TEST_F(TitleReception, ASessionThatEndsIsToldToThePlayerOnce) {
  std::vector<uint8_t> oversized = wire(PLAYER_STATE, {}, 2);
  oversized[6] = 0xf9;  // 65529 bytes announced
  oversized[7] = 0xff;
  // The session ends once through a socket that reports it closed and once through the oversized
  // length.
  const std::function<void(FakeSocket&)> endings[] = {
      [](FakeSocket& s) { s.report(FakeSocket::CLOSED); },
      [&oversized](FakeSocket& s) { s.deliver(oversized); },
  };
  for (const auto& end : endings) {
    SetUp();
    (void)qel::takeNotices();
    // This counts the sessionEnded hook calls, which must total exactly one.
    int ended = 0;
    remote.hooks.sessionEnded = [&ended]() { ++ended; };
    end(*socket);
    testing::internal::CaptureStderr();
    // Three frames run while ended must stay at 1, so an ended session does not report again.
    for (int i = 0; i < 3; ++i) frame();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("qel: online session ended: "), std::string::npos) << said;
    EXPECT_EQ(remote.socket, nullptr);
    EXPECT_EQ(ended, 1);
    // The notice queue must hold exactly the one session-ended notice, having been emptied
    // beforehand.
    EXPECT_EQ(qel::takeNotices(),
              std::vector<std::string>{std::string(Remote::SESSION_ENDED_NOTICE)});
  }
}

TEST_F(TitleReception, ReceivesOnlyWhatTheSocketReallyGave) {
  std::vector<uint8_t> buffer(16);
  socket->report(1000);  // more than the buffer: an error read as a count
  // A count larger than the buffer is treated as a failure and gives no bytes.
  EXPECT_TRUE(remote.readFromSocket(buffer).empty());
  EXPECT_TRUE(remote.readFromSocket({}).empty());
  EXPECT_EQ(socket->receives, 1);  // an empty buffer asks the socket nothing
  socket->deliver({1, 2, 3});
  // Exactly the three delivered bytes come back, not the buffer's 16.
  EXPECT_EQ(remote.readFromSocket(buffer).size(), 3u);
  EXPECT_TRUE(remote.readFromSocket(buffer).empty());  // nothing waiting
  EXPECT_NE(remote.socket, nullptr);

  // Once closed, the read gives nothing and drops the socket, and later reads stay empty.
  socket->report(FakeSocket::CLOSED);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(remote.readFromSocket(buffer).empty());
  EXPECT_EQ(remote.socket, nullptr);
  EXPECT_TRUE(remote.readFromSocket(buffer).empty());
  // The message about the closed socket is read and thrown away.
  testing::internal::GetCapturedStderr();
  frame();  // a session without a connection reads nothing and goes on
}

}  // namespace
