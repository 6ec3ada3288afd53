/*
 * Checks player information that comes from a peer before a mirrored fighter is built.
 * remotePlayerSource swaps an unknown character for the substitute and an unknown item key for its
 * slot's default, then runs unfit. createRemotePlayer repeats both checks on whatever source it is
 * handed, so a source filled elsewhere gets the same treatment. A failed check logs through
 * logDropped and yields nothing. The name tag is a separate animator synced to the fighter.
 */
#include "qel/players/remoteplayer.h"

#include <cstdio>
#include <utility>

#include "qel/renderers/nametag.h"
#include "qel/state/characters.h"

namespace qel {

namespace {

constexpr std::string_view SUBSTITUTE_CHARACTER = "brakkel";

Equipment itemOrDefault(std::string_view key, size_t slot) {
  const Equipment::Base* base = findEquipment(key);
  // slot must be 0 or 1. If the default key is also missing, base stays null and unfit rejects the
  // item.
  return Equipment(base != nullptr ? base : findEquipment(DEFAULT_EQUIPMENT[slot]));
}

// Why the items cannot make a fighter, or null when they can.
const char* unfit(const std::array<Equipment, 2>& items) {
  if (items[0].base == nullptr || !items[0].isWeapon()) return "the first item is not a weapon";
  if (items[1].base == nullptr || items[1].type() != Equipment::Type::ring)
    return "the second item is not a ring";
  return nullptr;
}

void logDropped(std::string_view character, const std::array<Equipment, 2>& items,
                const char* why) {
  // %.*s takes explicit lengths because a string_view need not end in a null character; an item
  // without a base prints as empty.
  std::fprintf(
      stderr, "qel.remoteplayer: player information of %.*s (%.*s, %.*s) dropped: %s\n",
      int(character.size()), character.data(), int(items[0].base ? items[0].mesh().size() : 0),
      items[0].base ? items[0].mesh().data() : "", int(items[1].base ? items[1].mesh().size() : 0),
      items[1].base ? items[1].mesh().data() : "", why);
}

}  // namespace

std::optional<RemotePlayerSource> remotePlayerSource(SceneFighters* fighters,
                                                     std::string_view character,
                                                     std::string_view weapon,
                                                     std::string_view second) {
  RemotePlayerSource s;
  s.fighters = fighters;
  s.character = findCharacter(character) != nullptr ? character : SUBSTITUTE_CHARACTER;
  s.equipment = {itemOrDefault(weapon, 0), itemOrDefault(second, 1)};
  if (const char* why = unfit(s.equipment)) {
    logDropped(s.character, s.equipment, why);
    return std::nullopt;
  }
  return s;
}

Animator* createRemotePlayer(const PlayerHooks& hooks, const RemotePlayerSource* source) {
  if (source == nullptr || source->fighters == nullptr) return nullptr;
  // The character names files: only a roster name may reach the builder.
  const std::string_view character = findCharacter(source->character) != nullptr
                                         ? std::string_view(source->character)
                                         : SUBSTITUTE_CHARACTER;
  // The equipment is checked again here because the source may not have come from
  // remotePlayerSource.
  if (const char* why = unfit(source->equipment)) {
    logDropped(character, source->equipment, why);
    return nullptr;
  }
  Animator* fighter = createPlayer(hooks, source->fighters, character, source->equipment,
                                   CookBonus{}, Animator::Event());
  // The rate is set after createPlayer, so it overrides whatever rate the builder gave.
  fighter->regist.rate = Fraction{0, 1};
  return fighter;
}

Animator* createRemotePlayer(const RemotePlayerSource* source) {
  return createRemotePlayer(playerHooks(), source);
}

Animator* createRemotePlayerName(std::string name, Animator* player) {
  Animator* tag =
      Animator::create(*player->scene, nullptr, "stand", remotePlayerName(std::move(name)));
  tag->sync(player);
  return tag;
}

}  // namespace qel
