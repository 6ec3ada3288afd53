// Save slots under a temporary HOME: round trips, the file's exact form, a
// hand-written file, damaged and hostile files, labels, free slots, and a
// save that cannot be written.
#include "qel/state/player.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "qel/core/notices.h"
#include "qel/state/characters.h"
#include "tests/wux/file/temp_layout.h"
#include "wux/file/tree_path.h"

namespace {

namespace fs = std::filesystem;
using qel::Equipment;
using qel::SaveData;
using qel::SaveDatas;
using qel::UndefinedEquipment;
using wux::text::Tree;

// A fresh HOME for each test; the old one comes back afterwards.
class SaveFixture : public ::testing::Test {
 protected:
  // Each test gets a fresh temporary layout with its own HOME. Notices are drained here so that
  // the takeNotices checks later in a test see only that test's notices.
  void SetUp() override {
    layout.emplace();
    home = layout->home.string();
    (void)qel::takeNotices();  // what earlier tests left for the player
  }
  // Resetting the optional destroys the layout before the next test's SetUp builds a new one.
  void TearDown() override { layout.reset(); }
  // Slot n lives at $HOME/.qel/save<n>.txt.
  std::string file(uint32_t index) const {
    return home + "/.qel/save" + std::to_string(index) + ".txt";
  }
  // Opening in binary mode keeps CR LF and any other bytes exactly as given.
  void write(uint32_t index, const std::string& text) const {
    fs::create_directories(home + "/.qel");
    std::ofstream(file(index), std::ios::binary) << text;
  }
  // Reads the whole file as raw bytes so it can be compared byte for byte.
  std::string read(uint32_t index) const {
    std::ifstream in(file(index), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The layout is held in an optional so it can be built in SetUp and torn down in TearDown.
  std::optional<qeltest::TempLayout> layout;
  std::string home;
};

Equipment item(const char* key, const char* freeSkill = "", const char* attackSkill = "") {
  Equipment e(key);
  e.freeSkillCode = freeSkill;
  e.attackSkillCode = attackSkill;
  return e;
}

// The keys of a slot's carried items in the list's order, and as a set.
std::vector<std::string> carriedKeys(const SaveData& s) {
  // Keys come in the order the slot stores its carried items.
  std::vector<std::string> keys;
  for (const auto& e : s.freeItems) keys.emplace_back(e.mesh());
  return keys;
}
// A multiset ignores order but keeps duplicates, so an item that was carried twice still counts.
std::multiset<std::string> carriedSet(const SaveData& s) {
  const auto keys = carriedKeys(s);
  return {keys.begin(), keys.end()};
}
// The first carried item of that key.
const Equipment& carriedOf(const SaveData& s, std::string_view key) {
  // Throwing makes a missing item fail the test instead of dereferencing end().
  const auto it = std::find_if(s.freeItems.begin(), s.freeItems.end(),
                               [key](const Equipment& e) { return e.mesh() == key; });
  if (it == s.freeItems.end()) throw std::out_of_range(std::string(key) + " is not carried");
  return *it;
}

// money and the second potion count lie above the int32 range, which exercises full uint32 fields.
// potal.x has more digits than the file keeps, and the flags are given unsorted.
std::shared_ptr<SaveData> fullSlot(uint32_t index) {
  auto s = SaveData::create(index, Tree());
  s->playtime = 3725;
  s->money = 3000000000u;
  s->freeItems = {item("ironsword", "life", "drain"), item("krando"), item("goldring", "attack2")};
  s->undefinedItems = {UndefinedEquipment{item("steeldagger", "life1_2", "alife")}};
  s->potions = {7, 4000000000u};
  s->flags.set({"pembrik_z", "kovrel", "gersk"});
  s->potal = {"b6", -34.7312345f, 56.67f};
  s->subquest = "iron_ore";
  s->players[0] =
      qel::Player::make("forvi", std::vector{item("gembrol"), item("mithrilring", "attack")}, {});
  s->players[1] = qel::Player::make("udrel", std::vector{item("udrel")}, {});
  return s;
}

// Reals are written with six significant digits.
float sixDigits(float v) {
  // %g prints six significant digits. Parsing that text back gives the float the file will hold.
  char text[32];
  std::snprintf(text, sizeof text, "%g", double(v));
  return float(std::strtold(text, nullptr));
}

// Saves a full slot and opens it again. Every field must come back, except the return point, which
// loses digits.
TEST_F(SaveFixture, SlotRoundTripsThroughItsFile) {
  auto s = fullSlot(4);
  ASSERT_TRUE(s->save());
  auto back = SaveData::open(4);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->index, 4u);
  // Saving may add wall-clock time passed since timeReference, so only a lower bound on playtime
  // holds.
  EXPECT_GE(back->playtime, 3725);
  EXPECT_EQ(back->money, 3000000000u);
  EXPECT_EQ(back->freeItems, s->freeItems);
  EXPECT_EQ(back->undefinedItems, s->undefinedItems);
  EXPECT_EQ(back->potions, s->potions);
  EXPECT_EQ(back->flags.list, (std::vector<std::string>{"gersk", "kovrel", "pembrik_z"}));
  EXPECT_EQ(back->subquest, "iron_ore");
  EXPECT_EQ(back->potal.name, "b6");
  EXPECT_EQ(back->potal.x, sixDigits(-34.7312345f));
  EXPECT_EQ(back->potal.y, sixDigits(56.67f));
  EXPECT_EQ(back->players[0]->name, "forvi");
  EXPECT_EQ(back->players[0]->equipment, s->players[0]->equipment);
  // Only the first player gets an input binder when loaded.
  EXPECT_TRUE(bool(back->players[0]->inputBinder));
  EXPECT_EQ(back->players[1]->name, "udrel");
  EXPECT_EQ(back->players[1]->equipment[0].mesh(), "udrel");
  // A member made with only a weapon comes back wearing a woodring in the second slot.
  EXPECT_EQ(back->players[1]->equipment[1].mesh(), "woodring");
  EXPECT_FALSE(bool(back->players[1]->inputBinder));
  EXPECT_EQ(back->players[1]->life.fraction(), 1.0f);
}

// The exact bytes of a new slot. Keys are sorted at each level, nesting uses tabs, and lines are
// separated by CR LF with none after the last line. An empty value leaves just the key.
TEST_F(SaveFixture, FileIsTabIndentedCrLfText) {
  auto s = SaveData::create(0, Tree());
  s->playtime = 5;
  // With timeReference 1000 seconds in the future, no time passes on save, so playtime stays 5.
  s->timeReference = qel::wallClockSecond() + 1000;  // a clock that went back adds nothing
  s->money = 12;
  s->freeItems = {item("woodbow", "", "hissatsu")};
  s->potions = {1, 2};
  s->flags.set({"b", "a"});
  ASSERT_TRUE(s->save());
  EXPECT_EQ(s->playtime, 5);
  EXPECT_EQ(read(0),
            "characters\r\n"
            "\tdalvek\r\n"
            "\t\titems\r\n"
            "\t\t\titem0\r\n"
            "\t\t\t\tattackskill\r\n"
            "\t\t\t\tfreeskill\r\n"
            "\t\t\t\tname woodsword\r\n"
            "\t\t\titem1\r\n"
            "\t\t\t\tattackskill\r\n"
            "\t\t\t\tfreeskill\r\n"
            "\t\t\t\tname woodring\r\n"
            "\tpembrik\r\n"
            "\t\titems\r\n"
            "\t\t\titem0\r\n"
            "\t\t\t\tattackskill\r\n"
            "\t\t\t\tfreeskill\r\n"
            "\t\t\t\tname woodsword\r\n"
            "\t\t\titem1\r\n"
            "\t\t\t\tattackskill\r\n"
            "\t\t\t\tfreeskill\r\n"
            "\t\t\t\tname woodring\r\n"
            "cp0 pembrik\r\n"
            "flags a b\r\n"
            "freeItems\r\n"
            "\titem0\r\n"
            "\t\tattackskill hissatsu\r\n"
            "\t\tfreeskill\r\n"
            "\t\tname woodbow\r\n"
            "money 12\r\n"
            "player dalvek\r\n"
            "playtime 5\r\n"
            "potal\r\n"
            "\tname\r\n"
            "\tx 0\r\n"
            "\ty 0\r\n"
            "potions\r\n"
            "\tpotion0 1\r\n"
            "\tpotion1 2\r\n"
            "subquest\r\n"
            "undefinedItems");
}

// A file with LF line breaks and keys in any order still loads. Items are read by index until the
// first missing index. An unknown item name is skipped without stopping the read, and flags are
// split on blanks, sorted and deduplicated.
TEST_F(SaveFixture, HandWrittenFileLoads) {
  write(2,
        "playtime 100\n"
        "money 4294967295\n"
        "player pembrik\n"
        "cp0 dalvek\n"
        "potal\n"
        "\tx -12.5\n"
        "\ty 3\n"
        "\tname f2\n"
        "freeItems\n"
        "\titem0\n"
        "\t\tname steelsword\n"
        "\titem1\n"
        "\t\tname nosuchthing\n"  // skipped
        "\titem2\n"
        "\t\tname ironring\n"
        "\t\tfreeskill attack\n"
        "\titem4\n"  // after the gap at 3: not read
        "\t\tname goldring\n"
        "characters\n"
        "\tpembrik\n"
        "\t\titems\n"
        "\t\t\titem0\n"
        "\t\t\t\tname woodring\n"  // a ring in the weapon slot
        "\t\t\titem1\n"
        "\t\t\t\tname goldbow\n"  // a weapon in the ring slot
        "flags   zeta \t alpha  zeta\n"
        "potions\n"
        "\tpotion1 9\n");
  auto s = SaveData::open(2);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->playtime, 100);
  EXPECT_EQ(s->money, 4294967295u);
  EXPECT_EQ(s->potal.name, "f2");
  EXPECT_EQ(s->potal.x, -12.5f);
  // potion0 is absent from the file, so its count is 0.
  EXPECT_EQ(s->potions, (std::array<uint32_t, 2>{0, 9}));
  EXPECT_EQ(s->flags.list, (std::vector<std::string>{"alpha", "zeta"}));
  EXPECT_EQ(s->players[0]->name, "pembrik");
  // The misplaced ring in the weapon slot is replaced by the default woodsword, and the weapon in
  // the ring slot is replaced by the default woodring.
  EXPECT_EQ(s->players[0]->equipment[0].mesh(), "woodsword");
  EXPECT_EQ(s->players[0]->equipment[1].mesh(), "woodring");
  // Nothing lost: the misplaced items joined the carried ones.
  EXPECT_EQ(carriedSet(*s),
            (std::multiset<std::string>{"steelsword", "ironring", "woodring", "goldbow"}));
  EXPECT_EQ(carriedOf(*s, "ironring").freeSkillCode, "attack");
  EXPECT_EQ(s->players[1]->name, "dalvek");
}

// An empty tree gives a new game. Only the exact text "true" for allitems fills the carried items
// with one of each catalogue item.
TEST_F(SaveFixture, EmptyTreeIsANewGameAndAllItemsNeedsExactTrue) {
  auto s = SaveData::create(3, Tree());
  EXPECT_EQ(s->playtime, 0);
  EXPECT_EQ(s->money, 0u);
  EXPECT_TRUE(s->freeItems.empty());
  EXPECT_EQ(s->players[0]->name, "dalvek");
  EXPECT_EQ(s->players[1]->name, "pembrik");
  EXPECT_EQ(s->players[0]->equipment[0].mesh(), "woodsword");
  EXPECT_EQ(s->players[1]->equipment[1].mesh(), "woodring");
  EXPECT_TRUE(s->flags.list.empty());
  for (auto [text, all] : {std::pair{"true", true}, {"True", false}, {"1", false}}) {
    Tree t;
    t.set("allitems", text);
    auto a = SaveData::create(0, t);
    EXPECT_EQ(a->freeItems.size(), all ? qel::EQUIPMENTS.size() : 0u) << text;
  }
}

// Values that parse but cannot be used fall back. A negative playtime becomes 0, unknown member
// names become the defaults, NaN becomes 0, and an unknown return point name becomes empty.
TEST_F(SaveFixture, OddButReadableValuesFallBack) {
  write(0,
        "playtime -5\r\nmoney 1\r\nplayer nobody\r\ncp0 \r\ncharacters\r\npotal\r\n\tx nan\r\n"
        "\tname nowhere\r\n");
  auto s = SaveData::open(0);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->playtime, 0);
  EXPECT_EQ(s->players[0]->name, "dalvek");
  EXPECT_EQ(s->players[1]->name, "pembrik");
  EXPECT_EQ(s->potal.x, 0.0f);
  EXPECT_EQ(s->potal.name, "") << "an unknown return point is none, not the camp";
}

