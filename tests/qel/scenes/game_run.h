// The whole client for the whole-game runs: mymain as the program runs it,
// on an X server of the test's own (several runs go side by side), in a
// temporary HOME whose saves the test writes first, with players 1 to 4 on
// scripted pads read through the input layer. The run knows where it is
// (the title, a movie, an action scene and its location), counts frames,
// records the movies played and the places entered, and hands each frame of
// an action scene to the test's script. Helpers steer a player's pad,
// strike the nearest enemy, put a fighter on a point of the floor, and save
// the frame shown for review. Every run is bounded in frames and in wall
// time. Test code only.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qel/core/bgm.h"
#include "qel/scenes/client.h"
#include "qel/scenes/clientparts.h"
#include "qel/scenes/locationloop.h"
#include "qel/scenes/settings.h"
#include "qel/scenes/title.h"
#include "qel/state/equipment.h"
#include "qel/state/locations.h"
#include "qel/state/player.h"
#include "qel/state/sceneenemies.h"
#include "qel/state/scenefighters.h"
#include "qel/state/sceneresult.h"
#include "tests/qel/scenes/bot_stick.h"
#include "tests/support/mesa_pin.h"
#include "tests/support/own_display.h"
#include "tests/support/png_writer.h"
#include "tests/wux/file/temp_layout.h"
#include "wux/physics/rayresult.h"
#include "wux/physics/world.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"
#include "wux/text/tree.h"
#include "wux/video/glfw.h"

namespace gamerun {

namespace fs = std::filesystem;
using qel::Animator;
using wux::math::Vector2;
using wux::math::Vector3;
using Clock = std::chrono::steady_clock;

// The strongest weapon and ring of the equipment table, with the
// strongest skills.
inline std::vector<qel::Equipment> strongestEquipment() {
  const qel::Equipment::Base* weapon = nullptr;
  const qel::Equipment::Base* ring = nullptr;
  for (const auto& base : qel::EQUIPMENTS) {
    const qel::Equipment e(base.key);
    if (e.isWeapon() && (weapon == nullptr || e.attack() > qel::Equipment(weapon->key).attack()))
      weapon = &base;
    if (!e.isWeapon() && (ring == nullptr || e.life() > qel::Equipment(ring->key).life()))
      ring = &base;
  }
  // With the skills that raise attack most.
  qel::Equipment w(weapon->key), r(ring->key);
  w.freeSkillCode = "attack2";
  w.attackSkillCode = "aattack2";
  r.freeSkillCode = "life2";
  return {w, r};
}

// A save of slot `slot` that has been played, with the strongest equipment
// for both members, the flags, and the camp's return point at `portal`
// (none when its name is empty).
inline std::shared_ptr<qel::SaveData> placedSave(uint32_t slot, std::vector<std::string> flags,
                                                 const std::string& portal = "",
                                                 Vector2 at = {0.0f, 0.0f}) {
  auto save = qel::SaveData::create(slot, wux::text::Tree());
  const auto items = strongestEquipment();
  for (auto& member : save->players) member->equipment = {items[0], items[1]};
  for (const auto& f : flags) save->flags.add(f);
  save->potal.name = portal;
  save->potal.x = at.x;
  save->potal.y = at.y;
  save->playtime = 60;
  return save;
}

// Where the party stands after a stair into `place` (or, for a place no
// stair leads to, in front of its own first stair).
inline Vector2 arrivalIn(std::string_view place) {
  for (const auto& [name, loc] : qel::locations())
    for (const auto& s : loc.stairs)
      if (s.destination == place) return {s.arrivalX, s.arrivalY};
  const qel::Location& loc = *qel::findLocation(place);
  if (loc.stairs.empty()) return {0.0f, 0.0f};
  const auto& s = loc.stairs.front();
  return {s.x, s.y - s.radius - 1.0f};
}

class GameRun {
 public:
  // `last`: the scene of the notices left when the game ended.
  enum class Where { none, title, movie, action, last };
  // A title menu move: a row down, or confirm.
  enum class Menu { down, confirm };

  // How far south of its goal the party lands in each step of approach().
  static constexpr float APPROACH_STEPS[] = {3.0f * float(qel::SceneEnemies::TILE_SIZE),
                                             float(qel::SceneEnemies::TILE_SIZE), 3.0f};

