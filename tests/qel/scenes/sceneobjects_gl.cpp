// The scene objects built from the generated data: static and animated
// terrain keep their life full whatever hits them, and the title logo is
// one screen-layer entity with its one-second "stand".
#include <gtest/gtest.h>

#include "qel/scenes/sceneobjects.h"
#include "tests/qel/scenes/scene_fixture.h"

namespace {

using scenetest::Animator;
using scenetest::Vector3;

class SceneObjectTest : public scenetest::SceneTest {};

TEST_F(SceneObjectTest, TerrainKeepsItsLifeFull) {
  struct Case {
    Animator* terrain;
    uint32_t life;
  };
  const Case cases[] = {
      {qel::createTerrain(*scene, "$LIB/test/terrain.wuxm"), 999999},
      {qel::createTerrain(*scene, "$LIB/test/figure.wuxm", "$LIB/test/figure.wuxa"), 9999},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.terrain->useCount, 0) << "not entered";
    EXPECT_EQ(c.terrain->timer.position.index, c.terrain->timer.indexOf("stand"));
    c.terrain->enter(Vector3(0, 0, 0));
    frame();
    c.terrain->life.value = 3;
    frame();
    EXPECT_EQ(c.terrain->life.max, c.life);
    EXPECT_EQ(c.terrain->life.value, c.life);
  }
}

TEST_F(SceneObjectTest, LogoIsAScreenEntityWithOneStand) {
  Animator* logo = qel::createLogo(*scene, "$LIB/test/figure.wuxm");
  ASSERT_EQ(logo->timer.lengths.size(), 1u);
  EXPECT_EQ(logo->timer.indexOf("stand"), 0);
  EXPECT_DOUBLE_EQ(logo->timer.lengths[0], 1.0);
  logo->enter(Vector3(0, 0, 0));
  scene->tasks.execute();
  EXPECT_FALSE(scene->opaqueScreenMeshes.empty() && scene->alphaScreenMeshes.empty())
      << "drawn in the screen layer";
}

}  // namespace
