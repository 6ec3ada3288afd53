// qel.animators (cameras): the controllers that move a scene's camera. An
// action scene owns one CameraUpdater, a stack of at most four controllers
// of which only the top one runs (the follow camera below, the camp menu's
// close-up above it while the menu is open); the title scene drifts its
// camera on a task of its own. Both run in the scene's first task list, so
// the camera stands still while the scene is paused. The task keeps the
// updater alive as long as the scene; nothing here allocates per frame.
#pragma once

#include <cstdint>
#include <memory>

#include "qel/state/scenefighters.h"
#include "wux/base/curry.h"
#include "wux/math/vector.h"
#include "wux/video/camera.h"

namespace wux::system {
class Scene;
}

namespace qel {

// A camera controller: (the scene's camera, state) → the next state; state
// is 0 on the first call after it became the top controller.
using CameraController = wux::base::Delegate<int32_t(wux::video::Camera*, int32_t)>;

// Every controller looks 30° down along +y from 10 units away.
inline constexpr float CAMERA_DISTANCE = 10.0f;
inline constexpr float CAMERA_NEAR = 1.0f;
inline constexpr float CAMERA_FAR = 50.0f;
// The title camera's drift turns back beyond these.
inline constexpr float TITLE_DRIFT_X = 20.0f;
inline constexpr float TITLE_DRIFT_Y = 10.0f;
inline constexpr float TITLE_DRIFT_SPEED = 2.5f;
// Priority of the camera task: before every ordinary task.
inline constexpr int32_t CAMERA_PRIORITY = -10;

struct CameraUpdater {
  static constexpr uint32_t MAX_CONTROLLERS = 4;

  CameraController controllers[MAX_CONTROLLERS];
  wux::system::Scene* scene = nullptr;
  uint32_t count = 0;
  int32_t state = 0;

  // A new updater for scene whose execute runs in the first task list at
  // CAMERA_PRIORITY.
  static std::shared_ptr<CameraUpdater> create(wux::system::Scene& scene);

  // Pushes a controller and restarts at state 0; a fifth throws std::logic_error.
  void enter(CameraController controller);
  // Pops the top controller; the one below restarts at state 0. Popping an
  // empty stack throws std::logic_error.
  void leave();
  // Runs the top controller with the scene's camera; always 0. An empty
  // stack throws std::logic_error.
  int32_t execute(int32_t);
};

// Points the camera along the common viewing direction and sets its clip distances.
void initializeCameraView(wux::video::Camera* camera);

// The follow camera of players: 10 units back from their centre.
int32_t followCamera(ScenePlayers* players, wux::video::Camera* camera, int32_t state);

// Makes the scene's camera updater (in the scene of the players) with the
// follow camera pushed.
std::shared_ptr<CameraUpdater> setCamera(ScenePlayers* players);
inline std::shared_ptr<CameraUpdater> setCamera(const std::shared_ptr<ScenePlayers>& players) {
  return setCamera(players.get());
}

// The title camera's drift: a point bouncing inside |x| ≤ 20, |y| ≤ 10.
struct TitleCamera {
  wux::math::Vector2 velocity{TITLE_DRIFT_SPEED, TITLE_DRIFT_SPEED};
  Vector3 point{0.0f, 0.0f, 0.0f};
  wux::system::Scene* scene = nullptr;

  // The task: moves the point by the game loop's step, then the camera.
  int32_t execute(int32_t state);
};

// Adds the title camera's task to the scene's first list at priority 0 and
// returns its record.
std::shared_ptr<TitleCamera> setTitleCamera(wux::system::Scene& scene);

}  // namespace qel
