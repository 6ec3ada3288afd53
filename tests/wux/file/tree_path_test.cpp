#include "wux/file/tree_path.h"

#include "tests/wux/file/temp_layout.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using wux::file::loadTree;
using wux::file::saveTree;
using wux::text::Tree;

namespace {

class TreeFileTest : public ::testing::Test {
 protected:
  qeltest::TempLayout layout;
};

TEST_F(TreeFileTest, SaveSlotsRoundTripThroughFiles) {
  Tree slot;
  Tree potal;
  potal.set("x", 3.5f).set("name", "camp");
  slot.set("money", 1200).set("potal", std::move(potal));

  saveTree(slot, "$HOME/.qel/save1.txt");  // creates the folder
  EXPECT_EQ(qeltest::TempLayout::slurp(layout.home / ".qel/save1.txt"), slot.toString());
  EXPECT_EQ(loadTree("$HOME/.qel/save1.txt"), slot);

  slot.set("money", 5);
  saveTree(slot, "$HOME/.qel/save1.txt");
  EXPECT_EQ(loadTree("$HOME/.qel/save1.txt").get("money", 0), 5);
  EXPECT_EQ(std::distance(fs::directory_iterator(layout.home / ".qel"), fs::directory_iterator()),
            1)
      << "no temporary file left";
}

TEST_F(TreeFileTest, ReadsFilesWithAnyLineEnds) {
  qeltest::TempLayout::put(layout.program / "a.txt",
                           "money 1200\r\npotal\n\tname camp\r\tx 3.5\r\n");
  Tree tree = loadTree("$LIB/a.txt");
  EXPECT_EQ(tree.get("money", 0), 1200);
  EXPECT_EQ(tree.at("potal").get("name", ""), "camp");
  EXPECT_EQ(tree.at("potal").get("x", 0.0), 3.5);
}

TEST_F(TreeFileTest, FailuresNameTheFile) {
  try {
    loadTree("$HOME/.qel/save9.txt");
    FAIL() << "no exception";
  } catch (const wux::file::FileError& e) {
    EXPECT_STREQ(e.what(), "$HOME/.qel/save9.txt: No such file or directory");
  }
  EXPECT_THROW(saveTree(Tree(), "$HOME/a/b/save.txt"), wux::file::FileError)
      << "only one folder level is made";
}

}  // namespace
