/*
 * Builds and runs one location as a scene. startActionScene resolves the location and creates the
 * scene and a fighter set from every save. It adds terrain and stairs, drops the party onto the
 * ground, then adds the camp (base location only) and camp characters for towns, or enemies and a
 * radar for dungeons, before running the scene loop. campPlan turns the first save's flags into a
 * CampPlan that addCamp builds; News is the delayed task addCamp may queue. After the run it syncs
 * life, records a dungeon portal, saves, and sets isPreviousBase for the next call.
 */
#include "qel/scenes/actionscene.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "qel/core/bgm.h"
#include "qel/core/random.h"
#include "qel/core/scenekeys.h"
#include "qel/online/remote.h"
#include "qel/scenes/clientparts.h"
#include "qel/scenes/hud.h"
#include "qel/scenes/listbox.h"
#include "qel/scenes/locationloop.h"
#include "qel/scenes/notices.h"
#include "qel/scenes/returnways.h"
#include "qel/starters/messagequeue.h"
#include "wux/audio/sound.h"
#include "wux/physics/rayresult.h"
#include "wux/physics/world.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"
#include "wux/text/convert.h"

namespace qel {

using wux::math::Vector2;
using wux::math::Vector3;
using wux::system::Scene;

// Placed only while the first save holds none of SHORTCUT_FLAGS; each entry is one board's
// position and pages.
const std::vector<BoardSource> TUTORIAL_BOARDS = {
    {{-13, -10}, {"ゲームをやめるにはESCキーを押すべし\nセーブは自動なので心すべし"}},
    {{-6, -9}, {"ダンジョンで敵に遭遇したら\n左クリックで攻撃すべし"}},
    {{-21, -11}, {"敵の攻撃にあたりそうなときは\nマウスホイールを回して回避行動をとるべし"}},
    {{-6, -4},
     {"地下2階以降でやられた場合、武器屋西側の階段を使うと\nすばやく再挑戦できる、活用すべし"}},
    {{-15, -2},
     {"会話をするには話しかけられたときに\n左クリックするべし",
      "ただし会話の続きがあるときに限るので\n注意すべし"}},
    {{-11, -18}, {"右クリックでの行動はハイリスクハイリターン\nなので使い所を見極めるべし"}},
};

// Taken in order: the first n entries appear once any n flags of SHORTCUT_FLAGS are held,
// whichever they are.
const std::vector<ShortcutSource> SHORTCUT_BOARDS = {
    {{-15.829756f, -15.526793f}, "地下5階行き", "b5", {-53.12f, 53.77f}},
    {{-11.829756f, -15.526793f}, "地下7階行き", "b7", {-20.406f, -205.619f}},
    {{-7.829756f, -15.526793f}, "地下10階行き", "shinden", {95.0f, -11.0f}},
    {{-15.829756f, -7.526793f}, "地下13階行き", "autumn", {-7.697f, 19.45f}},
    {{-11.829756f, -7.526793f}, "地下17階行き", "nollo_stage", {-11.0f, -71.34f}},
};

// Only how many are held matters; campPlan never ties a flag to a particular shortcut.
const std::vector<std::string_view> SHORTCUT_FLAGS = {"garvel", "pembrik_z", "pelmu", "gersk",
                                                      "lurbe"};

namespace {

// A shortcut's stair stands 2√2 + 1 in front of where its board's text
// says the party arrives.
constexpr float SHORTCUT_OFFSET = 2.0f * 1.41421356f + 1.0f;
// Set by addCamp when the tavern news is queued, which keeps the news from repeating.
constexpr std::string_view TAVERN_FLAG = "sakaba";
constexpr std::string_view PORTAL_FREE_FLOOR = "f1";
constexpr const char* SHORTCUT_STAIR_MESH = "$LIB/base/stair.wuxm";
constexpr const char* GAME_START_SOUND = "$LIB/se/gamestart.wav";

Animator::Starter facingNorth(Vector2 p, float z, uint16_t group) {
  Animator::Starter s;
  s.position = Vector3(p.x, p.y, z);
  s.orientation.lookat(Vector3(0.0f, 1.0f, 0.0f));
  s.group = group;
  return s;
}

std::vector<std::string> strings(const std::vector<std::string_view>& texts) {
  return std::vector<std::string>(texts.begin(), texts.end());
}

// An unknown name throws std::runtime_error, so no scene is built for it.
const Location& locationOf(std::string_view name) {
  const Location* loc = findLocation(name);
  if (loc == nullptr) throw std::runtime_error("no such location \"" + std::string(name) + "\"");
  return *loc;
}

// An empty flag counts as held, so unconditional pieces, stairs and characters always pass.
bool held(const SaveData& save, std::string_view flag) {
  return flag.empty() || save.flags.contains(flag);
}

// Drops every fighter onto the ground under the first one.
void dropOntoGround(ScenePlayers& players) {
  if (players.items.empty() || players.items[0].animator == nullptr) return;
  Animator* first = players.items[0].animator;
  const Vector3 p = first->position;
  // Casts down from 10 units above the first fighter to z = 0; it must run after addTerrain so
  // there is terrain to hit.
  auto& hit = first->world()->rayTest(Vector3(p.x, p.y, p.z + 10.0f), Vector3(p.x, p.y, 0.0f),
                                      CollisionGroup::neutral);
  if (!hit.hasHit()) return;
  // Every fighter is put at the same spot, 0.7 above the hit; motionSetter then lets each animator
  // refresh its motion there.
  const Vector3 ground = hit.hitPoint() + Vector3(0.0f, 0.0f, 0.7f);
  for (auto& item : players.items) {
    if (item.animator == nullptr) continue;
    item.animator->position = ground;
    if (item.animator->motionSetter) item.animator->motionSetter(item.animator);
  }
}

void addCampCharacters(SceneFighters& fighters, const Location& loc, const SaveData& first) {
  const ClientParts& parts = clientParts();
  if (!parts.createCampCharacter) return;
  for (const Character& c : characterList()) {
    if (c.location != loc.name || !held(first, c.flag)) continue;
    Animator* a = parts.createCampCharacter(c, fighters);
    // The factory may decline a character (createPlayerSIM does for one already in the party);
    // such entries are skipped.
    if (a == nullptr) continue;
    Animator::Starter s;
    s.position = c.position;
    s.orientation.lookat(c.direction);
    s.group = CollisionGroup::signboards;
    a->enter(&s);
  }
}

}  // namespace

// Function-local static starting true, so the first town entered is not treated as a return from a
// dungeon.
bool& isPreviousBase() {
  static bool previous = true;
  return previous;
}

CampPlan campPlan(const SaveData& save) {
  CampPlan plan;
  // A subquest already recorded in the save is kept; only otherwise is one offered.
  if (SubQuest::find(save.subquest) == nullptr) {
    const auto& main = save.players[0];
    const bool armed = main && main->equipment[0].rank() > 0;
    // The iron-ore offer wins; natural(8) is drawn only when that test fails and folmek_repair is
    // held, so otherwise no random draw happens.
    if (!save.flags.contains("kovrel") && armed)
      plan.subquest = SubQuest::find("iron_ore");
    else if (save.flags.contains("folmek_repair") && natural(8) == 0 &&
             !save.flags.contains("pelmu"))
      plan.subquest = SubQuest::find("rare_metal");
  }
  size_t count = 0;
  for (auto flag : SHORTCUT_FLAGS)
    if (save.flags.contains(flag)) ++count;
  // Tutorial boards and shortcuts exclude each other: any held shortcut flag removes all six
  // boards.
  if (count == 0)
    for (const auto& b : TUTORIAL_BOARDS) plan.boards.push_back(&b);
  // Example: holding "pelmu" and "lurbe" gives count 2, so the b5 and b7 shortcuts; b5 arrives at
  // (-53.12, 53.77 − 3.828) ≈ (-53.12, 49.94).
  for (size_t i = 0; i < count; ++i) {
    const ShortcutSource& s = SHORTCUT_BOARDS[i];
    plan.shortcuts.push_back({s.position, std::string(s.text), std::string(s.location),
                              Vector2(s.destination.x, s.destination.y - SHORTCUT_OFFSET)});
  }
  // The portal shortcut comes after the others and gets no offset.
  if (!save.potal.name.empty()) {
    if (const Location* portal = findLocation(save.potal.name)) {
      // Arrives exactly at the saved point.
      plan.shortcuts.push_back({CAMP_RETRY_POSITION, std::string(portal->display) + "行き",
                                save.potal.name, Vector2(save.potal.x, save.potal.y)});
    } else {
      // An unknown portal name drops only this shortcut; the name goes through printable before
      // printing.
      std::fprintf(stderr,
                   "qel.actionscene: the saved portal names no location (\"%s\"); its shortcut "
                   "is left out\n",
                   wux::text::printable(save.potal.name).c_str());
    }
  }
  plan.secondGameBoard = save.flags.contains("ending");
  plan.news = save.flags.contains("pembrik_z") && !save.flags.contains(TAVERN_FLAG);
  return plan;
}

// Counts wait down by the frame time and returns 0 until it reaches 0 or below. It then queues
// each text as a message window with every timer length set to 3 s, plays the start sound at the
// camera, and returns -1, so it fires once.
int32_t News::execute(int32_t) {
  wait -= float(scene->gameLoop->deltaTime());
  if (wait > 0.0f) return 0;
  for (const auto& text : texts) {
    Animator* message = createMessageFrame(*scene, text);
    for (double& length : message->timer.lengths) length = 3.0;
    Animator::Starter at;
    at.position = Vector3(0.0f, -1.0f, 0.0f);
    runMessageAnimator(message, &at);
  }
  wux::audio::Sound(wux::file::Path(GAME_START_SOUND)).play(scene->camera()->position);
  return -1;
}

void addCamp(Scene& scene, SceneFighters& fighters, const CampPlan& plan) {
  const ClientParts& parts = clientParts();
  ScenePlayers* players = fighters.players.get();
  SaveData& first = *players->items.at(0).saveData;
  using Offer = wux::system::SceneUnique<const SubQuest*, scenekey::SUBQUEST>;
  // An offer already stored in the scene is left as it is.
  if (plan.subquest != nullptr && Offer::find(scene) == nullptr) *Offer::get(scene) = plan.subquest;
  if (parts.createBoard) {
    for (const BoardSource* b : plan.boards) {
      Animator::Starter at = facingNorth(b->position, 0.0f, CollisionGroup::signboards);
      parts.createBoard(players, strings(b->texts))->enter(&at);
    }
  }
  // Each shortcut's board stands 3 units toward +y from its stair; either half is skipped when its
  // factory is missing.
  for (const auto& s : plan.shortcuts) {
    if (parts.createBoard) {
      Animator::Starter at =
          facingNorth(Vector2(s.position.x, s.position.y + 3.0f), 0.0f, CollisionGroup::signboards);
      parts.createBoard(players, {s.text})->enter(&at);
    }
    if (parts.createStair) {
      // Camp stairs use radius 1 and the shared stair mesh; the last field is true here and false
      // for terrain stairs.
      StairSpec stair{players, 1.0f, s.location, s.arrival, SHORTCUT_STAIR_MESH, true};
      Animator::Starter at = facingNorth(s.position, 0.0f, CollisionGroup::signboards);
      parts.createStair(stair)->enter(&at);
    }
  }
  if (plan.secondGameBoard && parts.create2ndGameBoard) {
    Animator::Starter at = facingNorth(Vector2(-4.0f, 5.0f), 0.0f, CollisionGroup::signboards);
    parts.create2ndGameBoard(players)->enter(&at);
  }
  // Setting the flag now, before the news shows, limits the announcement to once per save.
  if (plan.news) {
    first.flags.add(TAVERN_FLAG);
    auto news = std::make_shared<News>();
    news->scene = &scene;
    news->texts.assign(std::begin(NEWS_TEXTS), std::end(NEWS_TEXTS));
    // The lambda holds the shared_ptr, so the News record lives as long as the task.
    scene.tasks.add([news](int32_t state) { return news->execute(state); }, 0);
  }
}

void addTerrain(Scene& scene, ScenePlayers& players, std::string_view location) {
  const ClientParts& parts = clientParts();
  const Location& loc = locationOf(location);
  const SaveData& first = *players.items.at(0).saveData;
  if (parts.createTerrain) {
    for (const auto& piece : loc.terrain) {
      if (!held(first, piece.flag)) continue;
      // Example: mesh "town/ground" becomes "$LIB/town/ground.wuxm"; an empty armature stays empty
      // rather than becoming "$LIB/.wuxa".
      const std::string mesh = "$LIB/" + std::string(piece.mesh) + ".wuxm";
      const std::string armature =
          piece.armature.empty() ? "" : "$LIB/" + std::string(piece.armature) + ".wuxa";
      Animator::Starter at;
      parts.createTerrain(scene, mesh, armature)->enter(&at);
    }
  }
  if (parts.createStair) {
    for (const auto& stair : loc.stairs) {
      if (!held(first, stair.flag)) continue;
      StairSpec spec{&players,
                     stair.radius,
                     std::string(stair.destination),
                     Vector2(stair.arrivalX, stair.arrivalY),
                     "",
                     false};
      Animator::Starter at;
      at.position = Vector3(stair.x, stair.y, 0.0f);
      parts.createStair(spec)->enter(&at);
    }
  }
  if (location == "nollo_stage" && parts.createNolloDoor) {
    Animator::Starter at;
    at.orientation.lookat(Vector3(0.0f, -1.0f, 0.0f));
    parts.createNolloDoor(&players)->enter(&at);
  }
}

void addRadar(SceneFighters* fighters) {
  Animator::Starter at;
  at.position = Vector3(0.0f, 0.0f, 200.0f);
  createRadar(fighters)->enter(&at);
}

void assignJoystickToAnimator(uint32_t joystick, FighterGetter fighter) {
  Animator* a = fighter();
  if (a == nullptr || a->scene == nullptr) return;
  // The getter is called again on each use, so the aim origin follows whatever animator it returns
  // now, or the world origin when none.
  wux::base::Delegate<Vector3()> origin = [fighter]() {
    Animator* f = fighter();
    return f != nullptr ? f->position : Vector3(0.0f, 0.0f, 0.0f);
  };
  assignJoystick(joystick, std::move(origin), *a->scene, a->input);
}

int32_t updateWorld(wux::physics::World* world, wux::system::GameLoop* loop, int32_t) {
  world->update(float(loop->deltaTime()));
  return 0;
}

std::optional<ActionSceneResult> startActionScene(wux::system::GameLoop& loop,
                                                  std::vector<std::shared_ptr<SaveData>> saves,
                                                  const ActionSceneResult& result, Pauser* pauser,
                                                  Remote* remote) {
  const ClientParts& parts = clientParts();
  // Looked up first, so an unknown location throws before any scene exists.
  const Location& loc = locationOf(result.location);
  const bool town = !loc.dungeon;
  playBGM(loc.bgm);

  auto scene = std::make_unique<Scene>(loop);
  // Creates the scene's result record; the LOCATION slot keeps a copy of the incoming result.
  ActionSceneResult::of(*scene);
  *wux::system::SceneUnique<ActionSceneResult, scenekey::LOCATION>::get(*scene) = result;

  SceneFighters* fighters = SceneFighters::of(*scene, loc.maxActive);
  fighters->online = remote != nullptr;
  if (remote != nullptr)
    fighters->stateSink = [remote](Animator::RemoteState* state) {
      remote->sendPlayerState(state);
    };
  useFighterParts(*fighters, parts.fighterParts);

  for (size_t i = 0; i < saves.size(); ++i) {
    SaveData& save = *saves[i];
    if (parts.playerJoystick) {
      // Joystick i is bound to save i's first member only when the parts report one.
      if (auto stick = parts.playerJoystick(uint32_t(i)); stick && save.players[0]) {
        const uint32_t index = *stick;
        save.players[0]->inputBinder = [index](FighterGetter getter) {
          assignJoystickToAnimator(index, std::move(getter));
        };
      }
    }
    // A town entered straight after a dungeon resets each member's cook bonus and refills life;
    // town-to-town moves do not.
    if (town && !isPreviousBase()) {
      for (auto& member : save.players) {
        if (!member) continue;
        member->cookBonus.reset();
        member->life.fill();
      }
    }
    fighters->add(saves[i], result.position, saves.size() > 1);
  }

  addTerrain(*scene, *fighters->players, result.location);
  dropOntoGround(*fighters->players);
  // Arriving where no way painted on the ground starts (a return point), the
  // party sees the ways from where it stands.
  if (Animator* ways = createReturnWays(*fighters->players, loc, result.position)) {
    Animator::Starter at;
    ways->enter(&at);
  }

  const SaveData& first = *saves.at(0);
  if (town) {
    // The camp is built only at BASE_LOCATION; other towns get only their characters.
    if (loc.name == BASE_LOCATION) addCamp(*scene, *fighters, campPlan(first));
    addCampCharacters(*fighters, loc, first);
  } else {
    if (parts.placeEnemies) parts.placeEnemies(*fighters, loc, remote);
    addRadar(fighters);
  }

  // The physics step runs at priority 100, and only when a lead animator exists to reach the world
  // through.
  if (Animator* lead = fighters->players->items.at(0).animator) {
    wux::physics::World* world = lead->world();
    scene->tasks.add([world, l = &loop](int32_t state) { return updateWorld(world, l, state); },
                     100);
  }
  if (parts.setCameraAndMenu) parts.setCameraAndMenu(*fighters, loc);
  if (remote != nullptr) {
    remote->enter(*fighters, result.location);
    if (remote->isHost) {
      remote->enemyClear();
      remote->onBGMChange(loc.bgm);
    }
  }
  // A save that failed, an online session that ended: the player is told.
  showNotices(*scene);
  // Fighters enter last, after terrain, camp or enemies, camera and notices are in place.
  fighters->enter();

  {
    // The pause key reaches this scene only while it runs.
    struct PauseScope {
      Pauser* pauser;
      PauseScope(Pauser* p, Scene* s) : pauser(p) {
        if (pauser != nullptr) pauser->scene = s;
      }
      ~PauseScope() {
        if (pauser != nullptr) pauser->scene = nullptr;
      }
    } pause(pauser, scene.get());
    loop.runScene([s = scene.get()](int32_t state) { return s->execute(state); });
  }

  fighters->players->syncLife();
  // Dungeon floors other than f1 store the lead's last position as the portal; the save is written
  // even without a lead animator.
  if (loc.dungeon && loc.name != PORTAL_FREE_FLOOR) {
    SaveData& firstSave = *saves[0];
    if (Animator* lead = fighters->players->items.at(0).animator) {
      firstSave.potal.name = result.location;
      firstSave.potal.x = lead->position.x;
      firstSave.potal.y = lead->position.y;
    }
    firstSave.save();
  }
  // Read by the next call to decide whether a town restores the party.
  isPreviousBase() = town;
  if (loop.quitRequested) return std::nullopt;
  // Returns the scene's result record as it stands after the run, not the argument.
  return *ActionSceneResult::of(*scene);
}

}  // namespace qel
