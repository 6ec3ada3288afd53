// A child process saving a slot in a loop is killed at random moments; the
// slot must always load, holding either the old content or the new one, and
// the temporaries the kills left go with the next save.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "qel/state/player.h"
#include "tests/wux/file/temp_layout.h"

namespace {

namespace fs = std::filesystem;
using qel::Equipment;
using qel::SaveData;
using wux::text::Tree;

// Two slot contents that differ in every part of the file.
std::shared_ptr<SaveData> content(bool newer) {
  auto s = SaveData::create(0, Tree());
  s->money = newer ? 222 : 111;
  s->subquest = newer ? "rare_metal" : "iron_ore";
  size_t count = newer ? 300 : 40;  // files of different lengths
  for (size_t i = 0; i < count; ++i) s->freeItems.emplace_back(newer ? "goldbow" : "ironsword");
  s->flags.set({newer ? "gersk" : "kovrel"});
  return s;
}

bool isOld(const SaveData& s) {
  return s.money == 111 && s.subquest == "iron_ore" && s.freeItems.size() == 40 &&
         s.flags.list == std::vector<std::string>{"kovrel"};
}
bool isNew(const SaveData& s) {
  return s.money == 222 && s.subquest == "rare_metal" && s.freeItems.size() == 300 &&
         s.freeItems.back().mesh() == "goldbow" &&
         s.flags.list == std::vector<std::string>{"gersk"};
}

TEST(SaveCrashTest, KilledWhileSavingLeavesAWholeSlot) {
  qeltest::TempLayout layout;

  std::mt19937 random(20261212);
  int killedWhileRunning = 0, sawOld = 0, sawNew = 0;
  for (int round = 0; round < 200; ++round) {
    ASSERT_TRUE(content(false)->save());
    std::fflush(stdout);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto s = content(true);
      for (;;) s->save();
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    if (waitpid(child, nullptr, WNOHANG) == 0) ++killedWhileRunning;
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::shared_ptr<SaveData> s;
    ASSERT_NO_THROW(s = SaveData::open(0)) << "round " << round;
    ASSERT_TRUE(s) << "round " << round;
    sawOld += isOld(*s);
    sawNew += isNew(*s);
    EXPECT_TRUE(isOld(*s) || isNew(*s)) << "round " << round;
  }
  EXPECT_EQ(killedWhileRunning, 200);
  // The next save leaves no temporary that the kills left behind.
  ASSERT_TRUE(content(false)->save());
  for (const auto& entry : fs::directory_iterator(layout.home / ".qel"))
    EXPECT_EQ(entry.path().filename(), "save0.txt");
  // Kills fell both before and after a finished save.
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
}

}  // namespace
