// Reads arbitrary bytes as a save file the way the title menu does (text
// tree, then the slot's validation), then writes the slot's tree and reads
// it again. Whatever arrives, every party member wears a weapon and a ring,
// is a roster character, and a second round trip keeps the slot as it was.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "qel/state/characters.h"
#include "qel/state/locations.h"
#include "qel/state/player.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  wux::text::Tree tree = wux::text::Tree::fromText(text);
  auto first = qel::SaveData::create(0, tree);
  checkSlot(*first);
  auto second = qel::SaveData::create(0, first->createTree());
  checkSlot(*second);
  check(second->money == first->money && second->playtime == first->playtime);
  check(second->freeItems == first->freeItems);
  check(second->undefinedItems == first->undefinedItems);
  check(second->potions == first->potions);
  check(second->flags.list == first->flags.list);
  for (size_t i = 0; i < first->players.size(); ++i) {
    check(second->players[i]->name == first->players[i]->name);
  }
  return 0;
}
