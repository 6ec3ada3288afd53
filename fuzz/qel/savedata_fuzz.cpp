// Reads arbitrary bytes as a save file the way the title menu does (byte-order
// mark and trailing blanks ignored, then the slot's validation), then writes
// the slot's tree and reads it again. Whatever arrives, every party member
// wears a weapon and a ring, is a roster character, every value of a file
// the validation passes is kept, and a second round trip keeps the slot as it
// was, also when a text editor added a byte-order mark and blanks after every
// value.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "qel/state/characters.h"
#include "qel/state/locations.h"
#include "qel/state/player.h"
#include "qel/state/savefile.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void checkSlot(const qel::SaveData& s) {
  for (const auto& p : s.players) {
    check(p != nullptr);
    check(p->equipment[0].base && p->equipment[0].isWeapon());
    check(p->equipment[1].base && !p->equipment[1].isWeapon());
    check(qel::findCharacter(p->name) != nullptr);
  }
  for (const auto& e : s.freeItems) check(e.base != nullptr);
  for (const auto& e : s.undefinedItems) check(e.item.base != nullptr);
  check(s.playtime >= 0);
  check(s.potal.name.empty() || qel::findLocation(s.potal.name) != nullptr);
  (void)s.name();
}

// The values of the input that read are the slot's.
void checkKept(const wux::text::Tree& tree, const qel::SaveData& s) {
  int32_t playtime = 0;
  if (tree.tryGet("playtime", playtime)) check(s.playtime == (playtime < 0 ? 0 : playtime));
  uint32_t money = 0;
  if (tree.tryGet("money", money)) check(s.money == money);
  for (size_t i = 0; i < s.potions.size(); ++i) {
    uint32_t count = 0;
    if (tree.at("potions").tryGet("potion" + std::to_string(i), count)) check(s.potions[i] == count);
  }
  check(s.subquest == tree.get("subquest", ""));
  std::string_view player = tree.get("player", "dalvek");
  if (qel::findCharacter(player)) check(s.players[0]->name == player);
  std::string_view potal = tree.at("potal").get("name", "");
  if (qel::findLocation(potal)) check(s.potal.name == potal);
}

void checkSame(const qel::SaveData& a, const qel::SaveData& b) {
  check(a.money == b.money && a.playtime == b.playtime);
  check(a.freeItems == b.freeItems);
  check(a.undefinedItems == b.undefinedItems);
  check(a.potions == b.potions);
  check(a.flags.list == b.flags.list);
  check(a.subquest == b.subquest);
  check(a.potal.name == b.potal.name);
  for (size_t i = 0; i < a.players.size(); ++i) {
    check(a.players[i]->name == b.players[i]->name);
    check(a.players[i]->equipment == b.players[i]->equipment);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const wux::text::Tree tree = qel::readSaveTree(text);
  const bool whole = qel::saveDamage(tree).empty();
  auto first = qel::SaveData::create(0, tree);
  checkSlot(*first);
  // A damaged file is never loaded; a whole one keeps every value.
  if (whole) checkKept(tree, *first);
  const wux::text::Tree saved = first->createTree();
  check(qel::saveDamage(saved).empty());
  auto second = qel::SaveData::create(0, saved);
  checkSlot(*second);
  checkSame(*first, *second);

  std::string edited = "\xEF\xBB\xBF" + saved.toString();
  for (size_t at = edited.find("\r\n"); at != std::string::npos; at = edited.find("\r\n", at + 3))
    edited.insert(at, " ");
  const wux::text::Tree reread = qel::readSaveTree(edited + "\t");
  check(qel::saveDamage(reread).empty());
  checkSame(*second, *qel::SaveData::create(0, reread));
  return 0;
}
