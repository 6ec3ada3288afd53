// qel.clientparts: the one record through which the client's own scenes (the
// title, the action scene, the location loop) reach the builders that other
// modules provide: scene objects, cameras, signboards, stairs, the camp menu,
// enemy placement, camp characters, the fighter builder, the settings menus,
// the movies and the players' input devices. The program fills it once at
// start-up (installClientParts in qel/scenes/client.h); tests fill it with
// doubles. A field left empty is a part this build does not have: the step
// that would use it is skipped, never replaced by a stand-in. The record
// owns only its callables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qel/core/animator.h"
#include "qel/core/input.h"
#include "qel/players/party.h"
#include "qel/state/characters.h"
#include "qel/state/locations.h"
#include "qel/state/scenefighters.h"
#include "wux/math/vector.h"

namespace wux::system {
class Config;
class GameLoop;
class Scene;
}  // namespace wux::system

namespace qel {

struct Remote;

// A stair trigger to build: where it leads and how it looks.
struct StairSpec {
  ScenePlayers* players = nullptr;
  float radius = 2.0f;
  std::string target;
  wux::math::Vector2 arrival{0.0f, 0.0f};
  std::string mesh;     // empty: an invisible trigger
  bool square = false;  // square instead of circle
  // Takes the lead only once it has stood outside (StairAnimator::fromOutside).
  bool fromOutside = true;
};

struct ClientParts {
  using Scene = wux::system::Scene;
  using Menu = Delegate<Animator*(Scene&, Input*)>;
  // A movie run with the game loop; the session (empty offline) is handed
  // the movie's scene so its mails keep being read.
  using Movie = Delegate<void(wux::system::GameLoop&, Delegate<void(Scene&)> session)>;

  // Scene objects: terrain (armature path empty for a static one), the
  // title logo, stairs, signboards and the door of the last stage.
  Delegate<Animator*(Scene&, std::string mesh, std::string armature)> createTerrain;
  Delegate<Animator*(Scene&, std::string path)> createLogo;
  Delegate<Animator*(const StairSpec&)> createStair;
  Delegate<Animator*(ScenePlayers*, std::vector<std::string> texts)> createBoard;
  Delegate<Animator*(ScenePlayers*)> create2ndGameBoard;
  Delegate<Animator*(ScenePlayers*)> createNolloDoor;

  // Cameras and the camp menu: the title's drifting camera, and the follow
  // camera of an action scene with the menu listener over it.
  Delegate<void(Scene&)> setTitleCamera;
  Delegate<void(SceneFighters&, const Location&)> setCameraAndMenu;

  // A dungeon floor's enemies (remote: the online session, null offline);
  // a town's characters (null: not placed).
  Delegate<void(SceneFighters&, const Location&, Remote*)> placeEnemies;
  Delegate<Animator*(const Character&, SceneFighters&)> createCampCharacter;

  // Building the party's fighters.
  FighterParts fighterParts;

  // Where joysticks are read (null: the window system's).
  JoystickDevice* joystickDevice = nullptr;
  // Input devices and settings: binds the menus' input to player 1's
  // device; the joystick of player i, if any; reads (false) or writes (true)
  // the devices in the configuration; applies the configured volumes.
  Delegate<void(Scene&, Input*)> assignMenuInput;
  Delegate<std::optional<uint32_t>(uint32_t player)> playerJoystick;
  Delegate<void(wux::system::Config&, bool save)> syncPlayerInputs;
  Delegate<void(wux::system::Config&)> applyVolumes;
  // The settings branch of the title menu.
  Menu settingsMenu;

  // The movies.
  Movie openingMovie;
  Movie bossMovie;
  Movie endingMovie;
  Movie gembrolEndMovie;
};

// The program's parts; all empty until the program fills them.
ClientParts& clientParts();

}  // namespace qel
