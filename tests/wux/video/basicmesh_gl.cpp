/*
 * Draws meshes into the fixture's 64 × 64 window and reads pixels back to check them against
 * expected colours. The tests cover placement by position, orientation and scale, how the camera's
 * projection lands a plane, how each plane kind maps its texture axes, the display list one plane
 * kind shares while each plane keeps its own material, and meshes that see their source's material
 * change. They also cover a second try after the shared list could not be made, and that the
 * modelview stack depth is unchanged after draws, failing ones included. Probes are world points
 * turned into pixels through the fixture's orthographic projection.
 */
#include "wux/video/basicmesh.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/wux/video/drawing_fixture.h"
#include "wux/math/orientation.h"
#include "wux/video/camera.h"
#include "wux/video/plane.h"
#include "wux/video/texture.h"

namespace wux::video {
namespace {

using testing::DrawingTest;
using wux::math::Orientation;

// A world point in the default projection and the colour expected at its pixel.
struct Probe {
  float x, y;
  Color expected;
};

class MeshDrawing : public DrawingTest {
 protected:
  // A 2 × 2 texture of one colour, built from four pixels and the width and height.
  static std::shared_ptr<Texture> solid(Color c) {
    const Color pixels[] = {c, c, c, c};
    return std::make_shared<Texture>(std::span<const Color>(pixels), 2, 2);
  }

  // Texel (u, v) of a 2 × 2 texture: red (0, 0), green (1, 0), blue (0, 1), white (1, 1).
  static std::shared_ptr<Texture> quadrants() {
    const Color pixels[] = {RED, GREEN, BLUE, WHITE};
    return std::make_shared<Texture>(std::span<const Color>(pixels), 2, 2);
  }

  void expectProbes(const std::vector<Probe>& probes, const std::string& what) {
    for (const Probe& p : probes) {
      const Color c = pixelAt(p.x, p.y);
      // The tolerance of 24 per channel is wider than the fixture's default 8, and near compares
      // red, green and blue only, never alpha.
      EXPECT_TRUE(near(c, p.expected, 24))
          << what << " at (" << p.x << ", " << p.y << "): " << describe(c) << ", expected "
          << describe(p.expected);
    }
  }

