// wux.system.scene: one screenful of the game (the title, a location, a
// movie). A scene owns its two task lists, its cameras, the render queues
// filled during a frame, the zoom transition at its start and end, a pause
// switch and its per-scene singletons. The game loop calls execute() once
// per frame until it returns −1. Queues keep their storage, so a scene that
// queues the same drawings every frame allocates nothing once warmed up.
// Single-threaded: tasks, drawing and callbacks run inside execute().
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "wux/base/bufferedarray.h"
#include "wux/base/curry.h"
#include "wux/base/tasklist.h"
#include "wux/math/vector.h"
#include "wux/video/camera.h"
#include "wux/video/material.h"
#include "wux/video/polyline.h"

namespace wux::system {

using wux::base::BufferedArray;
using wux::base::Delegate;
using wux::base::Task;
using wux::base::TaskList;

class GameLoop;

using DrawCallable = Delegate<void()>;

// Drawings ordered by an int key, drawn in ascending key order (equal keys
// keep their order up to 7 items).
class OpaqueMeshes {
 public:
  struct Item {
    int32_t key = 0;
    DrawCallable draw;
    bool kept = false;  // queued by the update list: drawn again while paused
  };
  OpaqueMeshes() : items(128) {}
  void add(DrawCallable draw, int32_t key) { items.add(Item{key, std::move(draw)}); }
  void clear() { items.clear(); }
  // Marks every queued drawing as kept.
  void keep();
  // Drops the drawings not kept, keeping the order of the others.
  void dropUnkept();
  bool empty() const { return items.empty(); }
  uint32_t size() const { return items.size(); }
  // Sorts in place and calls each drawing once; drawings queued by a
  // drawing meanwhile wait for the next pass.
  void draw();

  BufferedArray<Item> items;
};

// Translucent world drawings, drawn nearest first along the view of the
// camera being drawn.
class AlphaMeshes {
 public:
  struct Item {
    DrawCallable draw;
    wux::math::Vector3 position;
    bool kept = false;  // as in OpaqueMeshes
  };
  AlphaMeshes() : items(128) {}
  void add(DrawCallable draw, const wux::math::Vector3& position) {
    items.add(Item{std::move(draw), position});
  }
  void clear() { items.clear(); }
  void keep();
  void dropUnkept();
  bool empty() const { return items.empty(); }
  uint32_t size() const { return items.size(); }
  void draw(const wux::video::Camera& camera);

  BufferedArray<Item> items;

 private:
  struct SortItem {
    uint32_t index;
    double priority;
  };
  std::vector<SortItem> sortBuffer;  // grows to the items' capacity, never shrinks
};

class Scene {
 public:
  explicit Scene(GameLoop& gameLoop);
  virtual ~Scene();

  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // Appends a default camera; it lives as long as the scene.
  virtual wux::video::Camera* addCamera();
  // The camera being drawn; between frames the one drawn last.
  virtual wux::video::Camera* camera();
  // Starts the closing transition: the scene ends about a second later.
  virtual void fadeOut();
  virtual bool fadeOuted() const;
  // One frame: update list unless paused, second list, drawing. −1 once the
  // scene has ended, else 1. A paused frame draws what the update list
  // queued in the last unpaused frame and what the second list queued in
  // this one, each once.
  virtual int32_t execute(int32_t = 0);
  // Queues a drawing by the material's queue, blend mode and lighting.
  virtual void draw(const wux::video::Material* material, DrawCallable draw, int32_t key);

  // Per-scene values by name ("world", "fighters", "hasGround", ...).
  template <class T>
  std::shared_ptr<T> findUnique(std::string_view name) const;
  template <class T>
  void setUnique(std::string_view name, std::shared_ptr<T> value);
  bool hasUnique(std::string_view name) const { return uniques.find(name) != uniques.end(); }

  struct Unique {
    std::shared_ptr<void> pointer;
    std::type_index type = typeid(void);
  };
  // Declared first: released after the tasks and queues that may refer to them.
  std::map<std::string, Unique, std::less<>> uniques;

  GameLoop* gameLoop;
  TaskList tasks;        // skipped while paused
  TaskList secondTasks;  // runs every frame
  OpaqueMeshes opaqueScreenMeshes;
  OpaqueMeshes alphaScreenMeshes;
  OpaqueMeshes opaqueFrontMeshes;
  OpaqueMeshes opaqueMiddleLitMeshes;
  OpaqueMeshes opaqueMiddleUnlitMeshes;
  AlphaMeshes alphaMeshes;
  std::vector<std::unique_ptr<wux::video::Camera>> cameras;
  wux::video::Camera* currentCamera;
  int32_t paused = 0;
  float fade = 1.0f;
  bool fadingOut = false;
  bool fixedFrame = false;  // draw into a 512 × 512 frame centred in the window

 private:
  int32_t drawFrame();
  void drawPasses(wux::video::Camera& camera);
  void loadScreenProjection(const wux::video::Camera& camera);
};

template <class T>
std::shared_ptr<T> Scene::findUnique(std::string_view name) const {
  auto it = uniques.find(name);
  if (it == uniques.end() || it->second.type != std::type_index(typeid(T))) return nullptr;
  return std::static_pointer_cast<T>(it->second.pointer);
}

template <class T>
void Scene::setUnique(std::string_view name, std::shared_ptr<T> value) {
  uniques.insert_or_assign(std::string(name), Unique{std::move(value), typeid(T)});
}

// A name usable as a template argument: SceneUnique<World, "world">.
template <size_t N>
struct UniqueName {
  constexpr UniqueName(const char (&text)[N]) { std::copy_n(text, N, value); }
  char value[N];
};

// The scene's instance of T under a fixed name, made on first use: a
// default-valued T, then T::initialize(scene) (or (scene, argument)) when T
// has one. The one way game code reaches a per-scene singleton; a name
// already holding another type throws std::logic_error.
template <class T, UniqueName NAME>
struct SceneUnique {
  static constexpr std::string_view name() {
    return std::string_view(NAME.value, sizeof NAME.value - 1);
  }

  static T* get(Scene& scene) {
    return make(scene, [](T& t, Scene& s) {
      if constexpr (requires { t.initialize(s); }) t.initialize(s);
    });
  }
  static T* get(Scene& scene, uint32_t argument) {
    return make(scene, [argument](T& t, Scene& s) { t.initialize(s, argument); });
  }
  // The instance, or null while the scene has none; makes nothing.
  static T* find(const Scene& scene) {
    auto it = scene.uniques.find(name());
    if (it == scene.uniques.end()) return nullptr;
    checkType(it->second);
    return static_cast<T*>(it->second.pointer.get());
  }

 private:
  static void checkType(const Scene::Unique& u) {
    if (u.type != std::type_index(typeid(T)))
      throw std::logic_error("scene unique \"" + std::string(name()) + "\" holds another type");
  }
  template <class Init>
  static T* make(Scene& scene, Init init) {
    if (auto it = scene.uniques.find(name()); it != scene.uniques.end()) {
      checkType(it->second);
      return static_cast<T*>(it->second.pointer.get());
    }
    auto value = std::make_shared<T>();
    init(*value, scene);  // a failing initialize stores nothing
    scene.setUnique<T>(name(), value);
    return value.get();
  }
};

// A ribbon that faces the scene's camera being drawn, drawing with the
// graphic context of the scene's game loop.
std::unique_ptr<wux::video::Polyline> createPolyline(Scene& scene);

}  // namespace wux::system
