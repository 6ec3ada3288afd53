/*
 * Camera controllers and the stack that runs them. CameraUpdater holds up to four controllers and
 * each frame runs only the top one, feeding back its returned state; enter and leave reset that
 * state to 0 so the new top controller sets up the view again. followCamera and TitleCamera both
 * set up with initializeCameraView and place the camera behind a point along the view direction.
 */
#include "qel/scenes/cameras.h"

#include <cmath>
#include <stdexcept>

#include "qel/core/units.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"

namespace qel {

namespace {

// normalize(0, cos 30°, −sin 30°).
Vector3 viewDirection() {
  // cos 30° ≈ 0.866 and sin 30° = 0.5, so the vector already has unit length.
  const double angle = PI / 6.0;
  return Vector3(0.0f, float(std::cos(angle)), float(-std::sin(angle)));
}

void placeBehind(wux::video::Camera* camera, const Vector3& target, float distance) {
  // With front along the view direction and distance 10, the camera sits about 8.66 toward −y and
  // 5 above the target.
  camera->position = target - camera->orientation()->front * distance;
}

}  // namespace

std::shared_ptr<CameraUpdater> CameraUpdater::create(wux::system::Scene& scene) {
  auto updater = std::make_shared<CameraUpdater>();
  updater->scene = &scene;
  // The curried task holds the shared_ptr, keeping the updater alive as long as the task.
  scene.tasks.add(wux::base::curry(&CameraUpdater::execute, updater), CAMERA_PRIORITY);
  return updater;
}

void CameraUpdater::enter(CameraController controller) {
  if (count >= MAX_CONTROLLERS) throw std::logic_error("camera updater: more than 4 controllers");
  if (!controller) throw std::invalid_argument("camera updater: null controller");
  controllers[count++] = std::move(controller);
  state = 0;
}

void CameraUpdater::leave() {
  if (count == 0) throw std::logic_error("camera updater: no controller to leave");
  controllers[--count] = CameraController();
  state = 0;
}

int32_t CameraUpdater::execute(int32_t) {
  if (count == 0) throw std::logic_error("camera updater: no controller");
  state = controllers[count - 1](scene->camera(), state);
  return 0;
}

void initializeCameraView(wux::video::Camera* camera) {
  camera->near = CAMERA_NEAR;
  camera->far = CAMERA_FAR;
  camera->orientation()->lookat(viewDirection());
}

int32_t followCamera(ScenePlayers* players, wux::video::Camera* camera, int32_t state) {
  // State 0 follows a push or pop; returning 1 skips the set-up afterwards.
  if (state == 0) initializeCameraView(camera);
  placeBehind(camera, players->center, CAMERA_DISTANCE);
  return 1;
}

std::shared_ptr<CameraUpdater> setCamera(ScenePlayers* players) {
  if (players == nullptr || players->scene == nullptr)
    throw std::invalid_argument("setCamera: the players have no scene");
  auto updater = CameraUpdater::create(*players->scene);
  updater->enter(wux::base::curry(&followCamera, players));
  return updater;
}

int32_t TitleCamera::execute(int32_t state) {
  wux::video::Camera* camera = scene->camera();
  if (state == 0) initializeCameraView(camera);
  const float dt = float(scene->gameLoop->deltaTime());
  // Beyond a bound the drift heads back inside. Flipping it instead would
  // flip it again in the next frame when a shorter step leaves the point
  // outside, and uneven steps would walk it off.
  point.x += velocity.x * dt;
  // Example: point.x = 20.5 with velocity 2.5 gives −2.5; if x is still above 20 next frame,
  // −copysign(−2.5, 20.5) stays −2.5.
  if (std::fabs(point.x) > TITLE_DRIFT_X) velocity.x = -std::copysign(velocity.x, point.x);
  point.y += velocity.y * dt;
  if (std::fabs(point.y) > TITLE_DRIFT_Y) velocity.y = -std::copysign(velocity.y, point.y);
  placeBehind(camera, point, CAMERA_DISTANCE);
  return 1;
}

std::shared_ptr<TitleCamera> setTitleCamera(wux::system::Scene& scene) {
  auto title = std::make_shared<TitleCamera>();
  title->scene = &scene;
  scene.tasks.add(wux::base::curry(&TitleCamera::execute, title), 0);
  return title;
}

}  // namespace qel
