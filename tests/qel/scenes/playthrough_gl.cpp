// The whole client under Xvfb with Mesa and OpenAL Soft's null device, run
// by mymain as the program runs it, in a temporary HOME. Player 1 plays on a
// scripted joystick read through the input layer (the joystick device of
// the client's parts): the stick and buttons are set each frame by a small
// bot that looks at the scene the client is in. Each scene's first frames
// are saved for review as PNG files in the build folder
// (playthrough_<scene>.png). The first run: new game, the camp, the stair
// down, the first floor, an enemy defeated and its drop picked, quit; the
// save holds the play time and the drop's content. The second run continues
// that save straight into the camp.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "qel/core/scenekeys.h"
#include "qel/renderers/droplist.h"
#include "qel/scenes/client.h"
#include "qel/scenes/clientparts.h"
#include "qel/scenes/settings.h"
#include "qel/scenes/title.h"
#include "qel/state/sceneresult.h"
#include "tests/qel/scenes/bot_stick.h"
#include "tests/support/png_writer.h"
#include "tests/wux/file/temp_layout.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"
#include "wux/text/tree.h"
#include "wux/video/glfw.h"

namespace {

namespace fs = std::filesystem;
using qel::Animator;
using qel::Input;
using wux::math::Vector3;

using qeltest::BotStick;

// What the bot knows of the run and does with the stick.
struct Bot {
  enum class Where { none, title, action };
  enum class Plan { newGame, continueGame };

  BotStick stick;
  Plan plan = Plan::newGame;
  Where where = Where::none;
  qel::SceneFighters* fighters = nullptr;
  std::string location;
  int frame = 0;     // frames in the current scene
  int total = 0;     // frames of the run
  int limit = 9000;  // the run is stopped after this many frames
  std::vector<std::string> visited;
  std::vector<std::string> shots;
  Vector3 start{0.0f, 0.0f, 0.0f};
  float bestDistance = 1e9f;  // closest the fighter came to its target
  bool registered = false;
  // After the scene's opening zoom (one second).
  static constexpr int SHOT_FRAME = 75;

