// A scene of the shared test window for the scene-object, camera, menu,
// signboard and drop tests: frames run as the game loop runs them (the
// first list unless paused, then the second), the queued drawings are
// dropped, and the recording audio layer tells which sounds played. A
// stand-in fighter builder makes plain animators for a SceneFighters, so the
// party's records, inputs and rebuilds are the real ones.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "qel/core/animator.h"
#include "qel/core/input.h"
#include "qel/state/scenefighters.h"
#include "tests/support/test_loop.h"
#include "tests/wux/audio/recording_ovn.h"
#include "wux/file/cache.h"
#include "wux/file/path.h"
#include "wux/system/scene.h"

namespace scenetest {

using qel::Animator;
using qel::Input;
using wux::math::Vector3;

inline Animator::UpdaterFactory table(std::vector<std::string> names, double length = 1.0) {
  return [names, length](Animator* a) -> Animator::Updater {
    for (const auto& n : names) a->timer.add(n, length);
    return [](int32_t, Animator*, Animator::Context*) { return 1; };
  };
}

// The file names of the sounds played since the recording was cleared, in order.
inline std::vector<std::string> playedSounds() {
  std::vector<std::string> out;
  for (const auto& c : recording::calls) {
    if (c.name != "playSound") continue;
    for (const auto& l : recording::calls)
      if (l.name == "loadSound" && l.sound == c.sound) {
        out.push_back(l.text.substr(l.text.rfind('/') + 1));
        break;
      }
  }
  return out;
}

// One frame as the game loop runs it (the first list unless the scene is
// paused, then the second), the queued drawings dropped, not drawn.
inline void runFrame(wux::system::Scene& scene) {
  if (scene.paused == 0) scene.tasks.execute();
  scene.secondTasks.execute();
  scene.opaqueScreenMeshes.clear();
  scene.alphaScreenMeshes.clear();
  scene.opaqueFrontMeshes.clear();
  scene.opaqueMiddleLitMeshes.clear();
  scene.opaqueMiddleUnlitMeshes.clear();
  scene.alphaMeshes.clear();
}

// The list box open now for an input: its page button, the last entered
// animator of that input without a parent.
inline Animator* openMenu(wux::system::Scene& scene, const Input* input) {
  Animator* found = nullptr;
  for (auto& a : qel::animatorRegistry(scene).animators)
    if (a->input == input && a->parent == nullptr && a->useCount > 0 && !a->terminated)
      found = a.get();
  return found;
}

class SceneTest : public testing::Test {
 protected:
  void SetUp() override {
    wux::file::Path::initialize(std::string(QEL_PROGRAM_DIR) + "/qel-datagen");
    loop = &qeltest::testLoop(640, 480);
    loop->step = 1.0 / 30.0;
    scene = std::make_unique<wux::system::Scene>(*loop);
    scene->fade = 0.0f;
    recording::calls.clear();
  }
  void TearDown() override {
    scene.reset();
    wux::file::Cache::instance().clear();
  }
  // One frame as the scene runs it, without drawing.
  void frame() { runFrame(*scene); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // Animators in the scene now.
  std::vector<Animator*> live() const {
    std::vector<Animator*> out;
    for (auto& a : qel::animatorRegistry(*scene).animators)
      if (a->useCount > 0 && !a->terminated) out.push_back(a.get());
    return out;
  }

  qeltest::SteppedLoop* loop = nullptr;
  std::unique_ptr<wux::system::Scene> scene;
};

// A SceneFighters whose builder makes plain animators: a rebuild keeps the
// member's input and pose and ends the old fighter.
class PartyTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    fighters = qel::SceneFighters::of(*scene, 8);
    fighters->builder = [this](qel::SceneFighters& f, uint32_t i, Animator::Starter* s) {
      return build(f, i, s);
    };
  }
  Animator* build(qel::SceneFighters& f, uint32_t i, Animator::Starter* starter) {
    qel::ScenePlayers::Item& item = f.players->items[i];
    Animator* old = item.animator;
    Input* input = old != nullptr ? old->input : nullptr;
    if (input == nullptr) {
      inputs.push_back(std::make_unique<Input>());
      input = inputs.back().get();
      input->joystickDriven = true;
    }
    Animator* a = Animator::create(*scene, input, "stand", table({"stand"}));
    a->life.max = 100;
    a->life.value = old != nullptr ? old->life.value : 100;
    Animator::Starter s;
    if (starter != nullptr) {
      s = *starter;
    } else {
      s.position = old->position;
      s.orientation = old->orientation;
      s.group = old->group;
    }
    a->enter(&s);
    if (old != nullptr) old->terminate();
    item.animator = a;
    ++builds;
    return a;
  }
  static std::shared_ptr<qel::SaveData> save(const char* main, const char* partner) {
    auto s = qel::SaveData::create(0, wux::text::Tree());
    s->players[0]->name = main;
    s->players[1]->name = partner;
    s->players[0]->inputBinder = [](qel::FighterGetter) {};
    return s;
  }
  Input* inputOf(uint32_t i) { return fighters->players->items[i].animator->input; }

  qel::SceneFighters* fighters = nullptr;
  std::vector<std::unique_ptr<Input>> inputs;
  int builds = 0;
};

}  // namespace scenetest
