// Two games sharing one save folder (a host and a guest started from one
// folder, or two games of one account), each with its own slot list read at
// its title: a new game never takes the slot the other plays, nor one the
// other saved since the list was read; a slot the other plays is refused, and
// one it has left is played as it left it; a game that ends however it ends,
// killed too, leaves no hold behind. A slot whose file cannot be made is no
// free slot. A key given twice in a slot file is named, with the value read.
#include "qel/state/player.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qel/core/notices.h"
#include "qel/state/savefile.h"
#include "tests/wux/file/temp_layout.h"

namespace {

namespace fs = std::filesystem;
using qel::SaveData;
using qel::SaveDatas;
using wux::text::Tree;

class Slots : public ::testing::Test {
 protected:
  void SetUp() override {
    layout.emplace();
    folder = layout->home / ".qel";
    (void)qel::takeNotices();
  }
  void TearDown() override { layout.reset(); }
  // A game's slot list, as its title reads it.
  static SaveDatas title() {
    SaveDatas saves;
    saves.initialize();
    return saves;
  }
  static void saved(uint32_t slot, uint32_t money) {
    auto s = SaveData::create(slot, Tree());
    s->money = money;
    ASSERT_TRUE(s->save());
  }

  std::optional<qeltest::TempLayout> layout;
  fs::path folder;
};

// Game A chooses first; game B, whose title read the folder before A chose,
// chooses next, while A plays on, after A saved, or after A saved and ended.
TEST_F(Slots, TwoGamesInOneFolderNeverPlayOneSlot) {
  enum Choice { newGame, continueSlot0 };
  enum Before { playing, wroteItsSlot, wroteAndEnded };  // A, when B chooses
  struct Case {
    const char* name;
    std::vector<uint32_t> files;  // slots saved before both titles
    Choice a, b;
    Before aBefore;
    int bSlot;                      // the slot B plays; -1: B is refused
    std::vector<uint32_t> bPassed;  // free slots B's new game passed
  } cases[] = {
      {"both_new_games", {}, newGame, newGame, playing, 1, {0}},
      {"both_new_games_after_the_first_saved", {}, newGame, newGame, wroteItsSlot, 1, {0}},
      // A's hold is gone: only its file tells B that slot 0 is taken now.
      {"both_new_games_after_the_first_saved_and_ended", {}, newGame, newGame, wroteAndEnded, 1,
       {0}},
      {"new_games_beside_saves", {0, 2}, newGame, newGame, playing, 3, {1}},
      {"both_continue_slot_0", {0}, continueSlot0, continueSlot0, playing, -1, {}},
      {"continue_then_new_game", {0}, continueSlot0, newGame, playing, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder);
    for (uint32_t slot : c.files) saved(slot, 100 + slot);
    SaveDatas listA = title(), listB = title();
    std::shared_ptr<SaveData> a = c.a == newGame ? listA.createNew() : listA.claim(0);
    ASSERT_NE(a, nullptr);
    a->money = 7;
    if (c.aBefore != playing) {
      ASSERT_TRUE(a->save());
    }
    if (c.aBefore == wroteAndEnded) a->hold.reset();
    std::vector<uint32_t> passed;
    std::shared_ptr<SaveData> b = c.b == newGame ? listB.createNew(&passed) : listB.claim(0);
    if (c.bSlot < 0) {
      EXPECT_TRUE(b == nullptr) << "B plays slot " << b->index << " too";
    } else {
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(b->index, uint32_t(c.bSlot));
      EXPECT_NE(b->index, a->index);
    }
    EXPECT_EQ(passed, c.bPassed);
    // Both write at their end: each slot file holds its own game.
    if (c.aBefore != wroteAndEnded) {
      ASSERT_TRUE(a->save());
    }
    if (b) {
      b->money = 8;
      ASSERT_TRUE(b->save());
    }
    EXPECT_EQ(SaveData::open(a->index)->money, 7u);
  }
}

TEST_F(Slots, ASlotLeftByAnotherGameIsPlayedAsItLeftIt) {
  saved(0, 100);
  SaveDatas listB = title();  // B's title is up while A plays slot 0
  {
    SaveDatas listA = title();
    auto a = listA.claim(0);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(listB.claim(0) == nullptr) << "B plays slot 0 too";
    a->money = 500;
    ASSERT_TRUE(a->save());
  }  // A ends
  auto b = listB.claim(0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->money, 500u) << "B would write A's progress over";
  EXPECT_EQ(listB.list[0], b);
  // Removing a slot another game plays is refused the same way.
  SaveDatas listC = title();
  EXPECT_FALSE(listC.list[0]->claim());
}

TEST_F(Slots, AGameKilledWhilePlayingLeavesNoHold) {
  saved(0, 100);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SaveDatas list;
    list.initialize();
    const char held = list.claim(0) != nullptr ? 'y' : 'n';
    (void)!::write(ready[1], &held, 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char held = 0;
  ASSERT_EQ(::read(ready[0], &held, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(held, 'y');
  EXPECT_TRUE(title().claim(0) == nullptr) << "the other game's hold is not seen";
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_NE(title().claim(0), nullptr) << "the killed game's hold stayed";
}

TEST_F(Slots, ASlotWhoseFileCannotBeMadeIsNoFreeSlot) {
  fs::create_directories(folder);
  struct Case {
    const char* name;
    std::function<void()> make;
    bool free;
  } cases[] = {
      {"link_into_a_missing_folder",
       [&] { fs::create_symlink(layout->root / "gone" / "save0.txt", folder / "save0.txt"); },
       false},
      {"link_to_a_file_not_made_yet",
       [&] {
         fs::create_directories(layout->root / "kept");
         fs::create_symlink(layout->root / "kept" / "save0.txt", folder / "save0.txt");
       },
       true},
      {"link_loop", [&] { fs::create_symlink(folder / "save0.txt", folder / "save0.txt"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(folder / "save0.txt");
    c.make();
    testing::internal::CaptureStderr();
    SaveDatas list = title();
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::vector<std::string> notices = qel::takeNotices();
    EXPECT_EQ(list.freeIndex(), c.free ? 0u : 1u);
    auto game = list.createNew();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->index, c.free ? 0u : 1u);
    if (c.free) {
      EXPECT_TRUE(notices.empty());
    } else {
      EXPECT_EQ(notices, std::vector<std::string>{"DATA01 のファイル save0.txt は作れないので、\n"
                                                  "新しいデータには使わないよ"});
      EXPECT_NE(errors.find("slot 0 not used for a new game: $HOME/.qel/save0.txt"),
                std::string::npos)
          << errors;
    }
    EXPECT_TRUE(fs::is_symlink(folder / "save0.txt"));
  }
}

const std::string SLOT =
    "playtime 3725\r\nmoney 4\r\npotions\r\n\tpotion0 1\r\n\tpotion1 2\r\n"
    "player dalvek\r\ncp0 pembrik\r\ncharacters\r\n\tdalvek\r\n\t\titems\r\n"
    "\t\t\titem0\r\n\t\t\t\tname ironsword\r\n\tpembrik\r\n\t\titems\r\n"
    "\t\t\titem0\r\n\t\t\t\tname ironsword\r\nflags kovrel";

TEST_F(Slots, AKeyGivenTwiceIsNamedWithTheValueRead) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> said;
    uint32_t money;
  } cases[] = {
      // One key in two groups (each member's items) is no key given twice.
      {"whole", SLOT, {}, 4},
      {"money_twice",
       SLOT + "\r\nmoney 77",
       {"money is given on lines 2 and 18; the last, \"77\", is used"},
       77},
      {"money_three_times",
       "money 1\r\n" + SLOT + "\r\nmoney 77 ",
       {"money is given on lines 1, 3 and 19; the last, \"77\", is used"},
       77},
      {"inside_a_group",
       SLOT + "\r\npotions\r\n\tpotion0 5\r\n\tpotion0 6",
       {"potions is given on lines 3 and 18; the last is used",
        "potions/potion0 is given on lines 19 and 20; the last, \"6\", is used"},
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(qel::repeatedKeys(c.text), c.said);
    fs::create_directories(folder);
    std::ofstream(folder / "save0.txt", std::ios::binary) << c.text;
    testing::internal::CaptureStderr();
    auto slot = SaveData::open(0);
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->money, c.money);
    for (const std::string& line : c.said)
      EXPECT_NE(errors.find("qel.player: $HOME/.qel/save0.txt: " + line + "\n"), std::string::npos)
          << errors;
    if (c.said.empty()) {
      EXPECT_EQ(errors.find("is given on lines"), std::string::npos) << errors;
    }
  }
}

}  // namespace
