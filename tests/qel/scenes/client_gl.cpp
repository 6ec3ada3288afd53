// The client's start-up and shutdown around stubbed scenes, in a temporary
// HOME under Xvfb: a quit at the title writes no save and the settings only
// when they changed; an error during a scene ends the run through the
// program's report ("Error: <message>", status 1) after the shutdown has
// emptied the resource cache, and a save written before stays whole; a port
// that is not a number is refused before any window opens; every run seeds
// the random numbers anew.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "qel/core/random.h"
#include "qel/scenes/client.h"
#include "qel/scenes/clientparts.h"
#include "qel/scenes/title.h"
#include "qel/startup/startup.h"
#include "tests/wux/file/temp_layout.h"
#include "wux/file/cache.h"
#include "wux/system/gameloop.h"
#include "wux/text/tree.h"

namespace {

namespace fs = std::filesystem;
using qel::ActionSceneResult;
using qel::ClientScenes;
using qel::SaveData;

class ClientRun : public testing::Test {
 protected:
  void SetUp() override {
    layout.emplace();
    qel::clientParts() = {};
  }
  void TearDown() override {
    qel::clientParts() = {};
    qel::coopChoice() = {};
    layout.reset();
  }
  std::vector<std::string> args() const { return {std::string(QEL_PROGRAM_DIR) + "/qel"}; }
  fs::path config() const { return layout->home / ".qel" / "config.txt"; }
  static ino_t inode(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
  }
  // Scenes that never draw: the title runs `title` with the loop.
  static qel::ScenesMaker stubs(
      wux::base::Delegate<std::shared_ptr<SaveData>(wux::system::GameLoop&)> title,
      ClientScenes::Saves* played = nullptr, std::string* failure = nullptr) {
    return [=](wux::system::GameLoop& loop, qel::Pauser&, qel::Remote*) {
      ClientScenes s;
      s.title = [title, &loop]() { return title(loop); };
      s.movie = [](qel::Movie) { return false; };
      s.actionScene = [played, failure](
                          const ClientScenes::Saves& saves,
                          const ActionSceneResult&) -> std::optional<ActionSceneResult> {
        if (played != nullptr) *played = saves;
        if (failure != nullptr && !failure->empty()) {
          saves.front()->save();
          throw std::runtime_error(*failure);
        }
        return std::nullopt;
      };
      s.quitRequested = [&loop]() { return loop.quitRequested; };
      s.clearCache = []() { wux::file::Cache::instance().clear(); };
      return s;
    };
  }

  std::optional<qeltest::TempLayout> layout;
};

TEST_F(ClientRun, AQuitAtTheTitleWritesNoSaveAndTheSettingsOnlyWhenChanged) {
  fs::create_directories(config().parent_path());
  std::ofstream(config()) << "fullscreen false\nwindow.size.x 640\n";
  const ino_t before = inode(config());
  auto quit = [](wux::system::GameLoop& loop) -> std::shared_ptr<SaveData> {
    loop.quit();
    return nullptr;
  };
  ASSERT_EQ(qel::mymain(args(), stubs(quit)), 0);
  EXPECT_EQ(inode(config()), before) << "the unchanged settings were written again";
  for (uint32_t slot = 0; slot < qel::SaveDatas::MAX_COUNT; ++slot)
    EXPECT_FALSE(fs::exists(layout->home / ".qel" / ("save" + std::to_string(slot) + ".txt")));

  auto change = [](wux::system::GameLoop& loop) -> std::shared_ptr<SaveData> {
    loop.config().set("fullscreen", true);
    return nullptr;
  };
  ASSERT_EQ(qel::mymain(args(), stubs(change)), 0);
  EXPECT_NE(inode(config()), before);
  std::ifstream in(config());
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("fullscreen true"), std::string::npos) << text;
}

// Two runs after the same seed draw different numbers at the title: the
// client seeds the generator itself at start-up.
TEST_F(ClientRun, EachRunDrawsItsOwnRandomSequence) {
  qel::seed(1);
  const uint32_t unseeded = qel::natural();
  std::vector<uint32_t> drawn;
  auto draw = [&drawn](wux::system::GameLoop& loop) -> std::shared_ptr<SaveData> {
    drawn.push_back(qel::natural());
    loop.quit();
    return nullptr;
  };
  for (int run = 0; run < 2; ++run) {
    qel::seed(1);
    ASSERT_EQ(qel::mymain(args(), stubs(draw)), 0);
  }
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_NE(drawn[0], unseeded);
  EXPECT_NE(drawn[1], unseeded);
  EXPECT_NE(drawn[0], drawn[1]);
}

TEST_F(ClientRun, AnErrorInASceneEndsTheRunAfterTheShutdownAndKeepsWrittenSaves) {
  auto save = SaveData::create(7, wux::text::Tree());
  save->playtime = 42;
  save->money = 12345;
  auto chosen = [save](wux::system::GameLoop&) { return save; };
  std::string failure = "the floor gave way";
  ClientScenes::Saves played;

  testing::internal::CaptureStderr();
  const int status = qel::startup::runGuarded(
      [&]() { return qel::mymain(args(), stubs(chosen, &played, &failure)); });
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_NE(errors.find("Error: the floor gave way\n"), std::string::npos) << errors;
  EXPECT_EQ(played, ClientScenes::Saves{save});
  EXPECT_EQ(wux::file::Cache::instance().count(), 0u);

  auto reread = SaveData::open(7);
  ASSERT_NE(reread, nullptr);
  EXPECT_EQ(reread->money, 12345u);
  EXPECT_GE(reread->playtime, 42);
}

TEST_F(ClientRun, APortThatIsNotANumberIsRefusedBeforeTheWindowOpens) {
  std::string message;
  const int status = qel::startup::runGuarded(
      [&]() {
        return qel::mymain({args()[0], "Mr.X", "30x00", "127.0.0.1"});
      },
      [&message](std::string_view m) { message = m; });
  EXPECT_EQ(status, 1);
  EXPECT_NE(message.find("\"30x00\""), std::string::npos) << message;
}

}  // namespace
