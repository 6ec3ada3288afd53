// Shared by the weapon tests: the window-backed scene of the renderer
// tests (the weapons load their meshes, armatures and textures from the
// generated data folder) with a real physics world stepped among the
// animators, the collision rule installed, flat ground, standing target
// bodies and an owner whose attack the weapons take. Sounds go to the
// recording audio layer linked into the program.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "qel/core/combinators.h"
#include "qel/core/input.h"
#include "qel/core/scenekeys.h"
#include "qel/core/wiring.h"
#include "qel/updaters/movement.h"
#include "tests/qel/renderers/renderer_fixture.h"
#include "tests/wux/audio/recording_ovn.h"
#include "wux/file/cache.h"
#include "wux/physics/rigidbody.h"
#include "wux/physics/shape.h"
#include "wux/physics/world.h"

namespace qeltest {

class WeaponTest : public RendererTest {
 protected:
  static constexpr uint16_t PLAYERS = qel::CollisionGroup::players;
  static constexpr uint16_t ENEMIES = qel::CollisionGroup::enemies;

  void SetUp() override {
    RendererTest::SetUp();
    qel::wire({});
    recording::reset();
    world = wux::system::SceneUnique<wux::physics::World, qel::scenekey::WORLD>::get(*scene);
    worldTask = [this](int32_t) -> int32_t {
      world->update(float(loop->deltaTime()));
      return 0;
    };
    scene->tasks.add(worldTask, 100);
    addGround();
  }
  void TearDown() override {
    ground.reset();
    wux::file::Cache::instance().clear();
  }

  // One frame of both task lists; the queued drawings are dropped.
  void frame() {
    scene->tasks.execute();
    scene->secondTasks.execute();
    recording->clearQueues();
    observe();
  }

  // What an action entered, whether it made the animators or took them from
  // the pools its owner's binding made beforehand: the animators free at the
  // mark (or made since) that have been in use at a frame since, or are now,
  // in the order they were made.
  struct Mark {
    std::vector<bool> busy;
  };
  Mark mark() {
    observe();
    const auto& all = qel::animatorRegistry(*scene).animators;
    Mark m;
    for (const auto& a : all) m.busy.push_back(a->useCount > 0);
    seen_ = m.busy;
    return m;
  }
  std::vector<Animator*> enteredSince(const Mark& m) {
    observe();
    const auto& all = qel::animatorRegistry(*scene).animators;
    std::vector<Animator*> out;
    for (size_t i = 0; i < all.size(); ++i)
      if ((i >= m.busy.size() || !m.busy[i]) && seen_[i]) out.push_back(all[i].get());
    return out;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }

  // The plane z = 0 in the neutral group (every test stands on it), tied to
  // an animator of its own as the terrain is, so what touches it learns it.
  void addGround() {
    terrain = make(standTable());
    terrain->life.max = terrain->life.value = 1000000000u;
    ground = std::make_unique<wux::physics::RigidBody>(
        0.0f, nullptr, std::make_shared<wux::physics::StaticPlaneShape>(0.0f, 0.0f, 1.0f, 0.0f),
        wux::physics::CollisionObjectContainer{
            std::make_shared<qel::AnimatorCollisionContainer>(terrain), 0},
        Vector3(0.0f, 0.0f, 0.0f));
    ground->enter(*world, qel::CollisionGroup::neutral, 0xFFFF);
  }

  // A standing body with life 1000 that takes no push.
  Animator* target(Vector3 at, uint16_t group = ENEMIES) {
    std::vector<UpdaterFactory> updaters{qel::characterController(0.4f, 1.4f)};
    Animator* a = Animator::create(*scene, &targetInput, nullptr, "stand", standTable(),
                                   std::span<const UpdaterFactory>(updaters));
    a->life.max = a->life.value = 1000;
    a->regist.knockbackRate = 0.0f;
    Animator::Starter s;
    s.position = at;
    s.group = group;
    a->enter(&s);
    return a;
  }

  // A fighter with input whose attack value the weapons scale.
  Animator* owner(int32_t damage,
                  std::vector<Animation> animations = {{"stand", 1.0}, {"attack", 1.0}}) {
    Animator* a = Animator::create(*scene, &ownerInput, nullptr, animations.front().name,
                                   table(animations), std::span<const UpdaterFactory>());
    a->attack.damage = damage;
    a->life.max = a->life.value = 1000;
    Animator::Starter s;
    s.position = Vector3(0.0f, 0.0f, 0.7f);
    s.group = PLAYERS;
    a->enter(&s);
    return a;
  }

  Animator::Starter pose(Vector3 at, Vector3 facing = Vector3(0.0f, 1.0f, 0.0f),
                         uint16_t group = PLAYERS) {
    Animator::Starter s;
    s.position = at;
    s.orientation.lookat(facing);
    s.group = group;
    return s;
  }

  static int count(const std::string& call) {
    int n = 0;
    for (const auto& c : recording::calls)
      if (c.name == call) ++n;
    return n;
  }

  wux::physics::World* world = nullptr;
  wux::base::Task worldTask;
  std::unique_ptr<wux::physics::RigidBody> ground;
  Animator* terrain = nullptr;
  qel::Input ownerInput;
  qel::Input targetInput;

 private:
  void observe() {
    const auto& all = qel::animatorRegistry(*scene).animators;
    seen_.resize(all.size(), false);
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i]->useCount > 0) seen_[i] = true;
  }
  std::vector<bool> seen_;
};

}  // namespace qeltest
