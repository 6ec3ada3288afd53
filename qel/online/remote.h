// qel.remote: the client's side of an online session. One Remote per client
// (owned by the start-up code) holds the connection to the relay server, the
// records of the other players (peers) and of the enemies the host drives,
// each with a jitter buffer of received states, and sends every mail the
// client produces. Offline no Remote exists and callers skip all of this.
// Nothing here blocks: the socket queues what the system does not take. The
// per-frame senders (player and enemy states) allocate nothing. Records are
// heap records that the mirrored animators share through their receive
// callables, so removing a record never leaves an animator reading freed
// memory. Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qel/core/animator.h"
#include "qel/core/bgm.h"
#include "qel/core/remotestate.h"
#include "qel/online/mailheader.h"
#include "wux/base/curry.h"
#include "wux/math/vector.h"

namespace wux::system {
class Scene;
class Socket;
}  // namespace wux::system

namespace qel {

struct SceneFighters;
struct EnemySource;

// The body of a damage mail: 24 little-endian bytes.
struct RemoteDamage {
  static constexpr size_t SIZE = 24;

  Vector3 knockback{0.0f, 0.0f, 0.0f};
  float freezeTime = 0.0f;
  int32_t amount = 0;
  int32_t targetId = 0;

  void encode(std::span<uint8_t, SIZE> out) const;
  static RemoteDamage decode(std::span<const uint8_t, SIZE> in);
};

// What an enemy-create mail carries of the host's enemy source: the network
// id, the level, the kind and the flag item it drops (empty for none).
struct RemoteEnemySource {
  uint16_t id = 0;
  uint32_t rank = 0;
  std::string name;
  std::string flag;
};

// The jitter buffer of one mirrored animator. A fresh or cleared buffer
// plays its first state at once; once it has run dry it waits until
// REFILL states are queued; a backlog of BACKLOG or more is reported as
// `more`, so the mirror drains it to BACKLOG - 1 in one frame.
struct RemoteStates {
  static constexpr uint32_t CAPACITY = 64;
  static constexpr uint32_t REFILL = 4;
  static constexpr uint32_t BACKLOG = 32;

  RemoteState ring[CAPACITY];
  uint32_t head = 0;
  uint32_t count = 0;
  bool buffering = false;

  // Queues a copy; a state arriving at CAPACITY queued states is dropped.
  void addState(const RemoteState& state);
  // The oldest queued state (valid until the next addState), or null while
  // buffering or after running dry.
  RemoteState* getRemoteState(bool& more);
  void clear();
  bool isFull() const { return count == CAPACITY; }
};

// What the session builds through other layers: the players and enemies
// layers fill their hooks by default; the scenes layer (message windows,
// flag items) fills its own at start-up. An empty hook makes the session
// drop what needs it.
struct RemoteHooks {
  // The avatar of a peer: a fighter of that character with that weapon and
  // ring (keys known to the tables), not entered.
  wux::base::Delegate<Animator*(SceneFighters*, std::string_view character, std::string_view weapon,
                                std::string_view ring)>
      createRemotePlayer;
  // The name tag that follows an avatar.
  wux::base::Delegate<Animator*(std::string_view handle, Animator* avatar)> createRemotePlayerName;
  // Whether the enemy table holds a kind.
  wux::base::Delegate<bool(std::string_view kind)> isEnemyKind;
  // A mirrored enemy built from the host's source, not entered.
  wux::base::Delegate<Animator*(const RemoteEnemySource&, SceneFighters*)> createEnemy;
  // A message window showing the frame-markup text in the scene, not entered.
  wux::base::Delegate<Animator*(wux::system::Scene&, std::string_view text)> createMessageFrame;
  // Whether a name is a flag item (a key of the flag-item table).
  wux::base::Delegate<bool(std::string_view name)> isFlagItem;
  // Called once when a session that was connected loses its server (the
  // window's title drops "(Online)").
  wux::base::Delegate<void()> sessionEnded;
};

// The hooks of the layers below the session that have landed.
RemoteHooks defaultRemoteHooks();

// A handle or other peer text made safe for frame markup: "$" and ";" become
// their full-width forms, so the text can neither name a texture nor end a
// markup field.
std::string escapeMarkup(std::string_view text);

struct Remote {
  // The longest handle sent, in bytes (cut at a character boundary).
  static constexpr size_t MAX_HANDLE = 255;
  // The address that gives a client the host role.
  static constexpr std::string_view HOST_ADDRESS = "127.0.0.1";

