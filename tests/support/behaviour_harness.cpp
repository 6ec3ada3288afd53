/*
 * Implements the behaviour-test bench: one headless loop shared by every scene, scenes that step a
 * physics world as an ordinary task, a scripted random source, static ground bodies and flat grid
 * terrain. Each BehaviourScene sets the shared loop's step, builds its scene over that loop, and
 * registers the world step at WORLD_PRIORITY. frame() runs the two task lists and then empties the
 * draw queues. Ground helpers wrap shapes in massless bodies entered in the scene's world.
 */
#include "tests/support/behaviour_harness.h"

#include <cmath>
#include <utility>

#include "qel/core/random.h"
#include "qel/core/wiring.h"
#include "wux/physics/rigidbody.h"
#include "wux/physics/shape.h"
#include "wux/physics/world.h"

namespace behaviour {

using wux::base::curry;

HeadlessLoop& headlessLoop() {
  // The lambda runs only on the first call, so qel::wire({}) is called once, after the loop
  // exists.
  static HeadlessLoop* loop = [] {
    static HeadlessLoop instance;
    qel::wire({});
    return &instance;
  }();
  return *loop;
}

UpdaterFactory animations(std::vector<Animation> list) {
  // The list is moved into the closure; every animator built from this factory registers all its
  // names on its timer.
  return [list = std::move(list)](Animator* a) -> Updater {
    for (const auto& an : list) a->timer.add(an.name, an.length);
    return [](int32_t, Animator*, Context*) -> int32_t { return 1; };
  };
}

ScriptedRandom::ScriptedRandom(uint32_t seed) : generator_(seed) {
  // The destructor sets the source to nullptr, not to whatever was installed before this one.
  qel::setRandomSource(curry(&ScriptedRandom::next, this));
}

ScriptedRandom::~ScriptedRandom() { qel::setRandomSource(nullptr); }

void ScriptedRandom::script(std::initializer_list<uint32_t> values) {
  queue_.insert(queue_.end(), values.begin(), values.end());
}

// draws counts scripted and generated values alike; once the queue is empty the seeded generator
// supplies every value.
uint32_t ScriptedRandom::next() {
  ++draws;
  if (queue_.empty()) return uint32_t(generator_());
  uint32_t v = queue_.front();
  queue_.pop_front();
  return v;
}

namespace {

// The task's integer argument is ignored; the world advances by the loop's current step.
int32_t stepWorld(wux::physics::World* world, int32_t) {
  world->update(float(headlessLoop().deltaTime()));
  return 0;
}

}  // namespace

BehaviourScene::BehaviourScene(double step) {
  // The loop is shared, so this step holds for every scene until another scene or setStep changes
  // it.
  headlessLoop().step = step;
  scene_ = std::make_unique<wux::system::Scene>(headlessLoop());
  world_ = std::make_shared<wux::physics::World>();
  scene_->setUnique<wux::physics::World>("world", world_);
  worldTask_ = curry(&stepWorld, world_.get());
  scene_->tasks.add(worldTask_, WORLD_PRIORITY);
}

BehaviourScene::~BehaviourScene() {
  // The ground bodies are destroyed first, while world_ still keeps the world they entered alive;
  // the scene and its animators go next.
  ground_.clear();
  scene_.reset();
}

void BehaviourScene::frame() {
  scene_->tasks.execute();
  scene_->secondTasks.execute();
  // Nothing is drawn: the queues are emptied as a drawn frame leaves them.
  for (auto* q :
       {&scene_->opaqueScreenMeshes, &scene_->alphaScreenMeshes, &scene_->opaqueFrontMeshes,
        &scene_->opaqueMiddleLitMeshes, &scene_->opaqueMiddleUnlitMeshes})
    q->clear();
  scene_->alphaMeshes.clear();
  ++frameCount;
}

void BehaviourScene::frames(int n) {
  for (int i = 0; i < n; ++i) frame();
}

Animator* BehaviourScene::make(UpdaterFactory renderer, std::vector<UpdaterFactory> updaters,
                               Input* input, Animator* parent, std::string start) {
  return Animator::create(*scene_, input, parent, start, std::move(renderer),
                          std::span<const UpdaterFactory>(updaters));
}

Input* BehaviourScene::input() {
  inputs_.push_back(std::make_unique<Input>());
  return inputs_.back().get();
}

namespace {

std::unique_ptr<wux::physics::RigidBody> staticBody(std::shared_ptr<wux::physics::Shape> shape,
                                                    wux::physics::World& world) {
  // Mass 0 makes the body static; its container holds a null animator.
  auto body = std::make_unique<wux::physics::RigidBody>(
      0.0f, nullptr, std::move(shape),
      wux::physics::CollisionObjectContainer{
          std::make_shared<qel::AnimatorCollisionContainer>(nullptr), 0},
      Vector3(0.0f, 0.0f, 0.0f));
  body->enter(world, 1, 0xFFFF);
  return body;
}

}  // namespace

void BehaviourScene::addGround() {
  ground_.push_back(staticBody(
      std::make_shared<wux::physics::StaticPlaneShape>(0.0f, 0.0f, 1.0f, 0.0f), *world_));
}

void BehaviourScene::addSlope(double degrees) {
  // For 30 degrees, the normal is (-0.5, 0, 0.866).
  const double r = degrees * M_PI / 180.0;
  // z = x tan(r): normal (-sin r, 0, cos r) through the origin.
  ground_.push_back(staticBody(std::make_shared<wux::physics::StaticPlaneShape>(
                                   float(-std::sin(r)), 0.0f, float(std::cos(r)), 0.0f),
                               *world_));
}

void BehaviourScene::addTerrain(std::span<const Vector3> triangles) {
  ground_.push_back(staticBody(std::make_shared<wux::physics::TerrainShape>(triangles), *world_));
}

// For half 1 and n 2, cell is 1, the cells start at -1, and 24 points are returned: six per cell.
std::vector<Vector3> gridTerrain(float half, uint32_t n, float z) {
  std::vector<Vector3> points;
  points.reserve(size_t(n) * n * 6);
  const float cell = 2.0f * half / float(n);
  for (uint32_t i = 0; i < n; ++i)
    for (uint32_t j = 0; j < n; ++j) {
      float x0 = -half + cell * float(i), y0 = -half + cell * float(j);
      float x1 = x0 + cell, y1 = y0 + cell;
      points.insert(points.end(), {Vector3(x0, y0, z), Vector3(x1, y0, z), Vector3(x1, y1, z),
                                   Vector3(x0, y0, z), Vector3(x1, y1, z), Vector3(x0, y1, z)});
    }
  return points;
}

}  // namespace behaviour