// What a text editor leaves behind: a byte-order mark and blanks after values.
TEST_F(SaveFixture, BlanksAndAByteOrderMarkKeepEveryValue) {
  auto s = fullSlot(0);
  ASSERT_TRUE(s->save());
  auto clean = SaveData::open(0);
  std::string text = "\xEF\xBB\xBF" + read(0);
  // Inserts " \t" before each CR LF. The next search starts at at + 4, just past the 2 inserted
  // bytes and the CR LF itself.
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 4))
    text.insert(at, " \t");
  write(0, text + " ");
  auto edited = SaveData::open(0);
  ASSERT_TRUE(edited);
  EXPECT_EQ(edited->money, clean->money);
  EXPECT_EQ(edited->playtime, clean->playtime);
  EXPECT_EQ(edited->freeItems, clean->freeItems);
  EXPECT_EQ(edited->undefinedItems, clean->undefinedItems);
  EXPECT_EQ(edited->potions, clean->potions);
  EXPECT_EQ(edited->flags.list, clean->flags.list);
  EXPECT_EQ(edited->subquest, clean->subquest);
  EXPECT_EQ(edited->potal.name, clean->potal.name);
  EXPECT_EQ(edited->potal.x, clean->potal.x);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(edited->players[i]->name, clean->players[i]->name);
    EXPECT_EQ(edited->players[i]->equipment, clean->players[i]->equipment);
  }
}