  explicit GameRun(uint32_t players) : players_(players) {
    // One X server per test process, kept until the process ends.
    static qeltest::OwnDisplay display;
    (void)qeltest::MESA_DRIVER_PINNED;
    ::setenv("LP_NUM_THREADS", "1", 0);
    // The X server's emulated refresh would hold every swap: frames follow
    // each other at once (the game's step stays fixed, see run()).
    ::setenv("vblank_mode", "0", 1);
    if (wux::video::glfw::isWindowOpen()) wux::video::glfw::closeWindow();
    layout_.emplace();
    pads.count = std::max<uint32_t>(players, 1);
    current() = this;
  }
  ~GameRun() {
    qel::clientParts() = {};
    qel::coopChoice() = {};
    for (uint32_t i = 0; i < qel::LOCAL_PLAYERS; ++i)
      qel::playerInputs()[i] = qel::PlayerInput{i > 0, i > 0 ? i - 1 : 0};
    current() = nullptr;
    layout_.reset();
  }
  GameRun(const GameRun&) = delete;
  GameRun& operator=(const GameRun&) = delete;

  // Writes the save into the run's HOME.
  void write(const std::shared_ptr<qel::SaveData>& save) {
    fs::create_directories(layout_->home / ".qel");
    ASSERT_TRUE(save->save());
  }
  fs::path savePath(uint32_t slot) const {
    return layout_->home / ".qel" / ("save" + std::to_string(slot) + ".txt");
  }
  // The settings file run() writes.
  fs::path configPath() const { return layout_->home / ".qel" / "config.txt"; }

  // Runs the client to its end; returns mymain's result.
  int run() {
    install();
    fs::create_directories(layout_->home / ".qel");
    std::ofstream config(configPath());
    // A fixed step of 1/30 s (every fourth refresh at 120 Hz), so the game
    // moves as far per frame as at 30 Hz, and no wait between frames.
    config << "refreshrate 120\nvsync 4\n";
    for (uint32_t i = 0; i < players_; ++i)
      config << "player.input" << i << ".index " << i << "\nplayer.input" << i
             << ".isJoystick true\n";
    config.close();
    if (beforeStart) beforeStart(*this);
    started_ = Clock::now();
    const int result = qel::mymain({std::string(QEL_PROGRAM_DIR) + "/qel"}, &recordingScenes);
    const double seconds = std::chrono::duration<double>(Clock::now() - started_).count();
    std::printf("the run: %d frames in %.1f s, places:", total, seconds);
    for (const auto& v : visited) std::printf(" %s", v.c_str());
    std::printf("\n");
    return result;
  }

  // The fighter of player i (the lead is 0), null while none is built.
  Animator* player(uint32_t i = 0) const {
    if (fighters == nullptr || i >= fighters->players->items.size()) return nullptr;
    return fighters->players->items[i].animator;
  }
  wux::system::Scene* scene() const {
    return fighters != nullptr ? fighters->players->scene : nullptr;
  }
  qel::ActionSceneResult* result() const { return qel::ActionSceneResult::of(*scene()); }

