/*
 * Runs one frame of a scene and turns the drawings its tasks queue into split-screen passes.
 * execute() fills five OpaqueMeshes queues and one AlphaMeshes queue through the two task lists,
 * and uses keep() and dropUnkept() to carry the update list's drawings over paused frames.
 * drawFrame() advances the zoom transition, lays out one viewport per camera, and calls
 * drawPasses() for each camera. drawPasses() draws the queues in a fixed order: screen opaque,
 * front, middle unlit then lit, world alpha, then screen alpha.
 */
#include "wux/system/scene.h"

#include <algorithm>

#include "wux/audio/sound.h"
#include "wux/system/gameloop.h"

namespace wux::system {

using wux::math::Matrix;
using wux::math::Vector3;
using wux::video::Camera;
using wux::video::GraphicContextState;
using wux::video::Viewport;

namespace {

// Insertion sort keeps arrival order among equal keys; larger queues have no
// guaranteed order among equal keys and take the library sort. Neither
// allocates.
template <class T, class Less>
void sortItems(std::span<T> items, Less less) {
  // From 8 items on, equal keys may come out in any order.
  if (items.size() > 7) {
    std::sort(items.begin(), items.end(), less);
    return;
  }
  for (size_t i = 1; i < items.size(); ++i)
    for (size_t j = i; j > 0 && less(items[j], items[j - 1]); --j)
      std::swap(items[j], items[j - 1]);
}

constexpr GraphicContextState OPAQUE_SCREEN{true, true, false, wux::video::LAYER_SCREEN};
constexpr GraphicContextState OPAQUE_MIDDLE{true, true, false, wux::video::LAYER_MIDDLE};
constexpr GraphicContextState ALPHA_MIDDLE{false, false, true, wux::video::LAYER_MIDDLE};
constexpr GraphicContextState ALPHA_SCREEN{false, true, true, wux::video::LAYER_SCREEN};

template <class Items>
void keepAll(Items& items) {
  for (auto& item : items) item.kept = true;
}

template <class Items>
void dropUnkeptOf(Items& items) {
  // remove_if keeps the order of what stays and allocates nothing.
  auto end = std::remove_if(items.begin(), items.end(), [](const auto& item) { return !item.kept; });
  // For example, kept, unkept, kept leaves the two kept items in their first order, and the size
  // becomes 2.
  items.truncate(uint32_t(end - items.begin()));
}

}  // namespace

void OpaqueMeshes::keep() { keepAll(items); }
void OpaqueMeshes::dropUnkept() { dropUnkeptOf(items); }
void AlphaMeshes::keep() { keepAll(items); }
void AlphaMeshes::dropUnkept() { dropUnkeptOf(items); }

void OpaqueMeshes::draw() {
  sortItems(items.array(), [](const Item& a, const Item& b) { return a.key < b.key; });
  // A drawing may queue drawings into this queue, and growing it frees the
  // storage being walked: walk by index over the count at the start and call
  // a copy. What is queued meanwhile waits for the next pass.
  for (uint32_t i = 0, n = items.size(); i < n; ++i) {
    const DrawCallable draw = items[i].draw;
    draw();
  }
}

void AlphaMeshes::draw(const Camera& camera) {
  // Sizing the buffer to the capacity rather than the size means it grows only when the queue
  // does. Every index below the size is then valid.
  if (sortBuffer.size() < items.capacity()) sortBuffer.resize(items.capacity());
  const Vector3& eye = camera.position;
  const Vector3& front = camera.orientationValue.front;
  const uint32_t n = items.size();
  for (uint32_t i = 0; i < n; ++i) {
    // The priority is the depth along the camera's front, so the ascending sort draws the nearest
    // first. For example, items 2 and 5 units ahead sort 2 before 5, and an item behind the eye
    // gets a negative depth and comes first.
    const Vector3 d = items[i].position - eye;
    sortBuffer[i] =
        SortItem{i, double(d.x) * front.x + double(d.y) * front.y + double(d.z) * front.z};
  }
  std::span<SortItem> order(sortBuffer.data(), n);
  sortItems(order, [](const SortItem& a, const SortItem& b) { return a.priority < b.priority; });
  for (const SortItem& s : order) {
    const DrawCallable draw = items[s.index].draw;  // as in OpaqueMeshes::draw
    draw();
  }
}

// A scene always starts with one camera, so currentCamera is never null and drawFrame has at least
// one viewport.
Scene::Scene(GameLoop& loop) : gameLoop(&loop) {
  cameras.push_back(std::make_unique<Camera>());
  currentCamera = cameras.front().get();
}

Scene::~Scene() = default;

Camera* Scene::addCamera() {
  cameras.push_back(std::make_unique<Camera>());
  return cameras.back().get();
}

Camera* Scene::camera() { return currentCamera; }

void Scene::fadeOut() {
  fade = 1.0f;
  fadingOut = true;
}

bool Scene::fadeOuted() const { return fadingOut && fade == 0.0f; }

// The argument is ignored; the result is drawFrame's.
int32_t Scene::execute(int32_t) {
  OpaqueMeshes* const queues[] = {&opaqueScreenMeshes, &alphaScreenMeshes, &opaqueFrontMeshes,
                                  &opaqueMiddleLitMeshes, &opaqueMiddleUnlitMeshes};
  // The update list's drawings are kept for the paused frames that follow;
  // the second list queues its own again every frame.
  if (paused == 0) {
    // Clearing before the update tasks and keeping right after them marks only their drawings. On
    // a paused frame, dropUnkept() then removes what the second list queued last frame, before it
    // queues again.
    for (OpaqueMeshes* q : queues) q->clear();
    alphaMeshes.clear();
    tasks.execute();
    for (OpaqueMeshes* q : queues) q->keep();
    alphaMeshes.keep();
  } else {
    for (OpaqueMeshes* q : queues) q->dropUnkept();
    alphaMeshes.dropUnkept();
  }
  secondTasks.execute();
  return drawFrame();
}

void Scene::draw(const wux::video::Material* material, DrawCallable drawing, int32_t key) {
  const bool opaque = material->blendMode == wux::video::BLEND_OPAQUE;
  switch (material->queue) {
    case wux::video::QUEUE_SCREEN:
      (opaque ? opaqueScreenMeshes : alphaScreenMeshes).add(std::move(drawing), key);
      break;
    // A front drawing is queued whatever its blend mode.
    case wux::video::QUEUE_FRONT: opaqueFrontMeshes.add(std::move(drawing), key); break;
    case wux::video::QUEUE_MIDDLE:
      // Translucent world drawings go through alphaMeshes.add instead.
      if (opaque)
        (material->lighting ? opaqueMiddleLitMeshes : opaqueMiddleUnlitMeshes)
            .add(std::move(drawing), key);
      break;
    default: break;
  }
}

int32_t Scene::drawFrame() {
  wux::video::Screen& screen = gameLoop->screen();
  if (gameLoop->drawing) screen.clear();
  if (fade > 0.0f) {
    // Opening and closing both count fade from 1 down to 0 in game time. For example, at a fixed
    // step of 1/60 that takes 60 frames.
    fade = float(double(fade) - gameLoop->deltaTime());
    // A close that lands exactly on 0 ends too: it would otherwise draw
    // empty frames for ever.
    if (fade <= 0.0f) {
      fade = 0.0f;
      if (fadingOut) return -1;
    }
  }

  // Zero cameras or more than four end the scene.
  if (cameras.empty() || cameras.size() > 4) return -1;
  const Camera& first = *cameras.front();
  wux::audio::Sound::setListenerPosition(first.position);
  wux::audio::Sound::setListenerOrientation(first.orientationValue.front,
                                            first.orientationValue.up);

  // While opening, k falls from 1 to 0 and the picture grows from the centre; while closing, it
  // rises and the picture shrinks. For example, at k = 0.25 on 640 × 480, w = 480, h = 360, x = 80
  // and y = 60.
  const double k = fadingOut ? 1.0 - double(fade) : double(fade);
  const int32_t baseWidth = fixedFrame ? 512 : screen.width();
  const int32_t baseHeight = fixedFrame ? 512 : screen.height();
  const int32_t w = int32_t((1.0 - k) * baseWidth);
  const int32_t h = int32_t((1.0 - k) * baseHeight);
  const int32_t x = int32_t((screen.width() - w) * 0.5);
  const int32_t y = int32_t((screen.height() - h) * 0.5);
  const int32_t hw = w / 2;
  const int32_t hh = h / 2;

  Viewport viewports[4];
  const size_t count = cameras.size();
  switch (count) {
    // With two cameras the first takes the top half; with three or four they go top-left,
    // bottom-left, top-right, bottom-right. With three, the bottom-right quarter stays empty. An
    // odd h or w loses one row or column to the halving.
    case 1: viewports[0] = {x, y, w, h}; break;
    case 2:
      viewports[0] = {x, y + hh, w, hh};
      viewports[1] = {x, y, w, hh};
      break;
    case 3:
    case 4:
      viewports[0] = {x, y + hh, hw, hh};
      viewports[1] = {x, y, hw, hh};
      viewports[2] = {x + hw, y + hh, hw, hh};
      viewports[3] = {x + hw, y, hw, hh};
      break;
    default: return -1;
  }
  for (size_t i = 0; i < count; ++i) {
    screen.viewport(viewports[i]);
    // Setting currentCamera here makes camera() return the camera being drawn during its passes,
    // which createPolyline relies on.
    currentCamera = cameras[i].get();
    if (!gameLoop->drawing) {
      // The cameras move on all the same: what reads them (enemies that
      // act only on screen) behaves as when drawn.
      currentCamera->aspect = screen.aspect();
      currentCamera->update();
      continue;
    }
    drawPasses(*currentCamera);
  }
  return 1;
}

void Scene::loadScreenProjection(const Camera& camera) {
  wux::video::GraphicContext& gc = gameLoop->graphicContext();
  Matrix projection;
  // The fixed frame's 512 units match the 512-pixel frame; otherwise x spans ±aspect and y spans
  // ±1.
  if (fixedFrame)
    projection.ortho(Vector3(-256, -256, -1), Vector3(256, 256, 1));
  else
    projection.ortho(Vector3(-camera.aspect, -1, -1), Vector3(camera.aspect, 1, 1));
  gc.projectionMatrix(&projection);
  gc.viewMatrix(&wux::math::IDENTITY_MATRIX);
}

void Scene::drawPasses(Camera& camera) {
  wux::video::GraphicContext& gc = gameLoop->graphicContext();

  loadScreenProjection(camera);
  gc.state(OPAQUE_SCREEN);
  opaqueScreenMeshes.draw();

  // The aspect must be set before update() so the camera's projection matches the current window.
  camera.aspect = gameLoop->screen().aspect();
  camera.update();
  gc.projectionMatrix(&camera.projection()->matrix);
  gc.viewMatrix(&camera.view()->matrix);
  opaqueFrontMeshes.draw();

  gc.state(OPAQUE_MIDDLE);
  opaqueMiddleUnlitMeshes.draw();
  opaqueMiddleLitMeshes.draw();

  gc.projectionMatrix(&camera.projection()->matrix);
  gc.viewMatrix(&camera.view()->matrix);
  gc.state(ALPHA_MIDDLE);
  alphaMeshes.draw(camera);

  // An empty screen-alpha queue skips loading the screen projection again.
  if (!alphaScreenMeshes.empty()) {
    loadScreenProjection(camera);
    gc.state(ALPHA_SCREEN);
    alphaScreenMeshes.draw();
  }
}

std::unique_ptr<wux::video::Polyline> createPolyline(Scene& scene) {
  // The scene is captured by reference, so the polyline must not outlive it. The camera is looked
  // up on each call, so it follows each viewport's camera.
  return std::make_unique<wux::video::Polyline>(
      wux::video::Polyline::CameraSource([&scene] { return scene.camera(); }),
      scene.gameLoop->graphicContext());
}

}  // namespace wux::system
