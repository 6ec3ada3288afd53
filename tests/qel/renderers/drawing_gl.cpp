// Drawn frames read back under Xvfb: an opaque screen item hides a skinned
// fighter, a static mesh at scale 2 covers four times the pixels, a shadow
// lies black under a jumping fighter, a generated fighter stands on
// generated terrain with its shadow and cursor (written as a PNG for review),
// and a fighter with its shadow standing on a stair's mark of floor 1 shows
// its shadow and feet over the mark however far the game's camera is (the
// game's 16-bit depth buffer; saved for review).
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "qel/core/combinators.h"
#include "qel/core/input.h"
#include "qel/players/fighter.h"
#include "qel/renderers/cursor.h"
#include "qel/renderers/meshes.h"
#include "qel/renderers/shadow.h"
#include "qel/renderers/skinnedmesh.h"
#include "qel/renderers/terrain.h"
#include "qel/scenes/cameras.h"
#include "qel/state/locations.h"
#include "tests/qel/renderers/renderer_fixture.h"
#include "tests/support/png_writer.h"
#include "wux/video/armaturefile.h"
#include "wux/video/context.h"
#include "wux/video/light.h"
#include "wux/video/screen.h"

namespace {

using qel::Animator;
using wux::math::Vector3;

constexpr int WIDTH = 320, HEIGHT = 240;

struct Pixel {
  int r, g, b;
  bool dark() const { return r < 16 && g < 16 && b < 16; }
};

class DrawingTest : public qeltest::RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    scene->fade = 0.0f;
    loop->screen().setClearColor(0.0f, 0.0f, 0.0f);
    camera = scene->camera();
  }
  // One frame as the game runs it; the drawing stays in the back buffer.
  void drawFrame() {
    scene->execute(0);
    pixels.assign(size_t(WIDTH) * HEIGHT * 4, 0);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }
  Pixel at(int x, int y) const {
    const uint8_t* p = &pixels[(size_t(y) * WIDTH + size_t(x)) * 4];
    return {p[0], p[1], p[2]};
  }
  // The pixel where a world point lands (screen layer: y from −1 to 1).
  Pixel atWorld(const Vector3& p) const {
    const wux::math::Vector2 s = camera->toScreenPosition(p);
    const float aspect = float(WIDTH) / float(HEIGHT);
    return at(int((s.x / aspect + 1.0f) * 0.5f * WIDTH), int((s.y + 1.0f) * 0.5f * HEIGHT));
  }
  int litPixels() const {
    int n = 0;
    for (int y = 0; y < HEIGHT; ++y)
      for (int x = 0; x < WIDTH; ++x)
        if (!at(x, y).dark()) ++n;
    return n;
  }
  void look(Vector3 from, Vector3 to) {
    camera->position = from;
    Vector3 d = to - from;
    d.normalize();
    camera->orientation()->lookat(d);
  }
  Animator* fighter(Vector3 at) {
    auto armature = wux::video::ArmatureFile::opCall("$LIB/test/renderers/fighter/armature.wuxa");
    Animator* a = make(qel::pack(qel::loadMesh(armature, {"$LIB/test/renderers/fighter/body.wuxm"}),
                                 qel::shadow(0.6f)));
    a->enter(at);
    return a;
  }

  wux::video::Camera* camera = nullptr;
  std::vector<uint8_t> pixels;
};

TEST_F(DrawingTest, OpaqueScreenItemHidesASkinnedMesh) {
  fighter(Vector3(0.0f, 6.0f, -1.0f));
  drawFrame();
  EXPECT_FALSE(at(WIDTH / 2, HEIGHT / 2).dark()) << "the fighter fills the centre";
  Animator* overlay =
      make(qel::loadScreenMesh("$LIB/test/renderers/twoparts.wuxm", wux::video::BLEND_OPAQUE,
                               {qel::animation("stand", 1.0)}));
  overlay->enter(Vector3(0.0f, 0.0f, 0.0f));
  drawFrame();
  const Pixel p = at(WIDTH / 2, HEIGHT / 2);
  EXPECT_NEAR(p.r, 250, 8);
  EXPECT_NEAR(p.g, 200, 8);
  EXPECT_NEAR(p.b, 40, 8);
}

