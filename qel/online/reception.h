// qel.remote reception: every scene of an online client carries one
// RemoteUpdater task that reads what the relay server delivered, decodes each
// complete mail into a Mail and applies it: peer records, the avatars of other
// players, the enemies the host drives, damage reported by guests, the host's
// music and short messages. Title and movie scenes have no fighters: there
// the updater keeps the records current and drops what needs a scene.
// Every byte comes from a peer: a mail that is short, does not parse, names
// an unknown table key or an id out of range is dropped, never trusted; a
// mail longer than the receive buffer ends the session. Decoding a state or
// damage mail allocates nothing. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "qel/online/remote.h"

namespace qel {

// One decoded mail, built afresh for each mail and not kept.
struct Mail {
  uint32_t from = 0;
  // The enemy or state id the body carries (0 when it has none).
  int32_t id = 0;
  // A MailType, or 0 for a type outside the table or a body to drop.
  int32_t type = 0;
  // playerInfo
  std::string location;
  std::string character;
  std::string handle;
  std::array<std::string, 2> equipments;
  // damage
  RemoteDamage damage;
  // playerState and enemyState, copied out of the body
  RemoteState state;
  // enemyCreate
  RemoteEnemySource enemy;
  // bgm
  Bgm bgm = Bgm::none;

  // Decodes; false (and type 0) when the mail is to be ignored. The hooks
  // say which enemy kinds and flag items exist.
  bool initialize(const MailHeader& header, std::span<const uint8_t> body,
                  const RemoteHooks& hooks);
};

// Whether a flag may travel with an enemy: a flag item or the flag of a
// named enemy of the locations table.
bool isKnownEnemyFlag(std::string_view flag, const RemoteHooks& hooks);

struct RemoteUpdater {
  Remote* remote = nullptr;
  SceneFighters* fighters = nullptr;  // null in title and movie scenes
  std::string location;               // empty in title and movie scenes

  // The task: reads and applies every mail that has arrived; always 0.
  int32_t execute(int32_t state);
  void onReceiveMail(const Mail& mail);
  Animator* findRemotePlayer(Remote::Item& item);
  bool terminateRemotePlayer(Remote::Item& item);
  Animator* findRemoteEnemy(Remote::EnemyItem& item);
  void showRemoteMessage(std::string_view text);
  // Sends the player info of the scene's first local player.
  void onReload();

  // How long a remote message stays, in seconds.
  static constexpr double MESSAGE_TIME = 2.0;

 private:
  void onQuit(const Mail& mail);
  void onPlayerInfo(const Mail& mail);
  void onDamage(const Mail& mail);
  void onPlayerState(const Mail& mail);
  void onEnemyState(const Mail& mail);
  void onEnemySleep(const Mail& mail);
  void onEnemyClear();
  void onBgm(const Mail& mail);
  Animator* buildRemotePlayer(Remote::Item& item, const RemoteState& state);
  Animator* buildRemoteEnemy(Remote::EnemyItem& item, const RemoteState& state);
  bool inHostLocation();
};

}  // namespace qel