  // Moves pad i toward (x, y); returns the distance left.
  float steer(uint32_t i, float x, float y, float near = 0.3f) {
    Animator* a = player(i);
    if (a == nullptr) return 1e9f;
    const float dx = x - a->position.x, dy = y - a->position.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d >= near) {
      pads.pads[i].x = dx / d;
      pads.pads[i].y = dy / d;
    }
    return d;
  }
  // The nearest active enemy with life left that `wanted` accepts.
  Animator* nearestEnemy(Vector3 from, std::function<bool(Animator*)> wanted = {}) const {
    Animator* best = nullptr;
    float bestD = 1e18f;
    if (fighters == nullptr || !fighters->enemies) return nullptr;
    for (const auto& e : fighters->enemies->activeEnemies) {
      Animator* a = e.animator;
      if (a == nullptr || a->useCount == 0 || a->terminated || a->life.value == 0) continue;
      if (wanted && !wanted(a)) continue;
      const float dx = a->position.x - from.x, dy = a->position.y - from.y;
      if (dx * dx + dy * dy < bestD) bestD = dx * dx + dy * dy, best = a;
    }
    return best;
  }
  // Player i walks to target and strikes it when close (a short chain,
  // released now and then so the chain starts again).
  void strike(uint32_t i, Animator* target) {
    if (target == nullptr) return;
    const float d = steer(i, target->position.x, target->position.y, 1.0f);
    if (d < 3.0f) {
      pads.pads[i].x *= 0.4f;
      pads.pads[i].y *= 0.4f;
      pads.pads[i].held[qel::Input::attack] = (frame / 3) % 2 == 0;
    }
  }
  // Whether `hitter` (an enemy's last hit) is player's own or one of
  // its strikes, shots or effects: they share its input or descend from it.
  static bool strikeOf(const Animator* hitter, const Animator* player) {
    if (hitter == nullptr || player == nullptr) return false;
    if (hitter->input != nullptr && hitter->input == player->input) return true;
    for (const Animator* a = hitter; a != nullptr; a = a->parent)
      if (a == player) return true;
    return false;
  }
  // No enemy can hurt the party: the runs are about the places and the
  // enemies, not about surviving them.
  void keepPartyAlive() {
    if (fighters == nullptr) return;
    for (auto& item : fighters->players->items)
      if (item.animator != nullptr) item.animator->regist.invincibility = 1.0f;
  }
  // Takes the party from the camp down its stair to floor 1 (onto the stair
  // at frame 30) and ends the run anywhere else; true once on floor 1.
  bool onFloorOne() {
    if (location == qel::BASE_LOCATION) {
      if (frame == 30)
        for (const auto& stair : qel::findLocation(qel::BASE_LOCATION)->stairs)
          if (stair.destination == "f1") putAt(player(), stair.x, stair.y);
      if (frame > 300) quit();
      return false;
    }
    if (location != "f1") {
      quit();
      return false;
    }
    return true;
  }
  // Puts fighter a on the ground at (x, y) (or at z when nothing is below).
  static void putAt(Animator* a, float x, float y) {
    auto& hit = a->world()->rayTest(Vector3(x, y, 100.0f), Vector3(x, y, -100.0f),
                                    qel::CollisionGroup::neutral);
    const float z = hit.hasHit() ? hit.hitPoint().z + 0.7f : a->position.z;
    a->position = Vector3(x, y, z);
    if (a->motionSetter) a->motionSetter(a);
  }
  // Brings the party to three units south of p as if it came walking from
  // the south, in three jumps a tile apart on three frames (step 0, 1, 2):
  // the enemies wake in the tiles ahead of the party as they do for a
  // party that walks.
  void approach(Vector2 p, int step) {
    for (uint32_t i = 0; player(i) != nullptr; ++i)
      putAt(player(i), p.x - 1.0f + 2.0f * float(i % 2),
            p.y - APPROACH_STEPS[step] - float(i / 2));
  }
  // Whether the way approach() takes to p keeps clear of every stair of loc
  // (a jump onto one would leave the place).
  static bool approachIsClear(const qel::Location& loc, Vector2 p) {
    for (const auto& s : loc.stairs)
      for (float back : APPROACH_STEPS)
        for (float side : {-1.0f, 1.0f}) {
          const float dx = p.x + side - s.x, dy = p.y - back - s.y;
          if (std::sqrt(dx * dx + dy * dy) < s.radius + 3.0f) return false;
        }
    return true;
  }
  // Draws the current frame even when drawFrames is false (before a
  // screenshot in the next).
  void drawThisFrame() { wux::system::GameLoop::instance().drawing = true; }
  // A frame read back: RGBA rows bottom-up.
  struct Shot {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
  };
  // The frame shown last.
  static Shot readFrame() {
    auto& screen = wux::system::GameLoop::instance().screen();
    Shot shot{uint32_t(screen.width()), uint32_t(screen.height()), {}};
    shot.pixels.resize(size_t{shot.width} * shot.height * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, GLsizei(shot.width), GLsizei(shot.height), GL_RGBA, GL_UNSIGNED_BYTE,
                 shot.pixels.data());
    return shot;
  }
  // Saves the frame shown last as <name>.png in the test's build folder.
  std::string screenshot(const std::string& name) {
    lastShot = readFrame();
    const std::string file = std::string(QEL_TEST_BINARY_DIR) + "/" + name + ".png";
    qeltest::writeRgbaPng(file, lastShot.width, lastShot.height, lastShot.pixels);
    return file;
  }
  // The frame saved last.
  Shot lastShot;
  void quit() { wux::system::GameLoop::instance().quit(); }

