// The generated player data: the armature holds every animation the attack
// chains reach, each long enough for the frames the chains read, and every
// character and weapon a fighter may be built with has its mesh.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "qel/players/attackchains.h"
#include "qel/state/equipment.h"
#include "wux/file/path.h"
#include "wux/video/armature.h"
#include "wux/video/armaturefile.h"

namespace {

// Turns a $LIB/ path into a file under the program directory, so $LIB/player/armature.wuxa becomes
// player/armature.wuxa there. A path without the prefix fails the check and is still cut at five
// characters.
std::filesystem::path dataFile(std::string_view libPath) {
  EXPECT_EQ(libPath.substr(0, 5), "$LIB/");
  return std::filesystem::path(QEL_PROGRAM_DIR) / std::string(libPath.substr(5));
}

class PlayerData : public testing::Test {
 protected:
  void SetUp() override {
    // Path is initialised before the armature is opened so that $LIB/ paths resolve.
    wux::file::Path::initialize(std::string(QEL_PROGRAM_DIR) + "/qel-datagen");
    list = wux::video::ArmatureFile::opCall("$LIB/player/armature.wuxa")->animationList();
  }
  std::shared_ptr<wux::video::AnimationList> list;
};

// Equipment types above 7 are skipped. The combo and dagger predicates are stubs that answer
// false. Every target and source animation of every row is collected, and ko, knockback and avoid
// are added by hand.
TEST_F(PlayerData, ArmatureHoldsEveryAnimationTheChainsReach) {
  std::set<std::string> names;
  for (const auto& item : qel::EQUIPMENTS) {
    const auto type = static_cast<int32_t>(item.type);
    if (type > 7) continue;
    qel::AttackChainSource s;
    s.type = type;
    s.key = item.key;
    s.entries = qel::playerEntries(type, item.key);
    s.combo = [](int32_t*, qel::Animator*, qel::Animator::Context*) { return false; };
    s.daggerFree = s.daggerCross = s.combo;
    for (const auto& row : qel::attackChains(s)) {
      names.insert(row.to.name);
      names.insert(row.from.begin(), row.from.end());
    }
  }
  names.insert({"ko", "knockback", "avoid"});
  for (const std::string& n : names) EXPECT_TRUE(list->contains(n)) << n;
}

// f2t turns a frame into a time. Each animation must last strictly longer than the latest time its
// case names; greatsword_r is checked against 2 s directly.
TEST_F(PlayerData, AnimationsLastAsLongAsTheFramesTheyAreRead) {
  struct Case {
    const char* name;
    double seconds;  // the latest time a row, window or hold reads
  } cases[] = {
      {"avoid", qel::f2t(10)},
      {"strike0", qel::f2t(5)},
      {"strike2", qel::f2t(5)},
      {"twinblade_l5", qel::f2t(12)},
      {"greatsword_l", qel::f2t(24)},
      {"greatsword_r1", qel::f2t(24)},
      {"greatsword_r", 2.0},
      {"scythe_l1", qel::f2t(20)},
      {"scythe_r", qel::f2t(24)},
      {"dagger_l1", qel::f2t(6)},
      {"doll_r1", qel::f2t(8)},
      {"shot", qel::f2t(18)},
      {"onehandsword_l3", qel::f2t(25)},
      {"onehandsword_r", qel::f2t(51)},
      {"udrel_l1", qel::f2t(24)},
      {"udrel_l2", qel::f2t(64)},
      {"killerdagger_l2", qel::f2t(24)},
      {"kaopan", qel::f2t(27)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(list->contains(c.name));
    EXPECT_GT(list->at(list->indexOf(c.name)).time(), c.seconds);
  }
}

// Every weapon's mesh path must exist under the program directory. A character folder is one with
// an icon and no lifebar.wuxm, which marks the life bar's folder. Each character folder needs a
// body mesh, and more than one must be found.
TEST(PlayerMeshes, EveryWeaponAndCharacterHasItsMesh) {
  for (const auto& item : qel::EQUIPMENTS) {
    const qel::Equipment e(item.key);
    if (!e.isWeapon()) continue;
    EXPECT_TRUE(std::filesystem::exists(dataFile(e.path()))) << e.path();
  }
  int characters = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(QEL_PROGRAM_DIR) / "player")) {
    if (!std::filesystem::exists(entry.path() / "icon.png")) continue;
    if (std::filesystem::exists(entry.path() / "lifebar.wuxm")) continue;  // the life bar's folder
    ++characters;
    EXPECT_TRUE(std::filesystem::exists(entry.path() / "body.wuxm")) << entry.path();
  }
  EXPECT_GT(characters, 1);
}

}  // namespace