  // Current modelview stack depth; tests compare it before and after drawing, so a push without a
  // matching pop shows as a larger number.
  static GLint modelViewDepth() {
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    return depth;
  }
};

TEST_F(MeshDrawing, PlaceTheMeshByPositionOrientationAndScale) {
  // From the identity probes the plane covers about two units square around the origin: (−0.9,
  // −0.9) falls inside, (1.2, 0) outside.
  auto mesh = createZPlane(solid(WHITE), *context);
  Orientation standard;  // front +y, right +x, up +z
  Orientation turned;
  turned.lookat(Vector3(1, 0, 0));  // front +x: the mesh's x axis now runs along −y
  // Scale applies along the mesh's own axes: with standard the plane doubles along screen x (white
  // at ±1.8), with turned its x axis runs along −y, so it doubles along screen y instead.
  struct Case {
    std::string name;
    std::function<void()> draw;
    std::vector<Probe> probes;
  } const cases[] = {
      {"identity",
       [&] { mesh->draw(); },
       {{0.5f, 0.5f, WHITE}, {-0.9f, -0.9f, WHITE}, {1.2f, 0, BLACK}}},
      {"moved", [&] { mesh->draw(Vector3(1, 0, 0)); }, {{1.5f, 0, WHITE}, {-0.5f, 0, BLACK}}},
      {"oriented",
       [&] { mesh->draw(Vector3(0, 1, 0), &standard); },
       {{0, 1.5f, WHITE}, {0, -0.5f, BLACK}}},
      {"doubled along x only",
       [&] { mesh->draw(Vector3(0, 0, 0), &standard, Vector3(2, 1, 1)); },
       {{1.8f, 0, WHITE}, {-1.8f, 0, WHITE}, {0, 1.2f, BLACK}, {0, -1.2f, BLACK}}},
      {"scaled in the mesh's own frame",
       [&] { mesh->draw(Vector3(0, 0, 0), &turned, Vector3(2, 1, 1)); },
       {{0, 1.8f, WHITE}, {0, -1.8f, WHITE}, {1.2f, 0, BLACK}}},
  };
  // Taken once; every case must leave the depth where it found it.
  const GLint depth = modelViewDepth();
  for (const Case& c : cases) {
    // Cleared per case so pixels left by the previous case cannot satisfy this one's probes.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    c.draw();
    expectProbes(c.probes, c.name);
    EXPECT_EQ(modelViewDepth(), depth) << c.name;
  }
}

TEST_F(MeshDrawing, XYPlaneLandsWhereTheCameraProjectsIt) {
  Camera camera;
  camera.position = Vector3(0, 0, 13);
  camera.orientationValue.front = Vector3(0, 0, -1);  // looking down
  camera.orientationValue.up = Vector3(0, 1, 0);
  camera.orientationValue.right = Vector3(1, 0, 0);
  camera.aspect = 1;
  camera.near = 1;
  camera.far = 100;
  camera.update();
  // The camera's projection and view replace the fixture's orthographic projection and identity
  // view for this test.
  context->projectionMatrix(&camera.projection()->matrix);
  context->viewMatrix(&camera.view()->matrix);

  auto mesh = createZPlane(solid(WHITE), *context);
  const Vector3 at(1, 2, 3);
  mesh->draw(at);
  auto screen = [&](const Vector3& p) {
    const Vector2 s = camera.toScreenPosition(p);  // x in [−aspect, aspect], y in [−1, 1]
    // Screen x spans ±aspect, so it is divided by aspect first; then [−1, 1] maps to [0, SIZE],
    // e.g. (0, 0) lands on pixel (32, 32).
    return pixel(static_cast<int>((s.x / camera.aspect + 1) / 2 * SIZE),
                 static_cast<int>((s.y + 1) / 2 * SIZE));
  };
  // Points within 0.8 of (1, 2) in x and y lie on the plane drawn at (1, 2, 3); (2.5, 2) and the
  // origin are off it.
  struct Case {
    Vector3 point;
    Color expected;
  } const cases[] = {
      {at, WHITE},
      {Vector3(1.8f, 2.8f, 3), WHITE},
      {Vector3(0.2f, 1.2f, 3), WHITE},
      {Vector3(2.5f, 2, 3), BLACK},
      {Vector3(-1, -2, 3), BLACK},
      {Vector3(0, 0, 3), BLACK},
  };
  for (const Case& c : cases) {
    const Color got = screen(c.point);
    EXPECT_TRUE(near(got, c.expected))
        << "(" << c.point.x << ", " << c.point.y << ", " << c.point.z << "): " << describe(got);
  }
}

// A plane kind seen face on: the default projection shows world x to the
// right and, for the XZ kind, world z upward.
TEST_F(MeshDrawing, PlanesMapTheirTextureAxes) {
  const Matrix xzFaceOn(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0,
                        1);  // (x, y, z) -> (x, z, −y)
  struct Case {
    std::string name;
    std::function<std::shared_ptr<Mesh>()> make;
    const Matrix* view;
    Color lowerLeft, lowerRight, upperLeft, upperRight;
  } const cases[] = {
      // u along x, v along y.
      {"XY plane", [&] { return createZPlane(quadrants(), *context); }, &wux::math::IDENTITY_MATRIX,
       RED, GREEN, BLUE, WHITE},
      // u along z (up the screen), v along x (right).
      {"XZ plane", [&] { return createYPlane(quadrants(), *context); }, &xzFaceOn, RED, BLUE, GREEN,
       WHITE},
  };
  for (const Case& c : cases) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Each plane kind is viewed through its own matrix so that it is seen face on.
    context->viewMatrix(c.view);
    c.make()->draw();
    // The four probes sit in the four quadrants of the screen at ±0.5, one per texel of
    // quadrants().
    expectProbes({{-0.5f, -0.5f, c.lowerLeft},
                  {0.5f, -0.5f, c.lowerRight},
                  {-0.5f, 0.5f, c.upperLeft},
                  {0.5f, 0.5f, c.upperRight}},
                 c.name);
  }
}

TEST_F(MeshDrawing, PlanesOfAKindShareOneListAndKeepTheirOwnTextures) {
  auto red = std::make_shared<Plane<PLANE_XY>>(solid(RED), *context);
  auto green = std::make_shared<Plane<PLANE_XY>>(solid(GREEN), *context);
  auto sideways = std::make_shared<Plane<PLANE_XZ>>(solid(GREEN), *context);
  // Two XY planes share one list object, the same one sharedDisplayList returns, while the XZ kind
  // has its own.
  EXPECT_EQ(red->displayList().get(), green->displayList().get());
  EXPECT_EQ(red->displayList().get(), Plane<PLANE_XY>::sharedDisplayList().get());
  EXPECT_NE(red->displayList().get(), sideways->displayList().get());
  // The list is shared per kind, but each plane owns its material, and so its texture.
  EXPECT_NE(red->material(), green->material());

  BasicMesh left(red), right(green);
  Orientation standard;
  // Scale 0.5 shrinks each plane to about one unit wide around x = ±1, so the gap at the origin
  // stays black.
  left.draw(Vector3(-1, 0, 0), &standard, Vector3(0.5f, 0.5f, 1));
  right.draw(Vector3(1, 0, 0), &standard, Vector3(0.5f, 0.5f, 1));
  expectProbes({{-1, 0, RED}, {1, 0, GREEN}, {0, 0, BLACK}}, "two planes");
}

TEST_F(MeshDrawing, MaterialChangesOfTheSourceShowOnTheNextDraw) {
  auto source = std::make_shared<Plane<PLANE_XY>>(solid(WHITE), *context);
  BasicMesh first(source), second(source);
  first.draw();
  expectProbes({{0, 0, WHITE}}, "before");
  first.material()->color = RED;  // modulates the white texture
  // A mesh built from a source uses the source's material object, so the red set through first
  // also shows when second draws.
  EXPECT_EQ(second.material(), source->material());
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  second.draw();
  expectProbes({{0, 0, RED}}, "after");
}

// Inside glBegin/glEnd OpenGL hands out no list name: the first plane of a
// kind then fails, leaves the shared list unset, and the next one retries.
TEST_F(MeshDrawing, PlanesRetryTheSharedListAfterAFailedFirstAttempt) {
  auto texture = solid(WHITE);
  // true only if no XZ list exists yet in this process; if an earlier test made one, the failing
  // first try cannot happen and only the checks after glEnd apply.
  const bool first = !Plane<PLANE_XZ>::sharedDisplayList();
  glBegin(GL_TRIANGLES);
  try {
    createYPlane(texture, *context);
    if (first) ADD_FAILURE() << "a list was made inside glBegin";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "couldn't create display list!");
  }
  glEnd();
  // Drains the errors the calls inside glBegin left queued, so later GL checks start from none.
  while (glGetError() != GL_NO_ERROR) {}
  if (first) {
    EXPECT_FALSE(Plane<PLANE_XZ>::sharedDisplayList());
  }
  auto plane = createYPlane(texture, *context);
  // The second call made the list the first one could not.
  EXPECT_TRUE(Plane<PLANE_XZ>::sharedDisplayList());
  const Matrix xzFaceOn(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1);
  context->viewMatrix(&xzFaceOn);
  plane->draw();
  expectProbes({{0.5f, 0.5f, WHITE}, {1.5f, 0, BLACK}}, "retried plane");
}

