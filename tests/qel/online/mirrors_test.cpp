// Reception in an action scene with stand-in builders for fighters, enemies
// and message windows: the session's entry, other players' avatars with
// their messages, the host's enemies on a guest, guests' damage on the
// host, and records that stay bounded over many scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "qel/core/wiring.h"
#include "qel/online/reception.h"
#include "qel/state/locations.h"
#include "qel/state/scenefighters.h"
#include "tests/qel/online/fake_socket.h"
#include "tests/support/behaviour_harness.h"

namespace {

using behaviour::BehaviourScene;
using onlinetest::FakeSocket;
using onlinetest::mailsOf;
using onlinetest::textBody;
using onlinetest::wire;
using qel::Animator;
using qel::MailType;
using qel::Remote;
using qel::RemoteState;
using qel::SceneFighters;
using qel::Vector3;

// Wire type numbers written as plain numbers, so the delivered mails do not take their values from
// MailType.
constexpr uint16_t QUIT = 1, PLAYER_INFO = 2, DAMAGE = 3, PLAYER_STATE = 4, ENEMY_CREATE = 5,
                   ENEMY_STATE = 6, ENEMY_SLEEP = 7, ENEMY_CLEAR = 8, BGM = 9;

// Encodes with the code under test; only life, remoteId and position vary, and position defaults
// to (3, 4, 0).
std::vector<uint8_t> stateBody(int32_t life, uint16_t id, Vector3 position = {3.0f, 4.0f, 0.0f}) {
  RemoteState s;
  s.index = 0;
  s.time = 0.0;
  s.position = position;
  s.front = Vector3(1.0f, 0.0f, 0.0f);
  s.cursor = Vector3(0.0f, 0.0f, 0.0f);
  s.freeze = 0.0f;
  s.life = life;
  s.remoteId = id;
  std::vector<uint8_t> body(RemoteState::SIZE);
  qel::encode(s, std::span<uint8_t, RemoteState::SIZE>(body.data(), RemoteState::SIZE));
  return body;
}

// A 24-byte damage body with amount little-endian at bytes 16 to 19 and the target id at 20 to 23;
// every other byte is zero except byte 3.
std::vector<uint8_t> damageBody(int32_t amount, int32_t target) {
  std::vector<uint8_t> body(24, 0);
  for (int i = 0; i < 4; ++i) {
    body[16 + size_t(i)] = uint8_t(uint32_t(amount) >> (8 * i));
    body[20 + size_t(i)] = uint8_t(uint32_t(target) >> (8 * i));
  }
  body[3] = 0x3f;  // knock-back x = 0.5
  return body;
}

// Drops the trailing zero padding, splits on CRLF, and sorts, so the checks do not depend on line
// order; a body of "a\r\nb\0\0" gives {"a", "b"}.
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

// Remembers what would play instead of streaming it.
struct Music : qel::BgmPlayer {
  void play(std::string_view path) override { played.emplace_back(path); }
  void stop() override { played.emplace_back("stop"); }
  std::vector<std::string> played;
};

class Mirrors : public testing::Test {
 protected:
  void SetUp() override {
    makeScene();  // makes the program's loop first, which wires the defaults
    // Each test starts with no music current, so what music.played records comes from mails
    // received in that test.
    qel::currentBGM = qel::Bgm::none;
    qel::wire({.bgmPlayer = &music});
  }
  void TearDown() override {
    // The scene is destroyed while the music player is still wired; after that the wiring is
    // cleared.
    bench.reset();
    qel::wire({});
  }

  void makeScene() {
    // Replacing bench destroys the previous scene, so makeScene can be called again inside a test
    // to start over.
    bench = std::make_unique<BehaviourScene>(1.0 / 60.0);
    fighters = SceneFighters::of(bench->scene(), 8);
    // Builds the local fighter with "stand" and "ko" animations and stores it in
    // players->items[i].
    fighters->builder = [this](SceneFighters& f, uint32_t i, Animator::Starter* s) {
      Animator* a = bench->make(behaviour::animations({{"stand"}, {"ko"}}), {}, bench->input());
      a->enter(s);
      f.players->items[i].animator = a;
      return a;
    };
    auto save = qel::SaveData::create(0, wux::text::Tree());
    save->players[0]->name = "kiris";
    // The one local player is named "kiris", the name the player info is expected to carry.
    fighters->add(save, qel::Vector2(0.0f, 0.0f), true);
  }