  qeltest::BotPads pads;
  // The title's moves, one every 15 frames from frame 60.
  std::vector<Menu> titleMoves;
  // Called once per frame of an action scene, after the pads were released.
  std::function<void(GameRun&)> script;
  // Called once per frame of the scene that shows the notices left when the
  // game ended (after the saves were written), if there is one.
  std::function<void(GameRun&)> onLastScene;
  // Called when an action scene is built, before it runs.
  std::function<void(GameRun&, qel::SceneFighters&)> onScene;
  // Called once the client's parts are installed, before the run starts.
  std::function<void(qel::ClientParts&)> adjustParts;
  // Called once the settings file is written, just before the client starts.
  std::function<void(GameRun&)> beforeStart;
  // Called when an action scene has ended, before the next one is built or
  // the saves of the run's end are written.
  std::function<void(GameRun&)> onSceneEnd;

  Where where = Where::none;
  std::string location;
  qel::SceneFighters* fighters = nullptr;
  int frame = 0;  // frames in the current scene
  int total = 0;  // frames of the run
  int frameLimit = 6000;
  // False: the frames are not drawn (a run that reads no picture back runs
  // faster); drawThisFrame() draws the one before a screenshot.
  bool drawFrames = true;
  std::chrono::seconds wallLimit{200};
  bool timedOut = false;
  std::vector<std::string> visited;  // "title", then each location entered
  std::vector<qel::Movie> movies;
  // The music tracks in the order they started, each with the place.
  std::vector<std::pair<std::string, qel::Bgm>> music;
  std::vector<qel::ActionSceneResult> entered;  // each scene's incoming result
  // Enemy placements of each dungeon scene entered: ordinary and bosses.
  struct Placed {
    size_t ordinary = 0, bosses = 0;
  };
  std::map<std::string, Placed> placed;

 private:
  static GameRun*& current() {
    static GameRun* run = nullptr;
    return run;
  }
  static void tick() {
    if (current() != nullptr) current()->step();
  }
  void step() {
    ++frame;
    ++total;
    pads.release();
    wux::system::GameLoop::instance().drawing = drawFrames;
    if (total > frameLimit || Clock::now() - started_ > wallLimit) {
      timedOut = true;
      quit();
      return;
    }
    if (music.empty() || music.back().second != qel::currentBGM)
      music.emplace_back(location, qel::currentBGM);
    if (where == Where::title) titleStep();
    if (where == Where::movie && frame % 30 < 3) pads.pads[0].held[qel::Input::attack] = true;
    if (where == Where::action && script) script(*this);
    if (where == Where::last && onLastScene) onLastScene(*this);
  }
  void titleStep() {
    const int k = (frame - 60) / 15;
    if (frame < 60 || (frame - 60) % 15 >= 3 || k >= int(titleMoves.size())) return;
    if (titleMoves[size_t(k)] == Menu::down) pads.pads[0].y = -1.0f;
    if (titleMoves[size_t(k)] == Menu::confirm) pads.pads[0].held[qel::Input::attack] = true;
  }
  void enter(Where w, std::string name) {
    where = w;
    location = std::move(name);
    frame = 0;
  }

  static qel::ClientScenes recordingScenes(wux::system::GameLoop& loop, qel::Pauser& pauser,
                                           qel::Remote* remote) {
    qel::ClientScenes scenes = qel::clientScenes(loop, pauser, remote);
    auto movie = scenes.movie;
    scenes.movie = [movie](qel::Movie m) {
      GameRun& r = *current();
      r.movies.push_back(m);
      r.enter(Where::movie, "movie");
      const bool played = movie(m);
      r.where = Where::none;
      return played;
    };
    auto action = scenes.actionScene;
    scenes.actionScene = [action](const qel::ClientScenes::Saves& saves,
                                  const qel::ActionSceneResult& result) {
      GameRun& r = *current();
      r.entered.push_back(result);
      std::optional<qel::ActionSceneResult> next = action(saves, result);
      if (r.onSceneEnd) r.onSceneEnd(r);
      return next;
    };
    auto last = scenes.lastNotices;
    scenes.lastNotices = [last]() {
      current()->enter(Where::last, "last");
      last();
    };
    return scenes;
  }

