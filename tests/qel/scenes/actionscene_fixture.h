// Action scenes built and run by startActionScene on the shared window, in a
// temporary layout (HOME, the program folder beside the generated data) with
// one new save: the client's own parts, and a task added to each scene that
// hands the test every frame (`watch`) and ends the scene after `frames`
// frames (`end`: a fade-out with the result the scene has, unless the test
// says otherwise). `lead` points at the first player's fighter of the scene
// that runs.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "qel/scenes/actionscene.h"
#include "qel/scenes/client.h"
#include "qel/scenes/clientparts.h"
#include "tests/support/test_loop.h"
#include "tests/wux/file/temp_layout.h"
#include "wux/file/cache.h"
#include "wux/file/path.h"
#include "wux/system/scene.h"
#include "wux/text/tree.h"

namespace scenetest {

class ActionSceneTest : public testing::Test {
 protected:
  void SetUp() override {
    layout.emplace();
    wux::file::Path::initialize(std::string(QEL_PROGRAM_DIR) + "/qel");
    loop = &qeltest::testLoop(640, 480);
    loop->step = 1.0 / 30.0;
    loop->quitRequested = false;
    qel::installClientParts();
    qel::isPreviousBase() = true;
    auto camera = qel::clientParts().setCameraAndMenu;
    qel::clientParts().setCameraAndMenu = [this, camera](qel::SceneFighters& fighters,
                                                         const qel::Location& loc) {
      camera(fighters, loc);
      wux::system::Scene* scene = fighters.players->scene;
      lead = &fighters.players->items.at(0).animator;
      scene->tasks.add(
          [this, scene](int32_t state) {
            if (watch) watch(*scene, state);
            if (state + 1 == frames) {
              end(*scene);
              return -1;
            }
            return state + 1;
          },
          1000);
    };
  }
  void TearDown() override {
    qel::clientParts() = {};
    qel::isPreviousBase() = true;
    loop->quitRequested = false;
    wux::file::Cache::instance().clear();
    layout.reset();
  }
  // How the scene ends after `frames` frames.
  virtual void end(wux::system::Scene& scene) { scene.fadeOut(); }

  std::optional<qel::ActionSceneResult> play(const std::string& where,
                                             wux::math::Vector2 at = {0.0f, 0.0f}) {
    return qel::startActionScene(*loop, {save}, qel::ActionSceneResult{where, at}, nullptr,
                                 nullptr);
  }

  std::optional<qeltest::TempLayout> layout;
  qeltest::SteppedLoop* loop = nullptr;
  std::shared_ptr<qel::SaveData> save = qel::SaveData::create(0, wux::text::Tree());
  qel::Animator** lead = nullptr;
  int frames = 5;
  wux::base::Delegate<void(wux::system::Scene&, int32_t)> watch;
};

}  // namespace scenetest