// Nothing a member wore is lost: an unknown member's items and a member's
// third and later items join the carried items, once per entry.
TEST_F(SaveFixture, ItemsNoMemberCanWearAreCarried) {
  // The unknown member "nobody" loses its items to the carried list. forvi keeps its first two
  // items, and its third and fourth are moved. Each move is logged to stderr.
  write(0,
        "playtime 9\r\nmoney 0\r\nplayer nobody\r\ncp0 forvi\r\n"
        "characters\r\n"
        "\tnobody\r\n\t\titems\r\n"
        "\t\t\titem0\r\n\t\t\t\tname goldbow\r\n\t\t\t\tfreeskill attack\r\n"
        "\t\t\titem1\r\n\t\t\t\tname goldring\r\n"
        "\tforvi\r\n\t\titems\r\n"
        "\t\t\titem0\r\n\t\t\t\tname ironsword\r\n"
        "\t\t\titem1\r\n\t\t\t\tname ironring\r\n"
        "\t\t\titem2\r\n\t\t\t\tname steelsword\r\n"
        "\t\t\titem3\r\n\t\t\t\tname mithrilring\r\n"
        "freeItems\r\n\titem0\r\n\t\tname woodbow\r\n");
  testing::internal::CaptureStderr();
  auto s = SaveData::open(0);
  const std::string out = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->players[0]->name, "dalvek");
  EXPECT_EQ(s->players[1]->name, "forvi");
  EXPECT_EQ(s->players[1]->equipment[0].mesh(), "ironsword");
  EXPECT_EQ(s->players[1]->equipment[1].mesh(), "ironring");
  EXPECT_EQ(carriedSet(*s), (std::multiset<std::string>{"woodbow", "goldbow", "goldring",
                                                          "steelsword", "mithrilring"}));
  EXPECT_EQ(carriedOf(*s, "goldbow").freeSkillCode, "attack");
  EXPECT_NE(out.find("qel.player: item \"steelsword\" of forvi moved to the carried items"),
            std::string::npos)
      << out;

  // Both members of one unknown name: its items are carried once.
  write(1,
        "playtime 9\r\nmoney 0\r\nplayer nobody\r\ncp0 nobody\r\ncharacters\r\n"
        "\tnobody\r\n\t\titems\r\n\t\t\titem0\r\n\t\t\t\tname goldbow\r\n");
  // Both players name the same unknown member, yet that member's single item is added only once.
  EXPECT_EQ(SaveData::open(1)->freeItems.size(), 1u);
}