  struct Item {
    uint32_t id = 0;  // the peer's full server id
    std::string location;
    std::string character;
    std::string handle;
    std::array<std::string, 2> equipments;
    std::shared_ptr<RemoteStates> states = std::make_shared<RemoteStates>();
    // The avatar in the current action scene, or null.
    Animator* avatar = nullptr;
  };

  struct EnemyItem {
    // Made when its mirror is built, so a record alone costs little.
    std::shared_ptr<RemoteStates> states;
    RemoteEnemySource source;
  };

  Remote();
  ~Remote();
  Remote(const Remote&) = delete;
  Remote& operator=(const Remote&) = delete;

  // Readies the socket layer and connects; a connection that cannot be made
  // is reported on standard error, sets startFailure and leaves a session
  // that receives nothing.
  void start(std::string_view handle, uint16_t port, std::string_view host);
  // Closes the connection and stops the socket layer.
  void stop();

  // Reads mails in a title or movie scene (no fighters). The first scene
  // entered after a failed start shows startFailure in a message window.
  Remote* enter(wux::system::Scene& scene);
  // Joins an action scene: reads and applies mails, sends the player info
  // now and whenever a local fighter is rebuilt, hands the enemies to the
  // host and makes a guest's fighters invincible for GUEST_INVINCIBILITY.
  Remote* enter(SceneFighters& fighters, std::string_view location);
  static constexpr float GUEST_INVINCIBILITY = 2.0f;

  // The peer with server id 1, or null.
  Item* host();
  // The peer's record, made when missing.
  Item* getItem(uint32_t id);
  void removeItem(const Item* item);
  // The enemy's record, made when missing.
  EnemyItem* getEnemyItem(uint16_t id);
  void clearEnemyItems();
  void playHostBGM();

  // Sends a text body padded with zero bytes to a multiple of 8.
  void send(MailType type, std::string_view text);
  // Sends a header and the body as one block. A body longer than
  // MAX_MAIL_BODY is never sent (one line on standard error).
  void send(MailType type, std::span<const uint8_t> body);

  void attack(int32_t amount, Vector3 knockback, float freezeTime, int32_t targetId);
  void onBGMChange(Bgm bgm);
  void enemyClear();
  void enemyCreate(const RemoteEnemySource& source);
  // The host's enemy: its id, level, kind and flag item travel.
  void enemyCreate(const EnemySource& source);
  void enemyStart(Animator* enemy);
  void enemySleep(Animator* enemy);
  void sendPlayerState(RemoteState* state);
  void sendEnemyState(RemoteState* state);

  // One receive into buffer: the bytes received, empty when nothing waits,
  // the connection is gone or buffer is empty.
  std::span<uint8_t> readFromSocket(std::span<uint8_t> buffer);
  // Ends the connection after a fault of the peer stream, with one line on
  // standard error and SESSION_ENDED_NOTICE for the player.
  void closeConnection(std::string_view reason);
  static constexpr std::string_view SESSION_ENDED_NOTICE =
      "サーバーとのつながりが切れたので、\nここからはひとりで遊ぶよ";

  uint32_t port = 0;
  std::string handle;
  std::vector<std::unique_ptr<Item>> items;         // in order of first mail
  std::vector<std::unique_ptr<EnemyItem>> enemies;  // by enemy id; null when unused
  std::unique_ptr<wux::system::Socket> socket;      // null when not connected
  bool isHost = false;
  // The player's notice (frame markup, two lines) that start() could not
  // reach the relay server; empty when it could.
  std::string startFailure;
  bool startFailureShown = false;
  // How long that notice stays, in seconds; the address in it is cut to
  // MAX_SHOWN_HOST bytes.
  static constexpr double START_FAILURE_TIME = 8.0;
  static constexpr size_t MAX_SHOWN_HOST = 40;
  Bgm hostBgm = Bgm::none;
  MailBuffer buffer;
  RemoteHooks hooks = defaultRemoteHooks();

 private:
  void sendState(MailType type, const RemoteState& state);
  // One mail assembled in place, so state mails allocate nothing.
  std::array<uint8_t, MailHeader::SIZE + RemoteState::SIZE> stateMail_{};
  std::vector<uint8_t> mail_;
};

}  // namespace qel
