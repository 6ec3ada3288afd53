// qel.attackchains: the one transition table that leads every player
// fighter through the attack chains of all weapon classes. A weapon only
// chooses where a fighter stands, runs and enters the table (PlayerEntries);
// from there the shared rows reach that class's animations only. Rows of a
// few unique weapons join when the builder hands in their records'
// predicates. The table is built once per fighter and owns nothing but its
// predicates; the per-fighter records they read belong to the fighter.
// The order of the rows matters: per animation the first row that holds wins.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/core/transitions.h"
#include "qel/core/units.h"

namespace qel {

inline constexpr std::array<std::string_view, 6> STAND_ANIMATIONS = {
    "stand", "run", "stand_greatsword", "run_greatsword", "stand_scythe", "run_scythe"};
// Indexed by Equipment::Type; a ring (8) never stands first.
inline constexpr std::array<std::string_view, 9> ATTACK_MOTION = {
    "strike0",         "shot", "volmitar_l", "twinblade_l0", "greatsword_l", "dagger_l", "doll_l",
    "onehandsword_l0", ""};
inline constexpr std::array<std::string_view, 9> SUB_MOTION = {
    "counter0",     "chargeshot0",    "volmitar_r",
    "twinblade_r0", "greatsword_r",   "dagger_r",
    "doll_r",       "onehandsword_r", ""};

// Where a weapon's fighter stands, runs, and enters on the left (attack)
// and right (special) buttons.
struct PlayerEntries {
  std::string stand;
  std::string run;
  std::string left;
  std::string right;

  friend bool operator==(const PlayerEntries&, const PlayerEntries&) = default;
};

// The entries of a weapon type (0..7) and item key; a type outside 0..7
// throws std::invalid_argument.
PlayerEntries playerEntries(int32_t type, std::string_view key);

struct AttackChainSource {
  int32_t type = 0;
  std::string key;
  PlayerEntries entries;
  // The grave-tablet level of "sotobaff" (record and reset); empty
  // predicates always hold.
  Predicate sotobaLevel;
  Predicate sotobaReset;
  // The killer-dagger state: both set adds its rows in place of the plain
  // left entry rows.
  Predicate daggerFree;
  Predicate daggerCross;
  // The combo counter's judge; used by the "tirmo" twinblade.
  Predicate combo;
};

// A row that opens at a frame of the animations it leaves: the frame must
// come before each of them ends.
struct ChainLink {
  std::vector<std::string> from;
  std::string to;
  double frame = 1.0;
};

// The table; each row that opens at a frame is also noted in links.
std::vector<TransitionSource> attackChains(const AttackChainSource& source,
                                           std::vector<ChainLink>* links = nullptr);

}  // namespace qel