// A slot file the game cannot take whole is listed as damaged, keeps its
// number from new games, and is never loaded, so no save writes over it.
TEST_F(SaveFixture, DamagedSlotFilesAreNotListedAndStayAsTheyAre) {
  // Builds each damaged file from the text of one good save.
  auto full = fullSlot(0);
  full->timeReference = qel::wallClockSecond() + 1000;  // the play time stays 3725
  ASSERT_TRUE(full->save());
  const std::string whole = read(0);
  // Removes one whole line together with its CR LF, hence the length plus 2. A line that is not
  // found fails the test.
  auto without = [&whole](const std::string& line) {
    std::string text = whole;
    const size_t at = text.find(line + "\r\n");
    EXPECT_NE(at, std::string::npos) << line;
    return text.erase(at, line.size() + 2);
  };
  auto replaced = [&whole](const std::string& from, const std::string& to) {
    std::string text = whole;
    return text.replace(text.find(from), from.size(), to);
  };
  // A fixed seed makes the random bytes the same on every run.
  std::string noise(whole.size(), '\0');
  std::mt19937 random(7);
  for (char& c : noise) c = char(random());
  struct Case {
    const char* name;
    std::string text;
    const char* reason;
  } cases[] = {
      {"no playtime", without("playtime 3725"), "no \"playtime\""},
      {"no money", without("money 3000000000"), "no \"money\""},
      {"no player", without("player forvi"), "no \"player\""},
      {"no cp0", without("cp0 udrel"), "no \"cp0\""},
      {"no characters", replaced("characters\r\n", "characterz\r\n"), "no \"characters\""},
      {"money not a number", replaced("money 3000000000", "money banana"),
       "bad value \"banana\" of money"},
      {"playtime not a number", replaced("playtime 3725", "playtime 1h"),
       "bad value \"1h\" of playtime"},
      {"potion count too large", replaced("potion0 7", "potion0 99999999999999"),
       "bad value \"99999999999999\" of potions/potion0"},
      {"return point not a number", replaced("\tx -34.7312", "\tx west"),
       "bad value \"west\" of potal/x"},
      // Every number of the file, just outside the range of its field.
      {"playtime past its field", replaced("playtime 3725", "playtime 2147483648"),
       "bad value \"2147483648\" of playtime"},
      {"playtime below its field", replaced("playtime 3725", "playtime -2147483649"),
       "bad value \"-2147483649\" of playtime"},
      {"negative money", replaced("money 3000000000", "money -500"), "bad value \"-500\" of money"},
      {"money past its field", replaced("money 3000000000", "money 4294967296"),
       "bad value \"4294967296\" of money"},
      {"negative potion count", replaced("potion0 7", "potion0 -1"),
       "bad value \"-1\" of potions/potion0"},
      {"second potion count past its field", replaced("potion1 4000000000", "potion1 4294967296"),
       "bad value \"4294967296\" of potions/potion1"},
      {"return point past a float", replaced("\tx -34.7312", "\tx -1e39"),
       "bad value \"-1e39\" of potal/x"},
      {"return point y past a float", replaced("\ty 56.67", "\ty 4e38"),
       "bad value \"4e38\" of potal/y"},
      // A value's own bytes never bend the line that shows it.
      {"control bytes in a value",
       replaced("money 3000000000", std::string("money 4\0\x1b[2J\"\\", 14)),
       "bad value \"4\\x00\\x1B[2J\\x22\\x5C\" of money\n"},
      {"cut to half", whole.substr(0, whole.size() / 2), "no \""},
      {"random bytes", noise, "no \""},
  };
  // For each case, only a good slot 1 and the damaged slot 0 exist. Opening slot 0 must throw, and
  // listing skips it while logging and noticing why. freeIndex returns 2 because index 0 stays
  // taken, and the file stays byte for byte.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(home + "/.qel");
    ASSERT_TRUE(SaveData::create(1, Tree())->save());
    write(0, c.text);
    EXPECT_THROW(SaveData::open(0), wux::file::FormatError);
    SaveDatas list;
    testing::internal::CaptureStderr();
    list.initialize();
    const std::string out = testing::internal::GetCapturedStderr();
    ASSERT_EQ(list.list.size(), 1u);
    EXPECT_EQ(list.list[0]->index, 1u);
    EXPECT_EQ(list.freeIndex(), 2u);
    EXPECT_NE(out.find("qel.player: slot 0 not listed: $HOME/.qel/save0.txt: " +
                       std::string(c.reason)),
              std::string::npos)
        << out;
    // The player is told which slot and file were kept unread.
    EXPECT_EQ(qel::takeNotices(),
              std::vector<std::string>{
                  "DATA01 のファイル save0.txt は読めないので、\n読まずにそのまま残したよ"});
    EXPECT_EQ(read(0), c.text);
  }
}

