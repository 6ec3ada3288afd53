// Polylines in a real scene under Xvfb: the ribbon's corners and texture
// coordinates, the averaged bends, the storage that only grows, and the
// drawn strip read back from the window.
#include "wux/video/polyline.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/test_loop.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"
#include "wux/video/context.h"
#include "wux/video/glfw.h"
#include "wux/video/texture.h"

namespace {

using wux::math::Vector3;
using wux::video::Polyline;

// One 64 by 64 loop from the test support, used by each fixture.
wux::system::GameLoop& sharedLoop() { return qeltest::testLoop(64, 64); }

class PolylineTest : public testing::Test {
 protected:
  // The camera looks down -z with +x to its right, so the ribbon's sides lie in the xy plane. Each
  // test gets a new polyline on this scene.
  PolylineTest() : loop(sharedLoop()), scene(loop) {
    auto* o = scene.camera()->orientation();
    o->front = Vector3(0, 0, -1);
    o->up = Vector3(0, 1, 0);
    o->right = Vector3(1, 0, 0);
    polyline = wux::system::createPolyline(scene);
  }

  static void expectNear(const Vector3& a, const Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5);
    EXPECT_NEAR(a.y, b.y, 1e-5);
    EXPECT_NEAR(a.z, b.z, 1e-5);
  }
  // Two vertices per drawn point, each with a position and a texture coordinate.
  const std::vector<wux::video::Vertex<1>>& ribbon() const { return *polyline->vertices; }

  wux::system::GameLoop& loop;
  wux::system::Scene scene;
  std::unique_ptr<Polyline> polyline;
};

// The width argument is the offset on each side: 1.0 puts corners at x = ±1. u runs from 0 to 1
// along the points, and v is 0 on the left edge and 1 on the right.
TEST_F(PolylineTest, StraightRibbonCornersAndTextureCoordinates) {
  std::vector<Vector3> points = {{0, 0, 0}, {0, 10, 0}};
  polyline->draw(points, 1.0f);
  ASSERT_EQ(ribbon().size(), 4u);
  Vector3 corners[] = {{-1, 0, 0}, {1, 0, 0}, {-1, 10, 0}, {1, 10, 0}};
  float uv[][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    expectNear(ribbon()[i].position, corners[i]);
    EXPECT_EQ(ribbon()[i].texCoord.u, uv[i][0]);
    EXPECT_EQ(ribbon()[i].texCoord.v, uv[i][1]);
  }
  EXPECT_EQ(polyline->displayList->numVertices(), 4u);
  EXPECT_EQ(polyline->material->blendMode, wux::video::BLEND_INVERSE_ADDITIVE);
}

TEST_F(PolylineTest, InnerPointsAverageTheirTwoSegments) {
  std::vector<Vector3> points = {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}};
  polyline->draw(points, 1.0f);
  // Segment 1 runs along +y (side +x), segment 2 along +x (side −y).
  expectNear(ribbon()[0].position, {-1, 0, 0});
  expectNear(ribbon()[1].position, {1, 0, 0});
  // At the middle point, segment one's offsets (-1, 10) and (1, 10) are averaged with segment
  // two's (0, 11) and (0, 9).
  expectNear(ribbon()[2].position, {(-1 + 0) * 0.5f, (10 + 11) * 0.5f, 0});
  expectNear(ribbon()[3].position, {(1 + 0) * 0.5f, (10 + 9) * 0.5f, 0});
  expectNear(ribbon()[4].position, {10, 11, 0});
  expectNear(ribbon()[5].position, {10, 9, 0});
  // u at point i is i over the last index: 1 / 2 here.
  EXPECT_FLOAT_EQ(ribbon()[2].texCoord.u, 0.5f);
  EXPECT_FLOAT_EQ(ribbon()[5].texCoord.u, 1.0f);
}

// A segment along the view direction, or one of zero length, has no usable side, so the offset
// falls back to ±x by the width.
TEST_F(PolylineTest, DegenerateSegmentsOffsetAlongX) {
  struct Case {
    const char* name;
    std::vector<Vector3> points;
  } cases[] = {{"along the view", {{0, 0, 0}, {0, 0, 5}}},
               {"equal points", {{2, 3, 4}, {2, 3, 4}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    polyline->draw(c.points, 0.5f);
    expectNear(ribbon()[0].position, c.points[0] - Vector3(0.5f, 0, 0));
    expectNear(ribbon()[1].position, c.points[0] + Vector3(0.5f, 0, 0));
  }
}

// Ten points grow the storage to 20 vertices. Three points reuse it, setting only ribbonVertices
// to 6. Lists of one point or none leave both the count and the stored positions untouched.
TEST_F(PolylineTest, StorageOnlyGrowsAndShortListsDrawNothing) {
  std::vector<Vector3> ten;
  for (int i = 0; i < 10; ++i) ten.push_back(Vector3(0, float(i), 0));
  polyline->draw(ten, 1.0f);
  std::vector<Vector3> three(ten.begin(), ten.begin() + 3);
  polyline->draw(three, 1.0f);
  EXPECT_EQ(ribbon().size(), 20u);
  EXPECT_EQ(polyline->ribbonVertices, 6u);
  EXPECT_FLOAT_EQ(ribbon()[5].texCoord.u, 1.0f);  // u spans the 3 points drawn

  auto before = ribbon()[0].position;
  std::vector<Vector3> one = {{7, 7, 7}};
  polyline->draw(one, 1.0f);
  polyline->draw(std::vector<Vector3>{}, 1.0f);
  EXPECT_EQ(ribbon().size(), 20u);
  EXPECT_EQ(polyline->ribbonVertices, 6u);
  expectNear(ribbon()[0].position, before);
}

// The ortho box maps 4 units onto 64 pixels, 16 per unit. The ribbon spans x from -0.25 to 0.25,
// pixels 28 to 36. Pixel 40 is near x 0.5, and row 60 near y 1.77, past the end at 1.5.
TEST_F(PolylineTest, DrawsTheStripAndKeepsItsTexture) {
  auto& context = loop.graphicContext();
  glViewport(0, 0, 64, 64);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  context.state({true, false, false, wux::video::LAYER_MIDDLE});
  wux::math::Matrix projection;
  projection.ortho(Vector3(-2, -2, -2), Vector3(2, 2, 2));
  context.projectionMatrix(&projection);
  context.viewMatrix(&wux::math::IDENTITY_MATRIX);

  std::vector<wux::video::Color> green(4, wux::video::GREEN);
  auto texture = std::make_shared<wux::video::Texture>(green, 2, 2);
  std::vector<Vector3> points = {{0, -1.5f, 0}, {0, 1.5f, 0}};
  polyline->draw(points, 0.25f, texture);
  // A draw with no texture keeps the one given before.
  polyline->draw(points, 0.25f);
  EXPECT_EQ(polyline->material->texture, texture);
  glFinish();
  auto read = [](int x, int y) {
    std::vector<uint8_t> p(4);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
  };
  EXPECT_EQ(read(32, 32), (std::vector<uint8_t>{0, 255, 0, 255})) << "on the ribbon";
  EXPECT_EQ(read(40, 32), (std::vector<uint8_t>{0, 0, 0, 255})) << "beside the ribbon";
  EXPECT_EQ(read(32, 60), (std::vector<uint8_t>{0, 0, 0, 255})) << "past its end";
}

}  // namespace
