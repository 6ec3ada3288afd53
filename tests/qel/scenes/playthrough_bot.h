// The scripted player of the playthrough tests (Linux and Windows): player 1
// on a joystick that a small bot sets each frame, looking at the scene the
// client is in. A first run plays a new game: the title, the camp, the stair
// down, the first floor, an enemy defeated and its drop picked, quit. A
// second run continues that save into the camp. Each scene's first frames
// are saved for review as <shotPrefix><scene>.png in the build folder.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "qel/core/input.h"
#include "qel/renderers/droplist.h"
#include "qel/scenes/client.h"
#include "qel/scenes/clientparts.h"
#include "qel/scenes/settings.h"
#include "qel/scenes/title.h"
#include "qel/state/locations.h"
#include "qel/state/scenefighters.h"
#include "tests/qel/scenes/bot_stick.h"
#include "tests/support/png_writer.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"

// After the engine's headers: Windows' gl.h brings in windows.h, whose
// near and far macros would break wux/video/camera.h.
#include <GL/gl.h>

namespace qeltest::playthrough {

using qel::Animator;
using qel::Input;
using wux::math::Vector3;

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
  std::string shotPrefix = "playthrough_";
  std::map<std::string, size_t> shotColours;  // distinct colours of each scene's shot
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
    const std::string file = std::string(QEL_TEST_BINARY_DIR) + "/" + shotPrefix + name + ".png";
    qeltest::writeRgbaPng(file, w, h, pixels);
    shots.push_back(file);
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
      colours.insert(uint32_t(pixels[i]) << 16 | uint32_t(pixels[i + 1]) << 8 | pixels[i + 2]);
    shotColours[name] = colours.size();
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
    // The run proves the way from the title to a saved drop, not the bot's
    // fighting: its fighter cannot be hit (as a guest is for its first two
    // seconds), so no enemy knocks it away from the drop.
    a->regist.invincibility = 1.0f;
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
      // The fight, for review: a few swings in (playthrough_fight.png).
      if (++fighting == FIGHT_SHOT_FRAME) screenshot("fight");
    }
  }
  bool sawEnemy = false;
  bool sawDrop = false;
  int fighting = 0;  // frames spent in reach of an enemy
  static constexpr int FIGHT_SHOT_FRAME = 20;
  int afterPick = 0;
};

// The bot of the running test, whose tick the game loop calls each frame.
inline Bot* bot = nullptr;
inline void botTick() {
  if (bot != nullptr) bot->tick();
}


// The client's parts with player 1 on the bot's joystick.
inline void install(Bot& theBot) {
  bot = &theBot;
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

// Puts back what install() changed.
inline void uninstall() {
  bot = nullptr;
  qel::clientParts() = {};
  qel::coopChoice() = {};
  qel::playerInputs()[0] = qel::PlayerInput{false, 0};
}

}  // namespace qeltest::playthrough