  void install() {
    qel::installClientParts();
    qel::ClientParts& parts = qel::clientParts();
    parts.joystickDevice = &pads;
    for (uint32_t i = 0; i < players_; ++i) qel::playerInputs()[i] = qel::PlayerInput{true, i};
    const uint32_t count = players_;
    parts.playerJoystick = [count](uint32_t player) -> std::optional<uint32_t> {
      return player < count ? std::optional<uint32_t>(player) : std::nullopt;
    };
    parts.assignMenuInput = [](wux::system::Scene& scene, qel::Input* input) {
      GameRun& r = *current();
      if (!r.registered_) {
        scene.gameLoop->addOnUpdate(&GameRun::tick);
        r.registered_ = true;
      }
      if (r.where != Where::last) {
        r.visited.push_back("title");
        r.enter(Where::title, "title");
      }
      qel::assignJoystick(
          0, [] { return Vector3(0.0f, 0.0f, 0.0f); }, scene, input);
    };
    auto place = parts.placeEnemies;
    parts.placeEnemies = [place](qel::SceneFighters& fighters, const qel::Location& loc,
                                 qel::Remote* remote) {
      if (place) place(fighters, loc, remote);
      Placed& p = current()->placed[std::string(loc.name)];
      p = {};
      for (auto& row : fighters.enemies->map)
        for (auto& tile : row) {
          p.ordinary += tile.ordinary.size();
          p.bosses += tile.bosses.size();
        }
    };
    auto camera = parts.setCameraAndMenu;
    parts.setCameraAndMenu = [camera](qel::SceneFighters& fighters, const qel::Location& loc) {
      if (camera) camera(fighters, loc);
      GameRun& r = *current();
      r.fighters = &fighters;
      r.visited.emplace_back(loc.name);
      r.enter(Where::action, std::string(loc.name));
      if (r.onScene) r.onScene(r, fighters);
    };
    if (adjustParts) adjustParts(parts);
  }

  uint32_t players_;
  std::optional<qeltest::TempLayout> layout_;
  Clock::time_point started_;
  bool registered_ = false;
};

// One frame of a run that continues a save whose return point lies in
// `place` (in the camp itself: a save without one): in the camp the lead is
// put on the shortcut's disc at frame 30. True once the party is in
// `place`; a shortcut that has led nowhere by frame 300 ends the run, said
// in `failures`.
inline bool throughShortcut(GameRun& r, const std::string& place,
                            std::vector<std::string>& failures) {
  if (r.location == qel::BASE_LOCATION && place != qel::BASE_LOCATION && r.frame == 30)
    GameRun::putAt(r.player(), qel::CAMP_RETRY_POSITION.x, qel::CAMP_RETRY_POSITION.y);
  if (r.location == place) return true;
  if (r.frame > 300) {
    failures.push_back("the shortcut never led to " + place);
    r.quit();
  }
  return false;
}

// The walls around a point as the terrain body holds them, found along the
// four axes at knee height: the x of the east and west walls, the y of the
// north and south ones. None where one axis meets no wall; `missing` then
// names it ("east", "north", "west" or "south").
struct Walls {
  float east = 0.0f, north = 0.0f, west = 0.0f, south = 0.0f;
};
inline std::optional<Walls> wallsAround(Animator* a, Vector2 from, std::string* missing) {
  static constexpr const char* NAMES[4] = {"east", "north", "west", "south"};
  const Vector2 dirs[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  float bound[4];
  for (int d = 0; d < 4; ++d) {
    auto& hit = a->world()->rayTest(
        Vector3(from.x, from.y, 1.0f),
        Vector3(from.x + dirs[d].x * 1000.0f, from.y + dirs[d].y * 1000.0f, 1.0f),
        qel::CollisionGroup::neutral);
    if (!hit.hasHit()) {
      if (missing != nullptr) *missing = NAMES[d];
      return std::nullopt;
    }
    bound[d] = d % 2 == 0 ? hit.hitPoint().x : hit.hitPoint().y;
  }
  return Walls{bound[0], bound[1], bound[2], bound[3]};
}

}  // namespace gamerun