// Two players with the same name share one entry in the tree. Both come back wearing the second
// player's items.
TEST_F(SaveFixture, SameCharacterTwiceSharesOneEntry) {
  auto s = SaveData::create(0, Tree());
  s->players[0] = qel::Player::make("dalvek", std::vector{item("ironsword")}, {});
  s->players[1] = qel::Player::make("dalvek", std::vector{item("goldbow")}, {});
  auto back = SaveData::create(0, s->createTree());
  EXPECT_EQ(back->players[0]->equipment[0].mesh(), "goldbow");
  EXPECT_EQ(back->players[1]->equipment[0].mesh(), "goldbow");
}

// The label is "DATA" plus the index + 1 in two digits, the first player's display name, and the
// play time as hours:minutes with the seconds dropped. For example, 3725 s gives 01:02, and hours
// may run past two digits.
TEST_F(SaveFixture, Labels) {
  // A first player outside the roster (a damaged save) shows its own name,
  // long enough to live on the heap.
  constexpr const char* STRANGER = "a-name-that-no-character-of-the-roster-has";
  struct Case {
    uint32_t index;
    int32_t playtime;
    const char* player;  // null: the new save's own
    std::string label;
  } cases[] = {
      {0, 3725, nullptr, "DATA01 ダルヴェク プレイ時間=01:02"},
      {31, 99 * 3600 + 59 * 60 + 59, nullptr, "DATA32 ダルヴェク プレイ時間=99:59"},
      {9, 100 * 3600, nullptr, "DATA10 ダルヴェク プレイ時間=100:00"},
      {1, 60, STRANGER, std::string("DATA02 ") + STRANGER + " プレイ時間=00:01"},
  };
  for (const auto& c : cases) {
    auto s = SaveData::create(c.index, Tree());
    s->playtime = c.playtime;
    // A null player keeps the new save's default first member.
    if (c.player != nullptr) s->players[0]->name = c.player;
    EXPECT_EQ(s->name(), c.label);
  }
}

