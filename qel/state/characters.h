// qel.characters: the roster of the 45 characters. A party member, a save
// slot's main character and a camp character are all named by a roster name;
// an entry gives the display name, where and on which flag the character
// stands in the camp or the tavern, and its talk tree. Static, read-only
// data filled once; nothing here builds animators (the camp does).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "qel/core/flags.h"
#include "wux/math/vector.h"

namespace qel {

struct Character {
  // One node of a talk tree: a leaf has lines; a group applies when its
  // talker talks, its flag is owned, or it has neither.
  struct Item {
    std::vector<std::string_view> lines;
    std::string_view talker;
    std::string_view flag;
    std::vector<Item> children;
  };

  std::string_view name;
  std::string_view display;
  std::string_view location;
  std::string_view flag;
  wux::math::Vector3 position;
  wux::math::Vector3 direction;
  std::vector<Item> talk;
};

// The roster in its fixed order.
const std::vector<Character>& characterList();
// The entry of a roster name, or null.
const Character* findCharacter(std::string_view name);

// The line shown when no node of a tree applies.
inline constexpr std::string_view NO_TALK = "本文なし";

// The lines a character says to the character talker, given the flags of
// the first player's slot; {NO_TALK} when nothing applies.
std::vector<std::string_view> talkLines(std::span<const Character::Item> tree,
                                        std::string_view talker, const Flags& flags);

// Nodes of a tree, all levels.
uint32_t countNodes(std::span<const Character::Item> tree);

}  // namespace qel
