// A fighter mid-swing with its weapon trail (whose strike goes through the
// striker), a charged arrow beam and a large explosion, drawn under Xvfb
// from the generated data and saved for review as weapons_screenshot.png;
// and two copies each of udrel's wind smoke and of a doll's laser, as pools
// hold them, drawing with one generated smoke texture and one laser head
// (saved as shared_effects_screenshot.png).
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qel/players/bow.h"
#include "qel/players/dolls.h"
#include "qel/players/explosion.h"
#include "qel/players/fighter.h"
#include "qel/players/striker.h"
#include "qel/players/udrel.h"
#include "qel/renderers/effect.h"
#include "qel/renderers/trail.h"
#include "qel/state/equipment.h"
#include "qel/state/scenefighters.h"
#include "tests/qel/players/weapon_fixture.h"
#include "tests/support/png_writer.h"
#include "wux/file/cache.h"
#include "wux/file/path.h"
#include "wux/video/texture.h"

namespace {

using namespace qeltest;

constexpr int WIDTH = 320, HEIGHT = 240;

class WeaponScreenshotTest : public WeaponTest {
 protected:
  void SetUp() override {
    WeaponTest::SetUp();
    scene->fade = 0.0f;
    loop->screen().setClearColor(0.05f, 0.05f, 0.1f);
    // Behind and above the scene, looking down at it.
    scene->camera()->position = Vector3(0.0f, -1.0f, 2.2f);
    Vector3 view = Vector3(0.0f, 7.0f, 0.6f) - scene->camera()->position;
    view.normalize();
    scene->camera()->orientation()->lookat(view);
  }

  // The swing's trail strikes through the striker with the event below.
  qel::PlayerHooks hooks() {
    qel::PlayerHooks h = qel::playerHooks();
    h.trails = [this](qel::PlayerBuild& b) {
      qel::StrikeBinder binder = [this](Animator* owner, const qel::TrailStrike& t) {
        swing.radius = t.radius;
        swing.start = t.start;
        swing.end = t.end;
        swing.sampler = [sample = t.sample](double time, double dt, Vector3& from, Vector3& to,
                                            float& radius) {
          return sample(time, dt, &from, &to, &radius);
        };
        swing.handlerFactory = [](Animator*) -> Animator::CollisionHandler {
          return [](Animator*, Animator::CollisionContext) {};
        };
        return qel::strike(&swing)(owner);
      };
      b.trails.push_back(qel::updaterSource(
          {"strike0"},
          qel::trajectory(
              0.05f, 0.45f, Vector3(0.45f, 0.2f, 1.2f), Vector3(0.45f, 1.6f, 1.2f), "arm_r",
              b.armature, 16,
              wux::video::Texture::Cached(wux::file::Path("$LIB/player/trajectory.png")), binder)));
    };
    return h;
  }

  // Draws one frame; returns the pixels (bottom row first).
  std::vector<uint8_t> shoot() {
    scene->execute(0);
    std::vector<uint8_t> px(size_t(WIDTH) * HEIGHT * 4, 0);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
  }
  // Lit pixels in a column band [x0, x1) of the screen.
  static int lit(const std::vector<uint8_t>& px, int x0, int x1) {
    int n = 0;
    for (int y = 0; y < HEIGHT; ++y)
      for (int x = x0; x < x1; ++x) {
        const uint8_t* p = &px[size_t(y * WIDTH + x) * 4];
        if (p[0] > 40 || p[1] > 40 || p[2] > 60) ++n;
      }
    return n;
  }

