// Armature files: bone trees from parent links, poses and their cache size,
// the cache itself, and the refusal of malformed files.
#include "wux/video/armaturefile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/wux/file/temp_layout.h"
#include "wux/file/cache.h"
#include "wux/video/armature.h"

using wux::video::ArmatureFile;
using wux::file::FormatError;

namespace {

// Name handed to each file built from text here; the malformed-file test checks every error
// message starts with it.
constexpr const char* NAME = "$LIB/a.wuxa";
// The sixteen numbers of a 4 × 4 identity matrix, with the leading space and closing newline a
// bone line needs.
const std::string IDENTITY = " 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n";

// One bone line: quoted name, parent index, then the matrix, so bone("a", -1) reads "a" -1
// followed by the identity.
std::string bone(const std::string& name, int parent) {
  return "\"" + name + "\" " + std::to_string(parent) + IDENTITY;
}
// One pose record of ten numbers: location (i, 0, 0), rotation 0 0 0 1 with w last, and scale 1 1
// 1.
std::string record(int i) { return std::to_string(i) + " 0 0  0 0 0 1  1 1 1\n"; }
// An animation of `poses` poses over `bones` bones; record i moves along x.
std::string animation(const std::string& name, int poses, int bones) {
  // Header line of quoted name and pose count, then poses × bones records in pose-major order,
  // every record of pose p moved to x = p.
  std::string text = "\"" + name + "\" " + std::to_string(poses) + "\n";
  for (int p = 0; p < poses; ++p)
    for (int b = 0; b < bones; ++b) text += record(p);
  return text;
}

// Names in the order each root's walk reports them, roots taken in tree order; the cases below
// expect a parent ahead of its children.
std::vector<std::string> preorder(const wux::video::BoneTree& tree) {
  std::vector<std::string> names;
  for (const auto& root : tree.children)
    root->walk([&](const auto& c) { names.push_back(c.name); });
  return names;
}

TEST(ArmatureText, ParentLinksBuildTheTree) {
  // Parent links seen in the cases: a negative parent or a bone's own index makes it a root, and
  // roots keep file order, so r1 comes before r2 even though x, listed between them, hangs under
  // r2.
  struct Case {
    const char* name;
    std::string bones;
    int count;
    std::vector<std::string> roots;
    std::vector<std::string> order;
  } cases[] = {
      {"parent 0 on bone 0 is a root", bone("a", 0), 1, {"a"}, {"a"}},
      {"parent -1 is a root", bone("a", -1), 1, {"a"}, {"a"}},
      {"parent -5 is a root", bone("a", -5), 1, {"a"}, {"a"}},
      {"all under the middle bone",
       bone("a", 1) + bone("b", 1) + bone("c", 1),
       3,
       {"b"},
       {"b", "a", "c"}},
      {"two roots in file order",
       bone("r1", -1) + bone("x", 2) + bone("r2", -1),
       3,
       {"r1", "r2"},
       {"r1", "r2", "x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Bone count, the bones, then one animation ("1 ") named stand with one pose, so each case is
    // a complete file.
    ArmatureFile file(
        std::to_string(c.count) + "\n" + c.bones + "1 " + animation("stand", 1, c.count), NAME);
    auto tree = file.boneTree();
    std::vector<std::string> roots;
    for (const auto& r : tree->children) roots.push_back(r->name);
    EXPECT_EQ(roots, c.roots);
    EXPECT_EQ(preorder(*tree), c.order);
    // numBones counts every bone in the tree, not only the roots.
    EXPECT_EQ(tree->numBones(), static_cast<uint32_t>(c.count));
  }
}

TEST(ArmatureText, ReadsMatrixRowByRowAndRotationWLast) {
  // One bone whose matrix holds 1 to 16, then one animation with a single pose: location 1 2 3,
  // rotation 0 0 0 1, scale 2 2 2.
  std::string text =
      "1 \"b\" -1 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n1 \"stand\" 1  1 2 3  0 0 0 1  2 2 2\n";
  ArmatureFile file(text, NAME);
  const auto& b = *file.boneTree()->children[0];
  // Row 0 ends in 4 and row 3 starts with 13, so the sixteen values fill the matrix row by row.
  EXPECT_FLOAT_EQ(b.boneMatrix.at(0, 3), 4);
  EXPECT_FLOAT_EQ(b.boneMatrix.at(3, 0), 13);
  const auto& pose = *file.animationList()->at(0).poses[0];
  EXPECT_FLOAT_EQ(pose.orientations[0].location.z, 3);
  EXPECT_FLOAT_EQ(pose.orientations[0].rotation.w, 1);
  EXPECT_FLOAT_EQ(pose.orientations[0].rotation.x, 0);
  EXPECT_FLOAT_EQ(pose.orientations[0].scale.y, 2);
}

TEST(ArmatureText, LongChainsLoadAndLongCyclesAreFound) {
  // Each bone the child of the one before; then the same with the first
  // bone's parent closing the chain into a ring.
  constexpr int BONES = 50000;
  std::string chain, ring;
  for (int i = 0; i < BONES; ++i) {
    chain += bone("b" + std::to_string(i), i - 1);
    // In the ring b0's parent is the last bone, so every bone has a parent in range and none is a
    // root.
    ring += bone("b" + std::to_string(i), i == 0 ? BONES - 1 : i - 1);
  }
  // The trailing "0" is the animation count: bones only, no animations.
  ArmatureFile file(std::to_string(BONES) + "\n" + chain + "0", NAME);
  EXPECT_EQ(file.boneTree()->numBones(), static_cast<uint32_t>(BONES));
  // Only b0 has parent −1, so the chain hangs under a single root.
  EXPECT_EQ(file.boneTree()->children.size(), 1u);
  try {
    ArmatureFile cyclic(std::to_string(BONES) + "\n" + ring + "0", NAME);
    ADD_FAILURE() << "a ring of parents loaded";
  } catch (const FormatError& e) {
    EXPECT_NE(std::string(e.what()).find("its parents form a cycle"), std::string::npos)
        << e.what();
  }
}

TEST(ArmatureText, OnePoseIsHeldTwiceAndCountedTwice) {
  ArmatureFile file("3\n" + bone("a", -1) + bone("b", 0) + bone("c", 1) + "2\n" +
                        animation("run", 2, 3) + animation("still", 1, 3),
                    NAME);
  // still was written with one pose but holds two entries, and both point to the same pose.
  const auto& still = file.animationList()->at(1);
  ASSERT_EQ(still.poses.size(), 2u);
  EXPECT_EQ(still.poses[0], still.poses[1]);
  // Sizes run 40 per bone per pose entry: still has 2 entries × 40 × 3 bones = 240; the file adds
  // run's 2 poses for (2 + 2) × 3 × 40 = 480.
  EXPECT_EQ(still.size(), 2u * 40 * 3);
  EXPECT_EQ(file.size(), (2u + 2u) * 3 * 40);
  EXPECT_EQ(file.animationList()->indexOf("still"), 1u);
}

TEST(ArmatureText, MalformedFilesNameTheFile) {
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  } cases[] = {
      {"animation without poses", "1\n" + bone("a", -1) + "1 \"walk\" 0\n",
       "action walk has no poses!"},
      {"parent at the bone count", "2\n" + bone("a", -1) + bone("b", 2) + "0",
       "bone \"b\": parent 2 is not one of the 2 bones"},
      {"two bones parent each other", "3\n" + bone("r", -1) + bone("a", 2) + bone("b", 1) + "0",
       "its parents form a cycle"},
      {"no bones", "0 0", "no bones"},
      {"negative bone count", "-1", "negative bone count -1"},
      {"bone count past the file", "1000000 \"a\" 1",
       "bone count 1000000 larger than the file can hold"},
      {"pose count past the file", "1\n" + bone("a", -1) + "1 \"run\" 99999999 1 2 3",
       "action run pose count 99999999 larger than the file can hold"},
      {"negative animation count", "1\n" + bone("a", -1) + "-2", "negative animation count -2"},
      {"missing record value",
       "1\n" + bone("a", -1) + "1 \"run\" 1 1 2 3 0 0 0 1 1 1" + std::string(20, ' '),
       "getf not found!"},
      {"missing matrix value", "1 \"a\" -1 1 2 3" + std::string(40, ' '), "getf not found!"},
      {"unclosed name", "1 \"a" + std::string(40, ' '), "gets \" not closed!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ArmatureFile file(c.text, NAME);
      ADD_FAILURE() << "no error";
    } catch (const FormatError& e) {
      std::string message = e.what();
      // rfind from position 0 only matches at the start, so this checks the file name is the
      // message's prefix.
      EXPECT_EQ(message.rfind(NAME, 0), 0u) << message;
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
  }
}

// The cache is a process-wide singleton, so it is emptied before and after each test to keep
// entries from one test out of the next.
class ArmatureCache : public ::testing::Test {
 protected:
  void SetUp() override { wux::file::Cache::instance().clear(); }
  void TearDown() override { wux::file::Cache::instance().clear(); }
  // Files written under layout.program are opened through the $LIB/ prefix.
  qeltest::TempLayout layout;
};

TEST_F(ArmatureCache, LoadsOnceAndCountsAnimationSizes) {
  layout.put(layout.program / "a.wuxa", "3\n" + bone("a", -1) + bone("b", 0) + bone("c", 0) +
                                            "2\n" + animation("run", 2, 3) +
                                            animation("still", 1, 3));
  auto first = ArmatureFile::opCall("$LIB/a.wuxa");
  std::filesystem::remove(layout.program / "a.wuxa");
  // The file is gone from disk, so a second load can only succeed from the cache; equal pointers
  // show the same object came back.
  auto second = ArmatureFile::opCall("$LIB/a.wuxa");
  EXPECT_EQ(first, second);
  const auto* entry = wux::file::Cache::instance().find("$LIB/a.wuxa");
  ASSERT_NE(entry, nullptr);
  // 480 is the same total the text test derives: (2 run poses + 2 still entries) × 3 bones × 40.
  EXPECT_EQ(entry->size, 480u);
}

TEST_F(ArmatureCache, AFailedLoadCachesNothing) {
  layout.put(layout.program / "walk.wuxa", "1\n" + bone("a", -1) + "1 \"walk\" 0\n");
  // walk has zero poses, which the parser rejects.
  EXPECT_THROW(ArmatureFile::opCall("$LIB/walk.wuxa"), FormatError);
  EXPECT_EQ(wux::file::Cache::instance().find("$LIB/walk.wuxa"), nullptr);
  // A missing file fails with FileError, not with the FormatError of a bad one.
  EXPECT_THROW(ArmatureFile::opCall("$LIB/missing.wuxa"), wux::file::FileError);
}

}  // namespace