  void connect(bool host) {
    auto fake = std::make_unique<FakeSocket>();
    // The raw pointer is taken before the move, and scripting goes through it while remote owns
    // the socket.
    socket = fake.get();
    remote.socket = std::move(fake);
    remote.handle = "Mr.X";
    remote.isHost = host;
    qel::RemoteHooks& h = remote.hooks;
    // Only "kovrel" counts as an enemy kind.
    h.isEnemyKind = [](std::string_view kind) { return kind == "kovrel"; };
    h.createRemotePlayer = [this](SceneFighters*, std::string_view character,
                                  std::string_view weapon, std::string_view ring) {
      // Records "character weapon ring" so the tests can check what each avatar was built from.
      built.push_back(std::string(character) + " " + std::string(weapon) + " " + std::string(ring));
      return bench->make(behaviour::animations({{"stand"}, {"ko"}}), {});
    };
    h.createRemotePlayerName = [this](std::string_view handle, Animator*) -> Animator* {
      tags.emplace_back(handle);
      return nullptr;
    };
    // Records "name id rank", and gives each mirrored enemy a life of 100 out of 100.
    h.createEnemy = [this](const qel::RemoteEnemySource& source, SceneFighters*) {
      built.push_back(source.name + " " + std::to_string(source.id) + " " +
                      std::to_string(source.rank));
      Animator* enemy = bench->make(behaviour::animations({{"stand"}, {"ko"}}), {});
      enemy->life = {100, 100};
      return enemy;
    };
    h.createMessageFrame = [this](wux::system::Scene& scene, std::string_view text) {
      messages.emplace_back(text);
      return Animator::create(scene, nullptr, "show", behaviour::animations({{"show", 9.0}}));
    };
  }

  void enter(bool host, const char* location = "f1") {
    connect(host);
    remote.enter(*fighters, location);
  }

  void deliver(std::vector<uint8_t> mail) { socket->deliver(std::move(mail)); }

  std::vector<Animator*> avatars() { return fighters->players->remotePlayers; }
  // Finds the active enemy whose remote id matches; returns nullptr if none does.
  Animator* activeEnemy(uint16_t id) {
    for (const auto& active : fighters->enemies->activeEnemies)
      if (active.animator && active.animator->remote && active.animator->remote->id == id)
        return active.animator;
    return nullptr;
  }

  Remote remote;
  FakeSocket* socket = nullptr;
  std::unique_ptr<BehaviourScene> bench;
  SceneFighters* fighters = nullptr;
  std::vector<std::string> built, tags, messages;
  Music music;
};

TEST_F(Mirrors, EnteringAnActionSceneSendsThePlayerInfoAndHandsOverTheEnemies) {
  for (bool host : {true, false}) {
    SCOPED_TRACE(host ? "host" : "guest");
    // A fresh scene for each role, so the host pass and the guest pass do not share a fighter or
    // sent bytes.
    makeScene();
    Animator* fighter = fighters->players->items[0].animator;
    enter(host);
    auto mails = mailsOf(socket->sent);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].header.type, uint16_t(MailType::playerInfo));
    EXPECT_EQ(lineSet(mails[0].body),
              (std::vector<std::string>{"\t0 woodsword", "\t1 woodring", "equipments",
                                        "location f1", "name kiris", "name_player Mr.X"}));
    EXPECT_TRUE(fighters->online);
    // Only the host drives the enemies; only the guest gets 2 seconds of invincibility on entry.
    EXPECT_EQ(fighters->enemies->drivesEnemies, host);
    EXPECT_EQ(fighter->regist.invincibility, host ? 0.0f : 2.0f);

    // A rebuilt fighter sends the info again; the host's music goes out.
    socket->sent.clear();
    fighters->reloadHook();
    // On the host, changing to the boss music sends a BGM mail whose text is "bgm 5".
    if (host) fighters->enemies->changeBGM(qel::Bgm::boss);
    mails = mailsOf(socket->sent);
    ASSERT_EQ(mails.size(), host ? 2u : 1u);
    EXPECT_EQ(mails[0].header.type, uint16_t(MailType::playerInfo));
    if (host) {
      EXPECT_EQ(lineSet(mails[1].body), std::vector<std::string>{"bgm 5"});
    }
  }
}