  qel::StrikeEventSource swing;
};

TEST_F(WeaponScreenshotTest, AFighterMidSwingAnArrowBeamAndAnExplosion) {
  qel::SceneFighters* fighters = qel::SceneFighters::of(*scene, 8);
  const qel::Equipment items[] = {qel::Equipment("woodsword"), qel::Equipment("woodring")};
  Animator* fighter =
      qel::createPlayer(hooks(), fighters, "dalvek", items, qel::CookBonus{}, nullptr);
  // Left of the view, turned to show its swing.
  Animator::Starter at = pose(Vector3(-2.0f, 5.5f, 0.0f), Vector3(1.0f, 0.0f, 0.0f));
  fighter->enter(&at);
  const int32_t swingIndex = fighter->animationIndex("strike0");
  fighter->timer.update({swingIndex, 0.0});

  // An explosion on the right; an arrow beam across the middle, shot late
  // enough to be seen before it shrinks away after a quarter of a second.
  qel::ExplosionSource blast;
  blast.size = 1.2f;
  Animator* flash = blast.create(fighter);
  Animator::Starter right = pose(Vector3(3.0f, 9.0f, 0.0f));
  flash->enter(&right);

  std::vector<uint8_t> px;
  for (int f = 0; f < 5; ++f) px = shoot();
  Animator* beam = qel::createArrowBeam(fighter);
  Animator::Starter across = pose(Vector3(-1.2f, 4.5f, 1.2f), Vector3(1.0f, 0.5f, 0.0f));
  beam->enter(&across);
  for (int f = 0; f < 3; ++f) px = shoot();
  EXPECT_EQ(fighter->timer.position.index, swingIndex) << "still mid-swing";
  EXPECT_GT(fighter->timer.position.time, 0.2);
  qeltest::writeRgbaPng(std::string(QEL_TEST_BINARY_DIR) + "/weapons_screenshot.png", WIDTH, HEIGHT,
                        px);
  EXPECT_GT(lit(px, 0, WIDTH / 3), 200) << "the fighter and its trail";
  EXPECT_GT(lit(px, WIDTH / 3, 2 * WIDTH / 3), 100) << "the beam";
  EXPECT_GT(lit(px, 2 * WIDTH / 3, WIDTH), 200) << "the explosion";
}

TEST_F(WeaponScreenshotTest, TwoWindSmokesAndTwoLasersEachDrawWithOneTextureAndHead) {
  qel::SceneFighters* fighters = qel::SceneFighters::of(*scene, 8);
  const qel::Equipment items[] = {qel::Equipment("woodsword"), qel::Equipment("woodring")};
  Animator* owner =
      qel::createPlayer(hooks(), fighters, "dalvek", items, qel::CookBonus{}, nullptr);
  // Behind the camera, out of the picture.
  Animator::Starter home = pose(Vector3(0.0f, -4.0f, 0.0f));
  owner->enter(&home);

  // The second copy of each finds what the first made: the cache gains no
  // entry, and the smoke ball of its colour pair is among the first's.
  wux::file::Cache& cache = wux::file::Cache::instance();
  const qel::Color grey{128, 128, 128, 255};
  Animator* smokes[2] = {qel::createUdrelLWindSmoke(qel::PI / 2.0, owner), nullptr};
  const size_t afterFirstSmoke = cache.count();
  smokes[1] = qel::createUdrelLWindSmoke(qel::PI / 2.0, owner);
  EXPECT_EQ(cache.count(), afterFirstSmoke);
  EXPECT_NE(cache.find(qel::generatedTextureKey("smoke", grey, grey)), nullptr);
  Animator* lasers[2] = {qel::createDollRLaser(owner), nullptr};
  const size_t afterFirstLaser = cache.count();
  lasers[1] = qel::createDollRLaser(owner);
  EXPECT_EQ(cache.count(), afterFirstLaser);

  // Smokes on the left, drifting away; lasers across the right, one above
  // the other, a step in front of the camera.
  for (int i = 0; i < 2; ++i) {
    Animator::Starter smokeAt = pose(Vector3(-2.8f + 1.0f * float(i), 3.5f, 0.4f));
    smokes[i]->enter(&smokeAt);
    Animator::Starter laserAt =
        pose(Vector3(0.6f, 4.5f, 0.5f + 0.8f * float(i)), Vector3(1.0f, 0.4f, 0.0f));
    lasers[i]->enter(&laserAt);
  }
  std::vector<uint8_t> px;
  for (int f = 0; f < 4; ++f) px = shoot();
  qeltest::writeRgbaPng(std::string(QEL_TEST_BINARY_DIR) + "/shared_effects_screenshot.png", WIDTH,
                        HEIGHT, px);
  EXPECT_GT(lit(px, 0, WIDTH / 2 - 20), 200) << "the smokes";
  EXPECT_GT(lit(px, WIDTH / 2 + 20, WIDTH), 200) << "the lasers";
}

}  // namespace
