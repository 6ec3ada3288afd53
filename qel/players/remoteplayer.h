// qel.remoteplayer: the mirror of another machine's player in an online
// session: a fighter built like a local one, driven by the state mails the
// session feeds it instead of input, taking no damage here (its life is
// its own machine's business), with a name tag above it. Player
// information comes from a peer, so it is made safe before anything is
// built: unknown names take the substitutes of the player-information
// mail, and what still cannot be a fighter is dropped with a log line,
// never a crash or a path the peer chose. The scene owns what is built.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "qel/core/animator.h"
#include "qel/players/fighter.h"
#include "qel/state/equipment.h"
#include "qel/state/scenefighters.h"

namespace qel {

struct RemotePlayerSource {
  SceneFighters* fighters = nullptr;
  std::array<Equipment, 2> equipment;  // the weapon, then the second item
  std::string character;
};

// The source of a mirrored fighter from the texts of a player-information
// mail: a character that is no roster key becomes "brakkel", an item key
// the catalogue lacks the default item of its slot. A first item that is
// not a weapon or a second that is not a ring gives nothing and a line on
// the standard error stream.
std::optional<RemotePlayerSource> remotePlayerSource(SceneFighters* fighters,
                                                     std::string_view character,
                                                     std::string_view weapon,
                                                     std::string_view second);

// The mirrored fighter (not entered): built with a neutral cooking bonus and
// a knock-out that calls nothing, its damage rate 0/1, so an attack meeting
// it here counts as guarded. A source that cannot be a fighter (checked as
// remotePlayerSource does) gives null and a log line.
Animator* createRemotePlayer(const PlayerHooks& hooks, const RemotePlayerSource* source);
Animator* createRemotePlayer(const RemotePlayerSource* source);
// The name tag over player, synced to it (not entered).
Animator* createRemotePlayerName(std::string name, Animator* player);

}  // namespace qel