// Assigning carried items sorts them, best first. removeItem and removeUndefinedItem ignore an
// index at or past the end, which leaves the list unchanged.
TEST_F(SaveFixture, RemoveItemsKeepsOrder) {
  auto s = SaveData::create(0, Tree());
  s->freeItems = {item("woodsword"), item("ironsword"), item("goldsword")};
  EXPECT_EQ(carriedKeys(*s), (std::vector<std::string>{"goldsword", "ironsword", "woodsword"}))
      << "best first";
  s->removeItem(3);
  EXPECT_EQ(s->freeItems.size(), 3u);
  s->removeItem(0);
  EXPECT_EQ(carriedKeys(*s), (std::vector<std::string>{"ironsword", "woodsword"}));
  s->undefinedItems = {UndefinedEquipment{item("woodring")}};
  s->removeUndefinedItem(1);
  s->removeUndefinedItem(0);
  EXPECT_TRUE(s->undefinedItems.empty());
}

// freeIndex gives the lowest index with no slot file, and 0 when there are none. Slot 2's folder
// and slot 5's file with an unknown item both hold their index, so 4 is free. Removing slot 1
// deletes its file and frees 1.
TEST_F(SaveFixture, ListKeepsDamagedSlotsFromReuse) {
  SaveDatas none;
  none.initialize();
  EXPECT_EQ(none.freeIndex(), 0u);
  for (uint32_t i : {0u, 1u, 3u}) ASSERT_TRUE(SaveData::create(i, Tree())->save());
  // A folder in the place of slot 2's file cannot be read, but it is no free slot.
  fs::create_directories(file(2));
  write(5,
        "playtime 7\r\nmoney 0\r\nplayer dalvek\r\ncp0 pembrik\r\ncharacters\r\n"
        "freeItems\r\n\titem0\r\n\t\tname ???\r\n");
  SaveDatas list;
  list.initialize();
  ASSERT_EQ(list.list.size(), 3u + 1u);
  EXPECT_EQ(list.list[3]->index, 5u);
  EXPECT_EQ(list.freeIndex(), 4u);
  list.remove(list.list[1]);
  EXPECT_FALSE(fs::exists(file(1)));
  EXPECT_EQ(list.freeIndex(), 1u);

  // With every index but 2 saved and 2 held by the folder, all indexes are taken and freeIndex
  // returns NO_INDEX.
  for (uint32_t i = 0; i < SaveDatas::MAX_COUNT; ++i)
    if (i != 2) {
      ASSERT_TRUE(SaveData::create(i, Tree())->save());
    }
  SaveDatas full;
  full.initialize();
  EXPECT_EQ(full.list.size(), 31u);
  EXPECT_EQ(full.freeIndex(), SaveDatas::NO_INDEX);
}