  void enter(Where w, std::string name) {
    where = w;
    location = std::move(name);
    frame = 0;
    visited.push_back(location);
  }
  void release() {
    stick.x = stick.y = 0.0f;
    for (bool& b : stick.held) b = false;
  }
  // Saves the frame shown last as playthrough_<name>.png.
  void screenshot(const std::string& name) {
    auto& screen = wux::system::GameLoop::instance().screen();
    const auto w = uint32_t(screen.width()), h = uint32_t(screen.height());
    std::vector<uint8_t> pixels(size_t{w} * h * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const std::string file = std::string(QEL_TEST_BINARY_DIR) + "/playthrough_" + name + ".png";
    qeltest::writeRgbaPng(file, w, h, pixels);
    shots.push_back(file);
  }
  void tick() {
    ++frame;
    if (++total > limit) {
      wux::system::GameLoop::instance().quit();
      return;
    }
    if (frame == SHOT_FRAME) screenshot(location);
    release();
    if (where == Where::title) titleStep();
    if (where == Where::action) actionStep();
  }
  // Presses confirm (button 0) for a few frames once the menu is there.
  void titleStep() {
    if (plan == Plan::continueGame && frame >= 60 && frame < 63) stick.y = -1.0f;  // one row down
    const int press = plan == Plan::newGame ? 80 : 90;
    if (frame >= press && frame < press + 4) stick.held[0] = true;
    if (plan == Plan::continueGame && frame >= 110 && frame < 114) stick.held[0] = true;
    // After the title: the opening movie of a new game, skipped by a press.
    if (frame > 200 && frame % 30 < 4) stick.held[0] = true;
  }
  Animator* lead() const {
    return fighters != nullptr && !fighters->players->items.empty()
               ? fighters->players->items[0].animator
               : nullptr;
  }
  void steerTo(float tx, float ty) {
    Animator* a = lead();
    if (a == nullptr) return;
    const float dx = tx - a->position.x, dy = ty - a->position.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    bestDistance = std::min(bestDistance, d);
    if (d < 0.3f) return;
    stick.x = dx / d;
    stick.y = dy / d;
  }
  // The camp: to the stair down (a second run, loaded, just looks and
  // quits). The first floor: to the nearest enemy, attacking when close,
  // then to its drop until it is picked, then quit.
  void actionStep() {
    if (frame == 2 && lead() != nullptr) start = lead()->position;
    if (location == "base") {
      if (plan == Plan::newGame && frame < 900)
        steerTo(0.0f, 20.0f);  // the stair down to the first floor
      else if (frame > 120)
        wux::system::GameLoop::instance().quit();
      return;
    }
    if (location != "f1" || frame > 4000) {
      wux::system::GameLoop::instance().quit();
      return;
    }
    Animator* a = lead();
    if (a == nullptr) return;
    auto& drops = qel::dropItemList(*a->scene).dropped;
    if (!drops.empty()) {
      sawDrop = true;
      steerTo(drops.front()->position.x, drops.front()->position.y);
      return;
    }
    if (sawDrop) {  // picked: its content is in the save
      if (++afterPick > 30) wux::system::GameLoop::instance().quit();
      return;
    }
    Animator* target = nullptr;
    float best = 1e9f;
    for (const auto& e : fighters->enemies->activeEnemies) {
      if (e.animator == nullptr || e.animator->useCount == 0 || e.animator->life.value == 0)
        continue;
      const float dx = e.animator->position.x - a->position.x;
      const float dy = e.animator->position.y - a->position.y;
      const float d = dx * dx + dy * dy;
      if (d < best) best = d, target = e.animator;
    }
    if (target == nullptr) {
      steerTo(0.0f, 30.0f);  // toward the floor's enemy points
      return;
    }
    sawEnemy = true;
    steerTo(target->position.x, target->position.y);
    if (best < 3.0f * 3.0f) {
      stick.x *= 0.6f;  // aim at it, close by
      stick.y *= 0.6f;
      stick.held[0] = (frame / 4) % 2 == 0;
    }
  }
  bool sawEnemy = false;
  bool sawDrop = false;
  int afterPick = 0;
};

Bot* bot = nullptr;
void botTick() {
  if (bot != nullptr) bot->tick();
}

class Playthrough : public testing::Test {
 protected:
  void SetUp() override {
    // The client opens the one window itself: close the shared test loop's
    // (the next test that asks for it opens it again).
    if (wux::video::glfw::isWindowOpen()) wux::video::glfw::closeWindow();
    layout.emplace();
    bot = &theBot;
  }
  void TearDown() override {
    bot = nullptr;
    qel::clientParts() = {};
    qel::coopChoice() = {};
    qel::playerInputs()[0] = qel::PlayerInput{false, 0};
    layout.reset();
  }
  // The client's parts with player 1 on the bot's joystick.
  void install() {
    qel::installClientParts();
    qel::ClientParts& parts = qel::clientParts();
    parts.joystickDevice = &theBot.stick;
    // Player 1 on the bot's joystick for the movies too.
    qel::playerInputs()[0] = qel::PlayerInput{true, 0};
    parts.playerJoystick = [](uint32_t player) -> std::optional<uint32_t> {
      return player == 0 ? std::optional<uint32_t>(0) : std::nullopt;
    };
    parts.assignMenuInput = [](wux::system::Scene& scene, Input* input) {
      if (!bot->registered) {
        scene.gameLoop->addOnUpdate(&botTick);
        bot->registered = true;
      }
      bot->enter(Bot::Where::title, "title");
      qel::assignJoystick(
          0, [] { return Vector3(0.0f, 0.0f, 0.0f); }, scene, input);
    };
    auto camera = parts.setCameraAndMenu;
    parts.setCameraAndMenu = [camera](qel::SceneFighters& fighters, const qel::Location& loc) {
      if (camera) camera(fighters, loc);
      bot->fighters = &fighters;
      bot->enter(Bot::Where::action, std::string(loc.name));
    };
  }
  // Player 1 plays on joystick 0 in every scene, the movies too.
  int run() {
    fs::create_directories(layout->home / ".qel");
    std::ofstream(layout->home / ".qel" / "config.txt")
        << "player.input0.index 0\nplayer.input0.isJoystick true\n";
    return qel::mymain({std::string(QEL_PROGRAM_DIR) + "/qel"});
  }
  fs::path savePath(uint32_t slot) const {
    return layout->home / ".qel" / ("save" + std::to_string(slot) + ".txt");
  }

  std::optional<qeltest::TempLayout> layout;
  Bot theBot;
};

TEST_F(Playthrough, NewGameCampStairFirstFloorDefeatAnEnemyPickItsDropThenASecondRunLoads) {
  install();
  ASSERT_EQ(run(), 0);
  EXPECT_LT(theBot.total, theBot.limit) << "the run did not end by itself";
  ASSERT_GE(theBot.visited.size(), 2u);
  EXPECT_EQ(theBot.visited[0], "title");
  EXPECT_EQ(theBot.visited[1], "base");
  EXPECT_LT(theBot.bestDistance, 3.0f) << "the fighter did not walk to the stair";
  ASSERT_GE(theBot.visited.size(), 3u);
  EXPECT_EQ(theBot.visited[2], "f1");
  EXPECT_TRUE(theBot.sawEnemy);
  EXPECT_TRUE(theBot.sawDrop) << "no enemy was defeated with a drop";
  ASSERT_TRUE(fs::exists(savePath(0)));

  auto saved = qel::SaveData::open(0);
  ASSERT_NE(saved, nullptr);
  EXPECT_GT(saved->playtime, 0);
  EXPECT_TRUE(saved->money > 0 || !saved->freeItems.empty() || !saved->undefinedItems.empty())
      << "the drop's content is not in the save";

  // A second run: つづきから遊ぶ, the first save, straight into the camp.
  theBot = Bot{};
  theBot.plan = Bot::Plan::continueGame;
  install();
  ASSERT_EQ(run(), 0);
  ASSERT_GE(theBot.visited.size(), 2u);
  EXPECT_EQ(theBot.visited[1], "base");
}

}  // namespace