std::shared_ptr<qel::StaticMesh> block(Animator* a) {
  return std::make_shared<qel::StaticMesh>(
      qel::loadMeshes("$LIB/test/renderers/block.wuxm", qel::graphicContextOf(a)));
}

TEST_F(DrawingTest, StaticMeshAtScaleTwoCoversFourTimesThePixels) {
  Animator* a = make(qel::meshComponent(std::vector{qel::animation("stand", 1.0)}, &block));
  a->enter(Vector3(0.0f, 10.0f, 0.0f));
  drawFrame();
  const int one = litPixels();
  a->scale = Vector3(2.0f, 2.0f, 2.0f);
  drawFrame();
  const int two = litPixels();
  ASSERT_GT(one, 100);
  EXPECT_NEAR(double(two) / double(one), 4.0, 0.4);
}

TEST_F(DrawingTest, OpaquePartOfABlendedScreenMeshDrawsOpaque) {
  loop->screen().setClearColor(0.5f, 0.5f, 0.5f);
  // The first part is drawn additively; the second keeps the file's mode 0.
  Animator* a =
      make(qel::loadScreenMesh("$LIB/test/renderers/twoparts.wuxm", wux::video::BLEND_ADDITIVE,
                               {qel::animation("stand", 1.0)}));
  a->enter(Vector3(0.0f, 0.0f, 0.0f));
  drawFrame();
  const Pixel centre = at(WIDTH / 2, HEIGHT / 2);
  EXPECT_NEAR(centre.r, 40, 4);
  EXPECT_NEAR(centre.g, 200, 4);
  EXPECT_NEAR(centre.b, 250, 4);
  // Where only the first part lies, its colour is added to the grey.
  const Pixel edge = at(WIDTH / 2 + 50, HEIGHT / 2);
  EXPECT_EQ(edge.r, 255);
  EXPECT_GT(edge.b, 150);
}

TEST_F(DrawingTest, ShadowLiesUnderAJumpingFighter) {
  loop->screen().setClearColor(0.5f, 0.5f, 0.5f);
  look(Vector3(0.0f, -10.0f, 10.0f), Vector3(0.0f, 0.0f, 0.0f));
  fighter(Vector3(0.0f, 0.0f, 3.0f));
  drawFrame();
  EXPECT_TRUE(atWorld(Vector3(0.0f, 0.0f, 0.0f)).dark());
  EXPECT_TRUE(atWorld(Vector3(0.45f, 0.0f, 0.0f)).dark());
  EXPECT_FALSE(atWorld(Vector3(0.9f, 0.0f, 0.0f)).dark()) << "radius 0.6";
  EXPECT_FALSE(atWorld(Vector3(0.0f, 0.0f, 3.9f)).dark()) << "the fighter itself";
}