TEST_F(SaveFixture, NewSlotSavedAtOnceIsWrittenAndKeepsPlaytimeZero) {
  auto s = SaveData::create(6, Tree());
  // No time has passed, yet save must still write the file, and playtime stays 0.
  s->timeReference = qel::wallClockSecond() + 60;  // no second has passed
  EXPECT_TRUE(s->save());
  EXPECT_EQ(SaveData::open(6)->playtime, 0);
}

TEST_F(SaveFixture, UnwritableSlotFailsWithAMessageAndKeepsTheOldSlot) {
  // For a read-only folder and for a full disk, a failed save returns false, queues a notice, and
  // leaves the old file byte for byte. This holds even though the new content is larger than the
  // old.
  for (auto how : {qeltest::WriteFailure::ReadOnlyFolder, qeltest::WriteFailure::FullDisk}) {
    auto old = fullSlot(0);
    ASSERT_TRUE(old->save());
    const std::string before = read(0);
    auto s = fullSlot(0);
    s->freeItems = std::vector<Equipment>(200, item("goldbow"));  // larger than the old file
    bool saved = true;
    std::string out;
    {
      // Writes fail only while broken is in scope, so the read below sees the folder working
      // again.
      qeltest::BrokenWrites broken(how, home + "/.qel");
      testing::internal::CaptureStderr();
      saved = s->save();
      out = testing::internal::GetCapturedStderr();
    }
    EXPECT_FALSE(saved);
    // Shown in the game as well.
    EXPECT_EQ(qel::takeNotices(),
              std::vector<std::string>{"DATA01 をファイル save0.txt に\nセーブできなかったよ"});
    // The full disk also cuts the captured output short.
    if (how == qeltest::WriteFailure::ReadOnlyFolder) {
      EXPECT_NE(out.find("qel.player: couldn't save $HOME/.qel/save0.txt\n"), std::string::npos)
          << out;
    }
    EXPECT_EQ(read(0), before);
  }
  // A folder in the file's place.
  fs::remove_all(home + "/.qel");
  // A folder with a child in place of save3.txt makes the save fail with a logged message.
  fs::create_directories(home + "/.qel/save3.txt/x");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(SaveData::create(3, Tree())->save());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("couldn't save $HOME/.qel/save3.txt"),
            std::string::npos);
}

// A save killed halfway leaves its temporary file; the next save of that slot
// removes what earlier ones left, once no save can still be writing it, and
// nothing else: another client sharing the folder may be writing a young one.
TEST_F(SaveFixture, SaveReplacesAnOldSlotWholeAndRemovesItsStaleTemporaries) {
  // Only the two temporaries of slot 1, aged two minutes, are removed. A name for slot 2, suffixes
  // other than six letters or digits, a name without the leading dot, and a fresh temporary all
  // stay.
  auto s = fullSlot(1);
  ASSERT_TRUE(s->save());
  const std::string stale[] = {".save1.txt.Ab12Cz", ".save1.txt.000000"};
  const std::string others[] = {".save2.txt.Ab12Cz", ".save1.txt.keep", "save1.txt.Ab12Cz",
                                ".save1.txt.Ab12C-",
                                // another client's save going on right now
                                ".save1.txt.Live00"};
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(2);
  for (const auto& name : stale) {
    std::ofstream(home + "/.qel/" + name) << "half";
    // Backdating these files makes them old enough to count as stale.
    fs::last_write_time(home + "/.qel/" + name, old);
  }
  for (const auto& name : others) std::ofstream(home + "/.qel/" + name) << "other";
  s->money = 5;
  s->freeItems.clear();
  ASSERT_TRUE(s->save());
  auto back = SaveData::open(1);
  EXPECT_EQ(back->money, 5u);
  EXPECT_TRUE(back->freeItems.empty());
  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(home + "/.qel"))
    files.insert(entry.path().filename().string());
  // After the save, the folder holds exactly save1.txt and the files that must stay.
  std::set<std::string> expected(std::begin(others), std::end(others));
  expected.insert("save1.txt");
  EXPECT_EQ(files, expected);
}

}  // namespace