TEST_F(Mirrors, OtherPlayersAppearAsAvatarsAndTheirComingsAndGoingsAreShown) {
  enter(false);
  const std::string info = "location f1\r\nname tirmo\r\nname_player $LIB/a;b";
  // States before the player info are dropped: the peer's place is unknown.
  deliver(wire(PLAYER_STATE, stateBody(50, 0), 2));
  bench->frame();
  EXPECT_TRUE(built.empty());

  deliver(wire(PLAYER_INFO, textBody(info), 2));
  deliver(wire(PLAYER_STATE, stateBody(50, 0), 2));
  // The info names no equipment, yet the avatar is built with woodsword and woodring.
  bench->frames(2);
  ASSERT_EQ(built, std::vector<std::string>{"tirmo woodsword woodring"});
  ASSERT_EQ(avatars().size(), 1u);
  Animator* avatar = avatars()[0];
  EXPECT_EQ(avatar->group, qel::CollisionGroup::players);
  EXPECT_EQ(avatar->position, Vector3(3.0f, 4.0f, 0.0f));
  EXPECT_EQ(avatar->life.value, 50u);
  EXPECT_EQ(tags, std::vector<std::string>{"$LIB/a;b"});
  // Markup characters of the handle cannot reach the message window's markup.
  EXPECT_EQ(messages, std::vector<std::string>{"(＄LIB/a；b)と合流したよ"});

  // Off to another floor: the avatar goes and its states are dropped.
  deliver(wire(PLAYER_INFO, textBody("location f2\r\nname tirmo\r\nname_player $LIB/a;b"), 2));
  deliver(wire(PLAYER_STATE, stateBody(50, 0), 2));
  bench->frames(2);
  EXPECT_TRUE(avatars().empty());
  EXPECT_EQ(built.size(), 1u);
  const qel::Location* f2 = qel::findLocation("f2");
  ASSERT_NE(f2, nullptr);
  EXPECT_EQ(messages.back(), "(＄LIB/a；b)は<" + std::string(f2->display) + ">に向かったよ");

  // Back again, then gone for good.
  deliver(wire(PLAYER_INFO, textBody(info), 2));
  deliver(wire(PLAYER_STATE, stateBody(50, 0), 2));
  bench->frames(2);
  ASSERT_EQ(avatars().size(), 1u);
  deliver(wire(QUIT, {}, 2));
  // A quit from peer 4 is still shown, with an empty handle in the parentheses.
  deliver(wire(QUIT, {}, 4));  // never sent its info
  bench->frames(2);
  EXPECT_TRUE(avatars().empty());
  // Both quits leave no peer records.
  EXPECT_EQ(remote.items.size(), 0u);
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[messages.size() - 2], "(＄LIB/a；b)がゲームをやめたよ");
  EXPECT_EQ(messages.back(), "()がゲームをやめたよ");
}

TEST_F(Mirrors, AGuestMirrorsTheHostsEnemiesUntilTheySleepOrAreCleared) {
  enter(false);
  deliver(wire(PLAYER_INFO, textBody("location f1\r\nname kiris"), 1));
  // The BGM mail is sent by peer 1, which is in f1 like the guest, and the music it names is
  // played.
  deliver(wire(BGM, textBody("bgm 5"), 1));  // the host's music, in the host's place
  deliver(wire(ENEMY_CREATE, textBody("id.enemy 3\r\nrank 2\r\nname kovrel"), 1));
  deliver(wire(ENEMY_CREATE, textBody("id.enemy 5\r\nname kovrel"), 1));
  deliver(wire(ENEMY_STATE, stateBody(100, 3, {7.0f, 8.0f, 1.0f}), 1));
  deliver(wire(ENEMY_STATE, stateBody(0, 5), 1));    // status 0 builds nothing
  deliver(wire(ENEMY_STATE, stateBody(100, 9), 1));  // never created
  bench->frames(2);
  EXPECT_EQ(built, std::vector<std::string>{"kovrel 3 2"});
  Animator* enemy = activeEnemy(3);
  ASSERT_NE(enemy, nullptr);
  EXPECT_EQ(enemy->group, qel::CollisionGroup::enemies);
  EXPECT_EQ(enemy->position, Vector3(7.0f, 8.0f, 1.0f));
  EXPECT_EQ(activeEnemy(5), nullptr);
  // Ids 3 and 5 were created, which gives six slots; the state for id 9, which was never created,
  // adds none.
  EXPECT_EQ(remote.enemies.size(), 6u);  // no record for the id never created
  EXPECT_EQ(music.played, std::vector<std::string>{std::string(qel::BGM_PATH[5])});

  // Three states and then the sleep: the three are replayed, then it ends.
  for (int32_t life : {70, 60, 50}) deliver(wire(ENEMY_STATE, stateBody(life, 3), 1));
  deliver(wire(ENEMY_SLEEP, textBody("id.enemy 3"), 1));
  bench->frame();
  for (uint32_t life : {70u, 60u, 50u}) {
    bench->frame();
    ASSERT_EQ(activeEnemy(3), enemy);
    EXPECT_EQ(enemy->life.value, life);
  }
  bench->frames(2);
  EXPECT_EQ(activeEnemy(3), nullptr);

  // A new mirror of another id, then a clear: it ends and the records go.
  deliver(wire(ENEMY_STATE, stateBody(100, 5), 1));
  bench->frames(2);
  ASSERT_NE(activeEnemy(5), nullptr);
  // The clear ends the running mirror of id 5 and empties every enemy record.
  deliver(wire(ENEMY_CLEAR, {}, 1));
  bench->frames(2);
  EXPECT_EQ(activeEnemy(5), nullptr);
  for (const auto& record : remote.enemies) EXPECT_EQ(record, nullptr);
}

