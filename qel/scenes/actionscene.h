// qel.actionscene: one location as a running scene. startActionScene builds a
// new scene for the location a result names, puts every save's fighters in
// it, adds the terrain, stairs and doors, the camp's signboards and
// shortcuts or a floor's enemies, the camp characters, the physics step, the
// camera and camp menu, runs it to its end and hands back where the party
// goes next (nothing when the player quit). The scene and everything in it
// is dropped before the call returns; only the save data, which the caller
// owns, carries over. The camp's layout is computed apart (campPlan) so it
// can be checked without a window.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qel/state/locations.h"
#include "qel/state/player.h"
#include "qel/state/scenefighters.h"
#include "qel/state/sceneresult.h"
#include "qel/state/subquest.h"
#include "wux/math/vector.h"

namespace wux::physics {
class World;
}
namespace wux::system {
class GameLoop;
class Scene;
}  // namespace wux::system

namespace qel {

struct Pauser;
struct Remote;

// A signboard of the camp: where it stands and its pages.
struct BoardSource {
  wux::math::Vector2 position;
  std::vector<std::string_view> texts;
};
// A shortcut of the camp: a board three units behind a square stair.
struct ShortcutSource {
  wux::math::Vector2 position;
  std::string_view text;
  std::string_view location;
  wux::math::Vector2 destination;
};

// The six tutorial boards, placed while none of the five boss flags is held.
extern const std::vector<BoardSource> TUTORIAL_BOARDS;
// The shortcuts, one more per boss flag held.
extern const std::vector<ShortcutSource> SHORTCUT_BOARDS;
// The flags that open the shortcuts, counted in any order.
extern const std::vector<std::string_view> SHORTCUT_FLAGS;

// The camp's layout for the first player's save.
struct CampPlan {
  struct Shortcut {
    wux::math::Vector2 position;
    std::string text;
    std::string location;
    wux::math::Vector2 arrival;  // where the party starts over there
  };
  std::vector<const BoardSource*> boards;
  std::vector<Shortcut> shortcuts;
  bool secondGameBoard = false;
  bool news = false;                   // the tavern has opened: announce it once
  const SubQuest* subquest = nullptr;  // offered by the camp characters
};

// What the camp shows for save. Draws natural(8) only for the rare-metal
// offer. A portal naming an unknown location is left out with a warning.
CampPlan campPlan(const SaveData& save);

// The announcement of the tavern's opening.
inline constexpr std::string_view NEWS_TEXTS[] = {"[酒場]がオープンしたよ！",
                                                  "(東)に入口があるよ！"};

// A one-shot scene task: after wait seconds shows the texts as queued
// message windows (3 s each) and plays the start sound.
struct News {
  float wait = 1.0f;
  wux::system::Scene* scene = nullptr;
  std::vector<std::string> texts;

  int32_t execute(int32_t state);
};

// Runs the location result names and returns where the party goes next, or
// nothing when the game loop's quit flag was set meanwhile. A location the
// table lacks raises std::runtime_error.
std::optional<ActionSceneResult> startActionScene(wux::system::GameLoop& loop,
                                                  std::vector<std::shared_ptr<SaveData>> saves,
                                                  const ActionSceneResult& result, Pauser* pauser,
                                                  Remote* remote);

// Terrain pieces, stairs and the last stage's door of location.
void addTerrain(wux::system::Scene& scene, ScenePlayers& players, std::string_view location);
// Builds the camp's boards, shortcuts and news from the plan.
void addCamp(wux::system::Scene& scene, SceneFighters& fighters, const CampPlan& plan);
// The radar of the fighters, entered at (0, 0, 200).
void addRadar(SceneFighters* fighters);
// The input binder of a player on a joystick: the aim follows the fighter.
void assignJoystickToAnimator(uint32_t joystick, FighterGetter fighter);
// Steps world by the loop's frame time; always 0.
int32_t updateWorld(wux::physics::World* world, wux::system::GameLoop* loop, int32_t state);

// Whether the scene before was a town (true before the first scene).
bool& isPreviousBase();

}  // namespace qel