TEST_F(DrawingTest, FighterOnTerrainWithShadowAndCursorForReview) {
  loop->screen().setClearColor(0.55f, 0.7f, 0.9f);
  wux::video::Light light;
  light.direction = Vector3(-0.35355f, 0.61237f, -0.70711f);
  loop->graphicContext().light(light);
  look(Vector3(-2.0f, -9.0f, 6.0f), Vector3(1.0f, 0.0f, 1.0f));
  Animator* ground = make(qel::loadTerrain("$LIB/test/renderers/walled.wuxm"));
  ground->enter(Vector3(0.0f, 0.0f, 0.0f));
  qel::Input input;
  input.cursor = Vector3(2.5f, 1.5f, 0.0f);
  Animator* f = fighter(Vector3(0.0f, 0.0f, 0.0f));
  f->input = &input;
  f->orientation.lookat(Vector3(0.6f, -0.8f, 0.0f));
  Animator* cursor = make(qel::loadCursor(f));
  cursor->enter(Vector3(0.0f, 0.0f, 0.0f));
  loop->step = 0.1;
  for (int i = 0; i < 3; ++i) drawFrame();
  qeltest::writeRgbaPng(std::string(QEL_TEST_BINARY_DIR) + "/renderers_fighter_on_terrain.png",
                        WIDTH, HEIGHT, pixels);
  EXPECT_TRUE(atWorld(Vector3(0.45f, -0.3f, 0.0f)).dark()) << "the shadow beside the feet";
  EXPECT_FALSE(atWorld(Vector3(0.0f, 0.0f, 1.0f)).dark()) << "the fighter's body";
  // The ring's own colour near where the cursor lands (its centre is open).
  const wux::math::Vector2 s = camera->toScreenPosition(input.cursor);
  const float aspect = float(WIDTH) / float(HEIGHT);
  const int cx = int((s.x / aspect + 1.0f) * 0.5f * WIDTH), cy = int((s.y + 1.0f) * 0.5f * HEIGHT);
  int ring = 0;
  for (int y = cy - 12; y <= cy + 12; ++y)
    for (int x = cx - 12; x <= cx + 12; ++x) {
      const Pixel p = at(x, y);
      if (p.b > 200 && p.g > 180 && p.r < 140) ++ring;
    }
  EXPECT_GT(ring, 10) << "the cursor mark";
}

TEST_F(DrawingTest, ShadowAndFeetLieOverAStairMarkNearAndFar) {
  loop->screen().setClearColor(0.55f, 0.7f, 0.9f);
  loop->graphicContext().light(wux::video::defaultLight());
  camera->near = qel::CAMERA_NEAR;
  camera->far = qel::CAMERA_FAR;
  const qel::Location::Stair& stair = qel::locations().at("f1").stairs.front();
  Animator* ground = make(qel::loadTerrain("$LIB/dungeon/f1.wuxm"));
  ground->enter(Vector3(0.0f, 0.0f, 0.0f));
  // A fighter of the game where its character controller holds it, on the
  // stair's circle, seen along the follow camera's view (30° down).
  const Vector3 feet(stair.x, stair.y, 0.0f);
  auto armature = wux::video::ArmatureFile::opCall(std::string(qel::PLAYER_ARMATURE));
  Animator* f = make(qel::pack(qel::loadMesh(armature, {"$LIB/player/dalvek/body.wuxm"}),
                               qel::shadow(qel::PLAYER_SHADOW)));
  f->enter(feet + Vector3(0.0f, 0.0f, qel::PLAYER_HEIGHT / 2));
  const Vector3 view(0.0f, std::cos(float(M_PI) / 6), -std::sin(float(M_PI) / 6));
  // Just beside the body on either side, inside the shadow's disc.
  const Vector3 beside(qel::PLAYER_SHADOW * 0.9f, 0.0f, 0.0f);
  for (const float away : {qel::CAMERA_DISTANCE, 0.9f * qel::CAMERA_FAR}) {
    SCOPED_TRACE("camera " + std::to_string(away) + " units away");
    const Vector3 target = feet + Vector3(0.0f, 0.0f, 1.0f);
    look(target - view * away, target);
    drawFrame();
    if (away == qel::CAMERA_DISTANCE)
      qeltest::writeRgbaPng(std::string(QEL_TEST_BINARY_DIR) + "/renderers_shadow_on_mark.png",
                            WIDTH, HEIGHT, pixels);
    EXPECT_TRUE(atWorld(feet + beside).dark()) << "the shadow right of the feet";
    EXPECT_TRUE(atWorld(feet - beside).dark()) << "the shadow left of the feet";
    EXPECT_TRUE(atWorld(feet - Vector3(0.0f, qel::PLAYER_SHADOW * 0.9f, 0.0f)).dark())
        << "the shadow before the feet";
    // The body just above its feet (seen over the shadow's far rim) in its
    // own colour, cyan, not the mark's gold or violet.
    const Pixel body = atWorld(feet + Vector3(0.0f, 0.0f, 0.3f));
    EXPECT_TRUE(body.b > body.r + 40 && body.g > body.r + 40)
        << "the body shows " << body.r << "," << body.g << "," << body.b;
  }
}

}  // namespace
