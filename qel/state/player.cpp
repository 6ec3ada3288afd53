#include "qel/state/player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <map>
#include <type_traits>
#include <utility>

#include "qel/core/animator.h"
#include "qel/core/input.h"
#include "qel/core/notices.h"
#include "qel/core/scenekeys.h"
#include "qel/state/characters.h"
#include "qel/state/locations.h"
#include "qel/state/savefile.h"
#include "wux/file/tree_path.h"
#include "wux/system/scene.h"
#include "wux/text/convert.h"
#include "wux/text/ctype.h"

using wux::file::Path;
using wux::text::printable;
using wux::text::Tree;

namespace qel {

namespace {

constexpr std::string_view DEFAULT_MAIN = "dalvek";
constexpr std::string_view DEFAULT_PARTNER = "pembrik";

// One line on standard error; values in it are printable() already, so a
// byte of the file never cuts or bends the line.
void diagnostic(const std::string& text) {
  const std::string line = "qel.player: " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// A value of the file as a message quotes it.
std::string quoted(std::string_view value) { return "\"" + printable(value) + "\""; }

// "DATA04" for slot 3, as the slot list labels it.
std::string slotLabel(uint32_t index) {
  char label[16];
  std::snprintf(label, sizeof label, "DATA%02u", index + 1);
  return label;
}
// "save3.txt": the slot's file as the player finds it in the save folder.
std::string fileName(uint32_t index) { return "save" + std::to_string(index) + ".txt"; }

std::string itemKey(size_t i) { return "item" + std::to_string(i); }

// A number of the file read into its field: decimal integers only within
// the field's own range (no negative count wraps), reals within float's.
template <class T>
bool convertNumber(const std::string& text, T& out) {
  if constexpr (std::is_floating_point_v<T>) {
    long double value = 0;
    return wux::text::tryToReal(text, value) && wux::text::tryNarrowReal(value, out);
  } else {
    int64_t value = 0;
    if (!wux::text::tryToInteger(text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
                                 value))
      return false;
    out = T(value);
    return true;
  }
}

// A value the file holds but that does not fit its field is reported and
// replaced (a slot read from its file never gets here: such a file is damaged).
template <class T>
T readNumber(const Tree& tree, std::string_view key, T fallback) {
  T value = fallback;
  if (tree.has(key) && !convertNumber(tree.at(key).value(), value)) {
    diagnostic("bad value " + quoted(tree.at(key).value()) + " of " + std::string(key) +
               " read as " + std::to_string(fallback));
    return fallback;
  }
  return value;
}

template <class Item, class Make>
std::vector<Item> loadList(const Tree& list, Make make) {
  std::vector<Item> items;
  for (size_t i = 0;; ++i) {
    const Tree& child = list.at(itemKey(i));
    if (child.children().empty()) break;
    std::string_view key = child.get("name", "woodsword");
    const Equipment::Base* base = findEquipment(key);
    if (!base) {
      diagnostic("unknown item " + quoted(key) + " skipped");
      continue;
    }
    Equipment e(base);
    e.attackSkillCode = std::string(child.get("attackskill", ""));
    e.freeSkillCode = std::string(child.get("freeskill", ""));
    items.push_back(make(std::move(e)));
  }
  return items;
}

Tree itemTree(const Equipment& e) {
  Tree t;
  t.set("name", e.mesh());
  t.set("attackskill", e.attackSkillCode);
  t.set("freeskill", e.freeSkillCode);
  return t;
}

// The keys every save writes: a file without one of them was cut short or is
// no save at all.
constexpr std::string_view REQUIRED_KEYS[] = {"playtime", "money", "player", "cp0", "characters"};

// Every number a save holds, with the field it is read into: a value outside
// that field's range damages the file as a value that is no number does.
struct SaveNumber {
  std::string_view parent;  // empty for a top-level key
  std::string_view key;
  enum Field { signed32, unsigned32, real32 } field;
};
constexpr SaveNumber SAVE_NUMBERS[] = {
    {"", "playtime", SaveNumber::signed32},
    {"", "money", SaveNumber::unsigned32},
    {"potions", "potion0", SaveNumber::unsigned32},
    {"potions", "potion1", SaveNumber::unsigned32},
    {"potal", "x", SaveNumber::real32},
    {"potal", "y", SaveNumber::real32},
};
static_assert(POTION_KINDS == 2, "one row of SAVE_NUMBERS per potion kind");

// Why the number of row n does not read; empty when it reads or is missing.
std::string badNumber(const Tree& tree, const SaveNumber& n) {
  const Tree& node = n.parent.empty() ? tree : tree.at(n.parent);
  if (!node.has(n.key)) return "";
  const std::string& text = node.at(n.key).value();
  int32_t signedValue = 0;
  uint32_t unsignedValue = 0;
  float realValue = 0;
  const bool reads = n.field == SaveNumber::signed32     ? convertNumber(text, signedValue)
                     : n.field == SaveNumber::unsigned32 ? convertNumber(text, unsignedValue)
                                                         : convertNumber(text, realValue);
  if (reads) return "";
  std::string where = n.parent.empty() ? "" : std::string(n.parent) + "/";
  return "bad value " + quoted(text) + " of " + where + std::string(n.key);
}

// A copy of the tree whose values lost their trailing blanks.
Tree trimmed(const Tree& node) {
  std::string_view value = node.value();
  while (!value.empty() && wux::text::isSpace(value.back())) value.remove_suffix(1);
  Tree out{std::string(value)};
  for (const auto& [key, child] : node.children()) out.set(key, trimmed(*child));
  return out;
}

// Moves a weapon out of the ring slot and a ring out of the weapon slot, to
// the carried items, so the member can fight and nothing is lost. Two
// members of one name read one entry: its items are kept once.
void placeEquipment(Player& p, CarriedItems* freeItems) {
  for (uint32_t slot = 0; slot < 2; ++slot) {
    if (p.equipment[slot].slotindex() == slot) continue;
    if (freeItems) {
      diagnostic("item " + quoted(p.equipment[slot].mesh()) + " of " + printable(p.name) +
                 " moved to the carried items");
      freeItems->add(p.equipment[slot]);
    }
    p.equipment[slot] = Equipment(DEFAULT_EQUIPMENT[slot]);
  }
}

// The two party members of a slot's tree; what they cannot wear joins the
// carried items.
void loadMembers(const Tree& tree, SaveData& s) {
  const Tree& characters = tree.at("characters");
  // Items of an entry that two members share, or that an unknown member
  // left, reach the carried items once.
  std::vector<std::string_view> read;
  auto member = [&](std::string_view key, std::string_view fallback, InputBinder binder) {
    std::string_view name = tree.get(key, fallback.data());
    auto carry = [&](std::string_view entry, size_t from) {
      if (std::find(read.begin(), read.end(), entry) != read.end()) return;
      read.push_back(entry);
      std::vector<Equipment> items = loadItems(characters.at(entry).at("items"));
      for (size_t i = from; i < items.size(); ++i) {
        diagnostic("item " + quoted(items[i].mesh()) + " of " + printable(entry) +
                   " moved to the carried items");
        s.freeItems.add(items[i]);
      }
    };
    if (!findCharacter(name)) {
      diagnostic("unknown character " + quoted(name) + " replaced by " + std::string(fallback));
      carry(name, 0);
      name = fallback;
    }
    std::vector<Equipment> items = loadItems(characters.at(name).at("items"));
    const bool first = std::find(read.begin(), read.end(), name) == read.end();
    carry(name, 2);  // a third item and later ones are carried
    auto p = Player::make(name, items, std::move(binder));
    placeEquipment(*p, first ? &s.freeItems : nullptr);
    return p;
  };
  s.players[0] = member("player", DEFAULT_MAIN, InputBinder(&assignMouseToAnimator));
  s.players[1] = member("cp0", DEFAULT_PARTNER, InputBinder());
}

}  // namespace

void assignMouseToAnimator(FighterGetter getter) {
  Animator* fighter = getter();
  if (fighter && fighter->scene) assignMouse(*fighter->scene, fighter->input);
}

std::shared_ptr<Player> Player::make(std::string_view name, std::span<const Equipment> items,
                                     InputBinder binder) {
  auto p = std::make_shared<Player>();
  p->name = std::string(name);
  for (size_t i = 0; i < p->equipment.size(); ++i)
    p->equipment[i] = i < items.size() ? items[i] : Equipment(DEFAULT_EQUIPMENT[i]);
  p->inputBinder = std::move(binder);
  return p;
}

std::shared_ptr<Player> Player::fromTree(const Tree& characters, std::string_view name,
                                         InputBinder binder) {
  std::vector<Equipment> items = loadItems(characters.at(name).at("items"));
  return make(name, items, std::move(binder));
}

Tree Player::createTree() const {
  Tree t;
  t.set("items", createItemTree(equipment));
  return t;
}

Tree createItemTree(std::span<const Equipment> items) {
  Tree list;
  for (size_t i = 0; i < items.size(); ++i) list.set(itemKey(i), itemTree(items[i]));
  return list;
}

std::vector<Equipment> loadItems(const Tree& list) {
  return loadList<Equipment>(list, [](Equipment e) { return e; });
}

Tree createUndefinedItemTree(std::span<const UndefinedEquipment> items) {
  Tree list;
  for (size_t i = 0; i < items.size(); ++i) list.set(itemKey(i), itemTree(items[i].item));
  return list;
}

std::vector<UndefinedEquipment> loadUndefinedItems(const Tree& list) {
  return loadList<UndefinedEquipment>(list, [](Equipment e) { return UndefinedEquipment{e}; });
}

Tree createPotionTree(std::span<const uint32_t> counts) {
  Tree t;
  for (size_t i = 0; i < counts.size(); ++i) t.set("potion" + std::to_string(i), counts[i]);
  return t;
}

std::span<uint32_t> loadPotionCounts(const Tree& tree, std::span<uint32_t> counts) {
  for (size_t i = 0; i < counts.size(); ++i)
    counts[i] = readNumber<uint32_t>(tree, "potion" + std::to_string(i), 0);
  return counts;
}

int32_t wallClockSecond() { return int32_t(uint32_t(uint64_t(std::time(nullptr)))); }

Tree SaveData::Potal::createTree() const {
  Tree t;
  t.set("x", x);
  t.set("y", y);
  t.set("name", name);
  return t;
}

void SaveData::Potal::load(const Tree& tree) {
  x = readNumber<float>(tree, "x", 0.0f);
  y = readNumber<float>(tree, "y", 0.0f);
  if (!std::isfinite(x) || !std::isfinite(y)) x = y = 0.0f;
  name = std::string(tree.get("name", ""));
  // Empty means no return point; a place this game does not know is none.
  if (!name.empty() && !findLocation(name)) {
    diagnostic("unknown return point " + quoted(name) + " cleared");
    *this = Potal{};
  }
}

std::shared_ptr<SaveData> SaveData::open(uint32_t index) {
  Path path = pathOf(index);
  if (!path.exists()) return nullptr;
  const std::string text = path.read();
  const Tree tree = readSaveTree(text);
  const std::string reason = saveDamage(tree);
  if (!reason.empty()) throw wux::file::FormatError(path.path, reason);
  for (const std::string& line : repeatedKeys(text)) diagnostic(path.shown() + ": " + line);
  return create(index, tree);
}

std::vector<std::string> repeatedKeys(std::string_view text) {
  constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
  if (text.starts_with(BYTE_ORDER_MARK)) text.remove_prefix(BYTE_ORDER_MARK.size());
  // Placed as the tree's reader places them: a line under the last group
  // line one level up, a line with no such group skipped, and a key given
  // again in one group replacing the earlier one, group and all.
  struct Given {
    std::string name;  // "potions/potion0"
    std::vector<size_t> lines;
    std::string value;
    bool group = false;
  };
  std::vector<Given> keys;
  std::map<std::pair<size_t, std::string>, size_t, std::less<>> where;  // (group line, key)
  constexpr uint32_t DEPTHS = Tree::MAX_DEPTH;
  size_t groups[DEPTHS] = {0};  // the line of the group at each depth; 0 the root
  std::string names[DEPTHS];
  bool placed[DEPTHS] = {true};
  size_t number = 0;
  for (std::string_view line : wux::text::splitLines(text)) {
    ++number;
    const Tree::ParseResult r = Tree::parse(line);
    if (r.key.empty() || r.depth >= DEPTHS || !placed[r.depth]) continue;
    std::string name =
        names[r.depth].empty() ? std::string(r.key) : names[r.depth] + "/" + std::string(r.key);
    auto [at, added] = where.try_emplace({groups[r.depth], std::string(r.key)}, keys.size());
    if (added) keys.push_back(Given{name, {}, {}, false});
    Given& given = keys[at->second];
    given.lines.push_back(number);
    std::string_view value = r.value;
    while (!value.empty() && wux::text::isSpace(value.back())) value.remove_suffix(1);
    given.value = std::string(value);
    given.group = r.value.empty();
    if (r.value.empty() && r.depth + 1 < DEPTHS) {
      groups[r.depth + 1] = number;
      names[r.depth + 1] = std::move(name);
      placed[r.depth + 1] = true;
    }
  }
  std::vector<std::string> said;
  for (const Given& given : keys) {
    if (given.lines.size() < 2) continue;
    std::string lines;
    for (size_t k = 0; k + 1 < given.lines.size(); ++k)
      lines += (k == 0 ? "" : ", ") + std::to_string(given.lines[k]);
    lines += " and " + std::to_string(given.lines.back());
    said.push_back(printable(given.name) + " is given on lines " + lines + "; the last" +
                   (given.group ? "" : ", " + quoted(given.value) + ",") + " is used");
  }
  return said;
}

Tree readSaveTree(std::string_view text) {
  constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
  if (text.starts_with(BYTE_ORDER_MARK)) text.remove_prefix(BYTE_ORDER_MARK.size());
  return trimmed(Tree::fromText(text));
}

std::string saveDamage(const Tree& tree) {
  for (std::string_view key : REQUIRED_KEYS)
    if (!tree.has(key)) return "no \"" + std::string(key) + "\"";
  for (const SaveNumber& n : SAVE_NUMBERS)
    if (std::string reason = badNumber(tree, n); !reason.empty()) return reason;
  return "";
}

std::shared_ptr<SaveData> SaveData::create(uint32_t index, const Tree& tree) {
  auto s = std::make_shared<SaveData>();
  s->load(tree);
  s->index = index;
  s->timeReference = wallClockSecond();
  return s;
}

Path SaveData::pathOf(uint32_t index) { return Path("$HOME/.qel/" + fileName(index)); }

Path SaveData::lockPathOf(uint32_t index) {
  return Path("$HOME/.qel/save" + std::to_string(index) + ".lock");
}

bool SaveData::claim() {
  if (hold) return true;
  const Path path = lockPathOf(index);
  if (!path.storable()) return true;  // nothing is kept: the player was told
  try {
    std::unique_ptr<wux::file::FileLock> lock = wux::file::FileLock::tryLock(path);
    if (!lock) return false;
    hold = std::move(lock);
  } catch (const std::exception& error) {
    diagnostic(printable(error.what()) + "; " + slotLabel(index) +
               " is played without a guard against another game using it");
  }
  return true;
}

void SaveData::load(const Tree& tree) {
  playtime = std::max(readNumber<int32_t>(tree, "playtime", 0), 0);
  money = readNumber<uint32_t>(tree, "money", 0);
  if (tree.get("allitems", "") == "true") {
    std::vector<Equipment> all;
    for (const auto& b : EQUIPMENTS) all.emplace_back(&b);
    freeItems = std::move(all);
  } else {
    freeItems = loadItems(tree.at("freeItems"));
  }
  undefinedItems = loadUndefinedItems(tree.at("undefinedItems"));
  potions = {};
  loadPotionCounts(tree.at("potions"), potions);
  potal = Potal{};
  potal.load(tree.at("potal"));
  loadMembers(tree, *this);
  subquest = std::string(tree.get("subquest", ""));
  flags.list.clear();
  std::string_view words = tree.get("flags", "");
  size_t i = 0;
  auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
  };
  while (i < words.size()) {
    while (i < words.size() && blank(words[i])) ++i;
    size_t start = i;
    while (i < words.size() && !blank(words[i])) ++i;
    if (i > start) flags.add(words.substr(start, i - start));
  }
}

Tree SaveData::createTree() const {
  Tree t;
  t.set("playtime", playtime);
  t.set("money", money);
  t.set("potal", potal.createTree());
  t.set("freeItems", createItemTree(freeItems));
  t.set("undefinedItems", createUndefinedItemTree(undefinedItems));
  t.set("potions", createPotionTree(potions));
  t.set("subquest", subquest);
  t.set("player", players[0]->name);
  t.set("cp0", players[1]->name);
  Tree characters;
  for (const auto& p : players) characters.set(p->name, p->createTree());
  t.set("characters", std::move(characters));
  std::string joined;
  for (const auto& f : flags.list) {
    if (!joined.empty()) joined += ' ';
    joined += f;
  }
  t.set("flags", joined);
  return t;
}

bool SaveData::save() {
  int32_t e = elapsedtime();
  playtime = int32_t(std::min<int64_t>(int64_t(playtime) + e, std::numeric_limits<int32_t>::max()));
  timeReference = int32_t(uint32_t(timeReference) + uint32_t(e));

  // No home folder: the player was told once that nothing is kept.
  if (!pathOf(index).storable()) return false;
  const Tree tree = createTree();
  const std::string text = tree.toString();
  const Path path = pathOf(index);
  std::string reason;
  for (uint32_t attempt = 0; attempt < SAVE_ATTEMPTS; ++attempt) {
    try {
      wux::file::saveTree(tree, path);
      if (path.read() == text) return true;
      reason = "the file read back differs";
    } catch (const std::exception& error) {
      reason = error.what();
    }
  }
  diagnostic("couldn't save " + path.shown());
  diagnostic(reason);
  postNotice(slotLabel(index) + " をファイル " + fileName(index) + " に\nセーブできなかったよ");
  return false;
}

void SaveData::remove() {
  Path path = pathOf(index);
  if (path.exists()) path.remove();
}

std::string SaveData::name() const {
  const Character* c = findCharacter(players[0] ? std::string_view(players[0]->name) : "");
  std::string_view display;
  if (c != nullptr)
    display = c->display;
  else if (players[0])
    display = players[0]->name;
  uint32_t t = uint32_t(playtime);
  char tail[48];
  std::snprintf(tail, sizeof tail, " プレイ時間=%02u:%02u", t / 3600, (t / 60) % 60);
  return slotLabel(index) + " " + std::string(display) + tail;
}

int32_t SaveData::elapsedtime() const {
  int32_t e = int32_t(uint32_t(wallClockSecond()) - uint32_t(timeReference));
  return e < 0 ? 0 : e;
}

void SaveData::removeItem(uint32_t k) {
  freeItems.erase(k);
}

void SaveData::removeUndefinedItem(uint32_t k) {
  if (k < undefinedItems.size()) undefinedItems.erase(undefinedItems.begin() + k);
}

SaveDatas* SaveDatas::of(wux::system::Scene& scene) {
  return wux::system::SceneUnique<SaveDatas, scenekey::SAVE_DATAS>::get(scene);
}

void SaveDatas::initialize(wux::system::Scene&) { initialize(); }

void SaveDatas::initialize() {
  list.clear();
  damaged = 0;
  unwritable = 0;
  for (uint32_t i = 0; i < MAX_COUNT; ++i) {
    try {
      if (auto s = SaveData::open(i)) {
        list.push_back(std::move(s));
        continue;
      }
      // No file: free only when one can be made there.
      const Path path = SaveData::pathOf(i);
      if (path.storable() && !path.replaceable()) {
        unwritable |= 1u << i;
        diagnostic("slot " + std::to_string(i) + " not used for a new game: " + path.shown() +
                   " cannot be made (a link to a folder that does not exist?)");
        postNotice(slotLabel(i) + " のファイル " + fileName(i) + " は作れないので、\n" +
                   "新しいデータには使わないよ");
      }
    } catch (const std::exception& error) {
      damaged |= 1u << i;
      diagnostic("slot " + std::to_string(i) + " not listed: " + error.what());
      postNotice(slotLabel(i) + " のファイル " + fileName(i) + " は読めないので、\n" +
                 "読まずにそのまま残したよ");
    }
  }
}

uint32_t SaveDatas::freeIndex() const {
  uint32_t used = damaged | unwritable;
  for (const auto& s : list)
    if (s->index < MAX_COUNT) used |= 1u << s->index;
  for (uint32_t i = 0; i < MAX_COUNT; ++i)
    if (!(used & (1u << i))) return i;
  return NO_INDEX;
}

std::shared_ptr<SaveData> SaveDatas::createNew(std::vector<uint32_t>* passed) {
  uint32_t used = damaged | unwritable;
  for (const auto& s : list)
    if (s->index < MAX_COUNT) used |= 1u << s->index;
  for (uint32_t i = 0; i < MAX_COUNT; ++i) {
    if (used & (1u << i)) continue;
    auto save = SaveData::create(i, Tree());
    // A file there now was saved by another game since the list was read.
    if (save->claim() && !SaveData::pathOf(i).exists()) return save;
    if (passed) passed->push_back(i);
  }
  return nullptr;
}

std::shared_ptr<SaveData> SaveDatas::claim(size_t k) {
  std::shared_ptr<SaveData>& listed = list.at(k);
  if (listed->hold) return listed;
  auto claimed = std::make_shared<SaveData>(*listed);
  if (!claimed->claim()) return nullptr;
  try {
    if (auto fresh = SaveData::open(claimed->index)) {
      fresh->hold = std::move(claimed->hold);
      claimed = std::move(fresh);
    }
  } catch (const std::exception& error) {
    diagnostic("slot " + std::to_string(claimed->index) +
               " can no longer be read: " + printable(error.what()));
    return nullptr;
  }
  listed = claimed;
  return claimed;
}

void SaveDatas::remove(const std::shared_ptr<SaveData>& s) {
  s->remove();
  list.erase(std::remove(list.begin(), list.end(), s), list.end());
}

}  // namespace qel