TEST_F(Mirrors, GuestsDamageLowersTheHostsEnemyOnce) {
  struct Case {
    const char* name;
    int32_t amount;
    int32_t target;
    uint32_t lifeBefore;
    uint32_t lifeAfter;
    int32_t result;
  };
  const int32_t HIT = qel::CollisionResult::hit, KO = qel::CollisionResult::knockedOut;
  const Case cases[] = {
      {"a hit", 30, 3, 100, 70, HIT},
      {"the last points", 100, 3, 100, 0, KO},
      {"more than all", std::numeric_limits<int32_t>::max(), 3, 100, 0, KO},
      // Negated in 64 bits: a heal up to the maximum, never an overflow.
      {"INT32_MIN", std::numeric_limits<int32_t>::min(), 3, 40, 200, HIT},
      {"another id", 30, 4, 100, 100, 0},
      {"an enemy already knocked out", 30, 3, 0, 0, 0},
  };
  // The host first gets an avatar for peer 2, so the damage can name that avatar as
  // collision.other.
  enter(true);
  deliver(wire(PLAYER_INFO, textBody("location f1\r\nname tirmo"), 2));
  deliver(wire(PLAYER_STATE, stateBody(50, 0), 2));
  bench->frame();
  ASSERT_EQ(avatars().size(), 1u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new enemy with remote id 3 for each case, its life set to the case's value out of 200.
    Animator* enemy = bench->make(behaviour::animations({{"stand"}}), {});
    enemy->remote = std::make_shared<Animator::RemoteController>();
    enemy->remote->id = 3;
    enemy->life = {c.lifeBefore, 200};
    enemy->enter(Vector3(0.0f, 0.0f, 0.0f));
    fighters->enemies->addAnimator(enemy);
    deliver(wire(DAMAGE, damageBody(c.amount, c.target), 2));
    // The second mail targets an id 100 higher, which no enemy has, so the life change shows a
    // single application.
    deliver(wire(DAMAGE, damageBody(c.amount, c.target + 100), 2));
    bench->frame();
    EXPECT_EQ(enemy->life.value, c.lifeAfter);
    EXPECT_EQ(enemy->collision.result, c.result);
    if (c.result != 0) {
      // The knock-back x of 0.5 comes from byte 3 of damageBody.
      EXPECT_EQ(enemy->velocity.x, 0.5f);
      EXPECT_EQ(enemy->collision.other, avatars()[0]);
    }
    // Removing and terminating the enemy means the next case's mail can reach only its own enemy.
    fighters->enemies->removeAnimator(enemy);
    enemy->terminate();
  }
}

TEST_F(Mirrors, RecordsStayBoundedOverManyScenes) {
  size_t enemyRecords = 0;
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    makeScene();
    enter(false);
    deliver(wire(PLAYER_INFO, textBody("location f1"), 1));
    deliver(wire(PLAYER_INFO, textBody("location f1"), 2));
    // Each of 40 ids is created as a kovrel and then given a live state by peer 1.
    for (int id = 0; id < 40; ++id) {
      deliver(
          wire(ENEMY_CREATE, textBody("id.enemy " + std::to_string(id) + "\r\nname kovrel"), 1));
      deliver(wire(ENEMY_STATE, stateBody(100, uint16_t(id)), 1));
    }
    deliver(wire(PLAYER_STATE, stateBody(50, 0), 2));
    bench->frames(3);
    EXPECT_EQ(fighters->enemies->activeEnemies.size(), 40u);
    EXPECT_EQ(avatars().size(), 1u);
    enemyRecords = std::count_if(remote.enemies.begin(), remote.enemies.end(),
                                 [](const auto& e) { return e != nullptr; });
    // One record for each of the 40 created enemies.
    EXPECT_EQ(enemyRecords, 40u);
    deliver(wire(ENEMY_CLEAR, {}, 1));
    bench->frames(2);
    EXPECT_TRUE(fighters->enemies->activeEnemies.empty());
    // Peers 1 and 2 remain after the clear, since neither quit.
    EXPECT_EQ(remote.items.size(), 2u);
    // Across all eight rounds there stay 40 slots for ids 0 to 39, all empty after the clear, so
    // the records do not grow from scene to scene.
    EXPECT_EQ(remote.enemies.size(), 40u);
    for (const auto& e : remote.enemies) EXPECT_EQ(e, nullptr);
  }
}

}  // namespace