// A display list whose draw always throws, for checking what BasicMesh leaves behind when drawing
// fails.
class FailingList : public DisplayList {
 public:
  explicit FailingList(GraphicContext& c) : graphicContext(c) {}
  GraphicContext& context() const override { return graphicContext; }
  void draw() override { throw std::runtime_error("list failed"); }
  GraphicContext& graphicContext;
};

TEST_F(MeshDrawing, ThePushedMatrixIsPoppedWhenDrawingFails) {
  Material material;
  auto plane = std::make_shared<Plane<PLANE_XY>>(solid(WHITE), *context);
  struct Case {
    std::string name;
    std::function<BasicMesh()> make;
    std::string message;
  } const cases[] = {
      {"material getter fails",
       [&] {
         return BasicMesh(plane->displayList(), BasicMesh::MaterialGetter([]() -> Material* {
                            throw std::runtime_error("getter failed");
                          }));
       },
       "getter failed"},
      {"display list fails",
       [&] {
         return BasicMesh(std::make_shared<FailingList>(*context),
                          BasicMesh::MaterialGetter([&material] { return &material; }));
       },
       "list failed"},
  };
  const GLint depth = modelViewDepth();
  for (const Case& c : cases) {
    BasicMesh mesh = c.make();
    // Three rounds per case: a push leaked by each failed draw would raise the depth every round.
    for (int round = 0; round < 3; ++round) {
      try {
        mesh.draw(Vector3(1, 2, 3));
        ADD_FAILURE() << c.name << ": no failure";
      } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), c.message);
      }
      EXPECT_EQ(modelViewDepth(), depth) << c.name << ", round " << round;
    }
  }
  // A null display list or a null source is rejected at construction with invalid_argument.
  EXPECT_THROW(BasicMesh(nullptr, BasicMesh::MaterialGetter([&material] { return &material; })),
               std::invalid_argument);
  EXPECT_THROW(BasicMesh(std::shared_ptr<MeshSource>()), std::invalid_argument);
}

}  // namespace
}  // namespace wux::video
