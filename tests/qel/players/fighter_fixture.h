// Shared by the tests that build player fighters with the game's builder:
// the animator tests' scene over the generated data folder ("$LIB/" is the
// build's program folder), stepped at 30 frames a second as the game runs
// it, with the scene's fighters (eight places) that the builder takes.
#pragma once

#include <string>

#include "qel/state/scenefighters.h"
#include "tests/qel/core/animator_fixture.h"
#include "wux/file/path.h"

namespace qeltest {

class FighterSceneTest : public AnimatorTest {
 protected:
  void SetUp() override {
    AnimatorTest::SetUp();
    wux::file::Path::initialize(std::string(QEL_PROGRAM_DIR) + "/qel-datagen");
    loop->step = 1.0 / 30.0;
    fighters = qel::SceneFighters::of(*scene, 8);
  }

  qel::SceneFighters* fighters = nullptr;
};

}  // namespace qeltest
