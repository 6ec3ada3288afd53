// qel.player: the save slots. A SaveData is one party's progress (play time,
// money, items, potions, return point, side quest, flags and the two party
// members); it is written as a text tree to "$HOME/.qel/save<n>.txt" through
// the atomic file replace, so a crash or a full disk leaves the old file or
// the new one, whole, and a save that cannot be written reports failure.
// Reading never trusts the file: unknown items are skipped, misplaced ones
// moved to the carried items, unknown characters replaced by the defaults.
// The per-scene SaveDatas lists every slot file; one damaged slot never hides
// the others and its number is never handed out for a new game, nor is the
// number of a slot whose file could not be made there. A game holds the slot
// it plays (a lock file beside it, given up by the system when the game ends,
// however it ends), so two games sharing a save folder never play, and write,
// one slot unseen: the title refuses a slot another running game holds.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qel/core/capacity.h"
#include "qel/core/flags.h"
#include "qel/state/characterstatus.h"
#include "qel/state/equipment.h"
#include "wux/base/curry.h"
#include "wux/file/path.h"
#include "wux/text/tree.h"

namespace wux::system {
class Scene;
}

namespace qel {

struct Animator;

// Returns the fighter currently built for a party member.
using FighterGetter = wux::base::Delegate<Animator*()>;
// Binds an input device to a fighter when it is first built.
using InputBinder = wux::base::Delegate<void(FighterGetter)>;

// The default binder: the mouse and keyboard of the fighter's scene.
void assignMouseToAnimator(FighterGetter getter);

struct Player {
  // Slot 0 a weapon, slot 1 a ring.
  std::array<Equipment, 2> equipment;
  // Empty: the partner AI drives the fighter.
  InputBinder inputBinder;
  CookBonus cookBonus;
  // Only value / max is used; 1 / 1 is full life.
  Capacity life{1, 1};
  std::string name;

  // Slot i takes items[i], or DEFAULT_EQUIPMENT[i] when items is shorter.
  static std::shared_ptr<Player> make(std::string_view name, std::span<const Equipment> items,
                                      InputBinder binder);
  // The items of the member's child of a "characters" subtree.
  static std::shared_ptr<Player> fromTree(const wux::text::Tree& characters, std::string_view name,
                                          InputBinder binder);
  wux::text::Tree createTree() const;
};

wux::text::Tree createItemTree(std::span<const Equipment> items);
// Stops at the first position without children; unknown keys are skipped.
std::vector<Equipment> loadItems(const wux::text::Tree& list);
wux::text::Tree createUndefinedItemTree(std::span<const UndefinedEquipment> items);
std::vector<UndefinedEquipment> loadUndefinedItems(const wux::text::Tree& list);
wux::text::Tree createPotionTree(std::span<const uint32_t> counts);
std::span<uint32_t> loadPotionCounts(const wux::text::Tree& tree, std::span<uint32_t> counts);

// The current wall-clock second, cut to 32 bits.
int32_t wallClockSecond();

struct SaveData {
  // Where the party returns to in a dungeon.
  struct Potal {
    std::string name;
    float x = 0;
    float y = 0;

    wux::text::Tree createTree() const;
    void load(const wux::text::Tree& tree);
  };

  static constexpr uint32_t SAVE_ATTEMPTS = 10;

  // In the equip list's order whatever order the file holds them in.
  CarriedItems freeItems;
  std::array<std::shared_ptr<Player>, 2> players;
  int32_t timeReference = 0;
  Potal potal;
  // Seconds played up to the last save; 0 marks a slot never saved.
  int32_t playtime = 0;
  uint32_t money = 0;
  uint32_t index = 0;
  std::array<uint32_t, POTION_KINDS> potions{};
  Flags flags;
  std::string subquest;
  std::vector<UndefinedEquipment> undefinedItems;
  // This game's hold on the slot while it plays it; empty until claim().
  std::shared_ptr<wux::file::FileLock> hold;

  // The slot read from its file; null when the file does not exist. An
  // unreadable file raises wux::file::FileError.
  static std::shared_ptr<SaveData> open(uint32_t index);
  // A slot filled from tree (an empty tree is a new game).
  static std::shared_ptr<SaveData> create(uint32_t index, const wux::text::Tree& tree);
  static wux::file::Path pathOf(uint32_t index);
  // The slot's lock file, "$HOME/.qel/save<n>.lock".
  static wux::file::Path lockPathOf(uint32_t index);

  // Takes the slot for this game until the record goes (or hold is reset):
  // false when another running game holds it. Where no lock file can be made
  // (no home folder, a folder that cannot be written) the slot is taken
  // unguarded, said on the error output: its save then says what it cannot
  // write.
  bool claim();

  void load(const wux::text::Tree& tree);
  wux::text::Tree createTree() const;
  // Adds the elapsed play time and writes the file, checking it by reading it
  // back. false, after the attempts and a message, when it could not be written.
  bool save();
  void remove();
  // "DATA01 <character> プレイ時間=01:02".
  std::string name() const;
  // Wall-clock seconds since timeReference, never negative.
  int32_t elapsedtime() const;
  void removeItem(uint32_t k);
  void removeUndefinedItem(uint32_t k);
};

struct SaveDatas {
  static constexpr uint32_t MAX_COUNT = 32;
  static constexpr uint32_t NO_INDEX = 0xFFFFFFFFu;

  // Readable slots in ascending order.
  std::vector<std::shared_ptr<SaveData>> list;
  // Slot numbers whose file exists but could not be read: kept from reuse.
  uint32_t damaged = 0;
  // Slot numbers without a file where none can be made (a link whose target's
  // folder is missing): never chosen for a new game.
  uint32_t unwritable = 0;

  // The scene's list ("savedatas"), read on first use.
  static SaveDatas* of(wux::system::Scene& scene);
  void initialize(wux::system::Scene& scene);
  void initialize();
  // The lowest slot number in use by neither a listed, a damaged nor an
  // unwritable slot; NO_INDEX when all 32 are taken.
  uint32_t freeIndex() const;
  // A new game in the lowest free slot that no other running game holds,
  // claimed; null when there is none. `passed` gets the free slot numbers
  // before it that other games hold.
  std::shared_ptr<SaveData> createNew(std::vector<uint32_t>* passed = nullptr);
  // The listed slot k claimed for this game and read again, so that what
  // another game saved there since the list was read is played on, not
  // written over; it replaces the listed record. Null when another running
  // game holds it (or its file can no longer be read).
  std::shared_ptr<SaveData> claim(size_t k);
  void remove(const std::shared_ptr<SaveData>& s);
};

}  // namespace qel
