// A child process saving a slot in a loop is killed at random moments; the
// slot must always load, holding either the old content or the new one, and
// the temporaries the kills left go with the next save once they are a
// minute old.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
  s->freeItems = std::vector<Equipment>(count, Equipment(newer ? "goldbow" : "ironsword"));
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

// Waits up to ten seconds for the child to report a finished save.
bool waitForASave(int fd) {
  pollfd p{fd, POLLIN, 0};
  char byte = 0;
  return poll(&p, 1, 10000) == 1 && read(fd, &byte, 1) == 1;
}

TEST(SaveCrashTest, KilledWhileSavingLeavesAWholeSlot) {
  qeltest::TempLayout layout;

  // One save's length on this machine, so the kills land inside saves
  // however slow the machine (or its sanitizers) makes them.
  auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(content(true)->save());
  auto saveMicros = std::max<long long>(
      1, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                               started)
                 .count() /
             5);

  std::mt19937 random(20261212);
  int killedWhileRunning = 0, sawOld = 0, sawNew = 0;
  for (int round = 0; round < 200; ++round) {
    ASSERT_TRUE(content(false)->save());
    int saved[2];
    ASSERT_EQ(pipe(saved), 0);
    std::fflush(stdout);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(saved[0]);
      auto s = content(true);
      for (;;) {
        s->save();
        (void)!write(saved[1], "s", 1);
      }
    }
    close(saved[1]);
    // Every other round lets one save finish first, so its kill falls in a
    // later save over the new content; the others kill the first save, one
    // in two of them at once (however late a loaded machine wakes the
    // sleeper, those see the old content).
    if (round % 2 == 1) {
      ASSERT_TRUE(waitForASave(saved[0])) << "round " << round;
    }
    if (round % 4 != 0)
      std::this_thread::sleep_for(std::chrono::microseconds(random() % (2 * saveMicros)));
    if (waitpid(child, nullptr, WNOHANG) == 0) ++killedWhileRunning;
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(saved[0]);
    std::shared_ptr<SaveData> s;
    ASSERT_NO_THROW(s = SaveData::open(0)) << "round " << round;
    ASSERT_TRUE(s) << "round " << round;
    sawOld += isOld(*s);
    sawNew += isNew(*s);
    EXPECT_TRUE(isOld(*s) || isNew(*s)) << "round " << round;
    if (round % 2 == 1) {
      EXPECT_TRUE(isNew(*s)) << "round " << round;
    }
  }
  EXPECT_EQ(killedWhileRunning, 200);
  // A minute later no save can still be writing what the kills left: the
  // next save leaves none of it behind.
  const auto minuteAgo = fs::file_time_type::clock::now() - std::chrono::seconds(61);
  for (const auto& entry : fs::directory_iterator(layout.home / ".qel"))
    fs::last_write_time(entry.path(), minuteAgo);
  ASSERT_TRUE(content(false)->save());
  for (const auto& entry : fs::directory_iterator(layout.home / ".qel"))
    EXPECT_EQ(entry.path().filename(), "save0.txt");
  // Kills fell both before and after a finished save.
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
}

}  // namespace
