// The real client started on a HOME whose save folder holds a slot file the
// game must not load or must not break: it reaches its title, tells the
// player in a message window which slot and file it kept unread (a pixel
// check, and a screenshot per case saved for review), a new game played to
// ESC takes another slot, and the file is byte for byte what it was. A slot
// that is a link to a file not made yet is free: the new game is written
// through the link, which stays. A link into a folder that does not exist
// is told the same way and never taken: the game played is saved elsewhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/qel/scenes/client_run.h"

namespace {

namespace fs = std::filesystem;
using clientrun::seen;

// A whole save as the game writes one, but for the line replaced.
const std::string WHOLE =
    "playtime 3725\r\nmoney 100\r\npotions\r\n\tpotion0 1\r\n\tpotion1 2\r\n"
    "player dalvek\r\ncp0 pembrik\r\ncharacters\r\nflags kovrel";

std::string replaced(const std::string& from, const std::string& to) {
  std::string text = WHOLE;
  return text.replace(text.find(from), from.size(), to);
}

class DamagedSaves : public clientrun::ClientRun {};

TEST_F(DamagedSaves, AreToldAtTheTitleAndStayAsTheyWereAfterANewGame) {
  enum class Kind { file, folder, danglingLink, linkIntoNoFolder };
  struct Case {
    const char* name;
    Kind kind;
    std::string text;    // the file's bytes (a folder or a link: unused)
    const char* reason;  // what the error output says; null when the slot is no damage
  } cases[] = {
      {"negative_money", Kind::file, replaced("money 100", "money -500"),
       "bad value \"-500\" of money"},
      {"potions_past_their_field", Kind::file, replaced("potion1 2", "potion1 4294967296"),
       "bad value \"4294967296\" of potions/potion1"},
      {"control_bytes", Kind::file, replaced("money 100", std::string("money 1\0\x1b[2J", 12)),
       "bad value \"1\\x00\\x1B[2J\" of money\n"},
      {"cut_short", Kind::file, WHOLE.substr(0, 30), "no \"player\""},
      {"a_folder", Kind::folder, "", "save0.txt"},
      {"dangling_link", Kind::danglingLink, "", nullptr},
      {"link_into_a_missing_folder", Kind::linkIntoNoFolder, "",
       "qel.player: slot 0 not used for a new game: $HOME/.qel/save0.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    finish();
    prepare();
    const fs::path folder = layout->home / ".qel";
    const fs::path slot = folder / "save0.txt";
    const fs::path target = layout->root / "kept" / "qel-save0.txt";
    fs::create_directories(folder);
    switch (c.kind) {
      case Kind::file: std::ofstream(slot, std::ios::binary) << c.text; break;
      case Kind::folder: fs::create_directories(slot / "inside"); break;
      case Kind::danglingLink:
        fs::create_directories(target.parent_path());
        fs::create_symlink(target, slot);
        break;
      case Kind::linkIntoNoFolder: fs::create_symlink(target, slot); break;
    }
    seen.newGame = true;
    seen.screenshot =
        std::string(QEL_TEST_BINARY_DIR) + "/damaged_save_" + std::string(c.name) + ".png";
    fs::remove(seen.screenshot);
    const std::string errors = run({});

    const clientrun::MessageRows message =
        clientrun::messageRows(seen.pixels, seen.width, seen.height);
    if (c.reason != nullptr) {
      if (c.kind != Kind::linkIntoNoFolder) {
        EXPECT_NE(errors.find("qel.player: slot 0 not listed: $HOME/.qel/save0.txt"),
                  std::string::npos)
            << errors;
      }
      EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
      EXPECT_EQ(seen.messages, 1u) << "no notice at the title";
      EXPECT_GT(message.rows, 0) << "no message window seen at the top";
      EXPECT_FALSE(message.touchesAnEdge) << "the notice is cut off at the window's edge";
      // Left as it was; the new game took the next slot.
      if (c.kind == Kind::file) {
        EXPECT_EQ(slurp(slot), c.text);
      } else if (c.kind == Kind::linkIntoNoFolder) {
        EXPECT_TRUE(fs::is_symlink(slot));
        EXPECT_EQ(fs::read_symlink(slot), target);
        EXPECT_FALSE(fs::exists(target.parent_path()));
        EXPECT_EQ(errors.find("couldn't save"), std::string::npos) << errors;
      } else {
        EXPECT_TRUE(fs::is_directory(slot / "inside"));
      }
      EXPECT_TRUE(fs::is_regular_file(folder / "save1.txt")) << "the new game was not saved\n"
                                                             << errors;
    } else {
      EXPECT_EQ(errors.find("not listed"), std::string::npos) << errors;
      EXPECT_EQ(seen.messages, 0u);
      EXPECT_EQ(message.rows, 0);
      // The new game took the free slot through its link.
      EXPECT_TRUE(fs::is_symlink(slot));
      EXPECT_EQ(fs::read_symlink(slot), target);
      EXPECT_NE(slurp(target).find("playtime"), std::string::npos) << errors;
      EXPECT_FALSE(fs::exists(folder / "save1.txt"));
    }
    EXPECT_TRUE(fs::exists(seen.screenshot));
  }
}

}  // namespace
