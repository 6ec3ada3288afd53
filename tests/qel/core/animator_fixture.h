// Shared by the animator tests: one window-backed game loop per test
// program whose time step the test sets, a scene whose task lists are run
// directly (no drawing), and renderer factories that register an animation
// table and log what runs.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qel/core/animator.h"
#include "qel/core/combinators.h"
#include "tests/support/mesa_pin.h"
#include "tests/support/test_loop.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"

namespace qeltest {

using qel::Animator;
using Updater = Animator::Updater;
using UpdaterFactory = Animator::UpdaterFactory;
using Context = Animator::Context;
using wux::math::Vector3;

struct Animation {
  std::string name;
  double length;
};

using Log = std::vector<std::string>;

// Registers the animations in order and returns a renderer that logs
// "render" (when given a log) and returns 1.
inline UpdaterFactory table(std::vector<Animation> animations, Log* log = nullptr) {
  return [animations, log](Animator* a) -> Updater {
    for (const auto& an : animations) a->timer.add(an.name, an.length);
    return [log](int32_t, Animator*, Context*) -> int32_t {
      if (log) log->push_back("render");
      return 1;
    };
  };
}

inline UpdaterFactory standTable(Log* log = nullptr) { return table({{"stand", 1.0}}, log); }

class AnimatorTest : public testing::Test {
 protected:
  // The window exists because the game loop always opens one (Xvfb in the tests).
  static void SetUpTestSuite() { loop = &testLoop(320, 240); }
  void SetUp() override {
    loop->step = 1.0 / 32.0;
    scene = std::make_unique<wux::system::Scene>(*loop);
  }

  // One pass of both task lists, as a frame runs them.
  void frame() {
    scene->tasks.execute();
    scene->secondTasks.execute();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }

  Animator* make(UpdaterFactory renderer, std::vector<UpdaterFactory> updaters = {},
                 Animator* parent = nullptr, std::string start = "stand") {
    return Animator::create(*scene, nullptr, parent, start, std::move(renderer),
                            std::span<const UpdaterFactory>(updaters));
  }

  static inline SteppedLoop* loop = nullptr;
  std::unique_ptr<wux::system::Scene> scene;
};

}  // namespace qeltest
