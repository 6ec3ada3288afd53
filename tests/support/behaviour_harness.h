// The bench on which behaviour tests run: a scene without a window over a
// game loop with a fixed time step, a real physics world stepped by the
// scene, renderer factories that register named animations and draw
// nothing, input records, and a scripted source for the game's random
// numbers. The recording audio layer is linked in place of the real one.
// The harness owns its scene, world, ground bodies and inputs; the scene
// owns every animator made in it. Runs without X; single-threaded.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "qel/core/animator.h"
#include "qel/core/input.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"

namespace wux::physics {
class RigidBody;
class World;
}  // namespace wux::physics

namespace behaviour {

using qel::Animator;
using qel::Input;
using wux::math::Vector3;
using Updater = Animator::Updater;
using UpdaterFactory = Animator::UpdaterFactory;
using Context = Animator::Context;

// The program's game loop: no window, no audio start-up; its step is
// whatever the running scene sets.
class HeadlessLoop : public wux::system::GameLoop {
 public:
  HeadlessLoop() : GameLoop("QEL", nullptr, NoWindow{}) {}
  double deltaTime() const override { return step; }
  double step = 1.0 / 60.0;
};
// Made on first use and kept until the program ends.
HeadlessLoop& headlessLoop();

struct Animation {
  std::string name;
  double length = 1.0;  // seconds
};

// A renderer factory that registers the animations in order (index 0 is
// the first) and draws nothing: its renderer returns 1.
UpdaterFactory animations(std::vector<Animation> list);

// Installed for its lifetime as the source of qel::natural(): the scripted
// raw values first, in order, then a seeded generator. natural(n) of a
// scripted value v below n gives v.
class ScriptedRandom {
 public:
  explicit ScriptedRandom(uint32_t seed = 1);
  ~ScriptedRandom();
  ScriptedRandom(const ScriptedRandom&) = delete;
  ScriptedRandom& operator=(const ScriptedRandom&) = delete;

  void script(std::initializer_list<uint32_t> values);
  uint32_t next();
  uint32_t draws = 0;  // how many values were taken

 private:
  std::deque<uint32_t> queue_;
  std::mt19937 generator_;
};

// A scene stepped frame by frame: each frame runs the update list (the
// world step at priority 100 among the animators), the second list, and
// drops the drawings queued during the frame.
class BehaviourScene {
 public:
  static constexpr int32_t WORLD_PRIORITY = 100;

  explicit BehaviourScene(double step = 1.0 / 60.0);
  ~BehaviourScene();
  BehaviourScene(const BehaviourScene&) = delete;
  BehaviourScene& operator=(const BehaviourScene&) = delete;

  void frame();
  void frames(int n);
  double step() const { return headlessLoop().step; }
  void setStep(double s) { headlessLoop().step = s; }

  // Builds an animator (not entered) in the scene.
  Animator* make(UpdaterFactory renderer, std::vector<UpdaterFactory> updaters,
                 Input* input = nullptr, Animator* parent = nullptr, std::string start = "stand");
  // A fresh input record owned by the harness, cursor at (0, 0, 0.7).
  Input* input();

  // Static ground in group 1: the plane z = 0, a plane through the origin
  // rising at the given angle along +x, or a triangle soup.
  void addGround();
  void addSlope(double degrees);
  void addTerrain(std::span<const Vector3> triangles);

  wux::system::Scene& scene() { return *scene_; }
  wux::physics::World& world() { return *world_; }
  int32_t frameCount = 0;

 private:
  std::unique_ptr<wux::system::Scene> scene_;
  std::shared_ptr<wux::physics::World> world_;
  std::vector<std::unique_ptr<wux::physics::RigidBody>> ground_;
  std::vector<std::unique_ptr<Input>> inputs_;
  wux::base::Task worldTask_;
};

// A flat square of side 2 × half centred on the origin at height z, in
// n × n cells of two triangles each.
std::vector<Vector3> gridTerrain(float half, uint32_t n, float z = 0.0f);

}  // namespace behaviour
