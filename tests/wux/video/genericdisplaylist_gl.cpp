/*
 * Draws display lists into the fixture's framebuffer and reads pixels back. The static lists are
 * indexed triangles, strips and fans. The dynamic lists re-read a vertex array they share with
 * their owner. The skinned lists take bone matrices from context->skinningMatrices, which are set
 * each frame from an Animation pose through a SkinningMatrixArray. Other tests check that bad
 * geometry is refused before any drawing, that every draw sets each client array state, and how
 * the skinning scratch shared by all lists grows. Probes name points in scene units and the colour
 * expected there.
 */
#include "wux/video/genericdisplaylist.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/wux/video/drawing_fixture.h"
#include "wux/video/armature.h"
#include "wux/video/material.h"
#include "wux/video/skinningmatrixarray.h"

namespace wux::video {
namespace {

using testing::DrawingTest;

// Background read back where no list drew.
constexpr Color NONE = BLACK;

// A point in scene units and the colour its pixel must be near.
struct Probe {
  float x, y;
  Color expected;
};

class DisplayListDrawing : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    // Every list then draws in one known material, so any colour a probe sees comes from the
    // vertices or from that white.
    context->setMaterial(&material);  // white, untextured, unlit: flat shading
    // Cleared so that only the skinned tests, which set their own matrices, have any.
    context->skinningMatrices = {};
  }

  void expectProbes(const std::vector<Probe>& probes, const std::string& what) {
    for (const Probe& p : probes) {
      // Near rather than equal, so rounding in the rasteriser does not fail a probe.
      const Color c = pixelAt(p.x, p.y);
      EXPECT_TRUE(near(c, p.expected))
          << what << " at (" << p.x << ", " << p.y << "): " << describe(c) << ", expected "
          << describe(p.expected);
    }
  }

  Material material;
};

// A format-4 vertex: position and colour only.
Vertex<4> coloured(float x, float y, Color c) { return {Vector3(x, y, 0), c}; }

TEST_F(DisplayListDrawing, StaticListsDrawWhatTheyCompiled) {
  const std::vector<Vertex<4>> square = {coloured(-1, -1, RED), coloured(1, -1, RED),
                                         coloured(-1, 1, RED), coloured(1, 1, RED)};
  // Two triangles that together cover the square from −1 to 1.
  const std::vector<Face> faces = {{{0, 1, 2}}, {{2, 1, 3}}};
  // Flat shading takes each strip triangle's colour from its last vertex,
  // so a vertex whose colour came after its position would shift colours.
  const std::vector<Vertex<4>> strip = {coloured(-1, -1, RED), coloured(1, -1, GREEN),
                                        coloured(-1, 1, BLUE), coloured(1, 1, WHITE)};
  // The same strip in format 15, with texture coordinates and normals added, must show the same
  // colours. Only the placement of the extra attributes differs.
  std::vector<Vertex<15>> full(4);
  for (size_t i = 0; i < 4; ++i) {
    full[i].position = strip[i].position;
    full[i].texCoord = {0, 0};
    full[i].normal = Vector3(0, 0, 1);
    full[i].color = strip[i].color;
  }
  // A fan over the lower-left quarter, from (−1, −1) to (0, 0). The vertices carry no colour, so
  // the material's white shows.
  const std::vector<Vertex<0>> fan = {
      {Vector3(-1, -1, 0)}, {Vector3(0, -1, 0)}, {Vector3(0, 0, 0)}, {Vector3(-1, 0, 0)}};
  struct Case {
    std::string name;
    std::function<std::unique_ptr<DisplayList>()> make;
    std::vector<Probe> probes;
  } const cases[] = {
      {"indexed triangles",
       [&] {
         return std::make_unique<StaticDisplayList<4>>(std::span(square), std::span(faces),
                                                       *context);
       },
       {{0, 0, RED}, {-0.9f, 0.9f, RED}, {1.5f, 1.5f, NONE}, {-1.5f, 0, NONE}}},
      {"strip, colour before position",
       [&] { return createStaticDisplayList(strip, *context); },
       {{-0.5f, -0.5f, BLUE}, {0.5f, 0.5f, WHITE}, {1.5f, 0, NONE}}},
      {"format 15 strip, attributes before position",
       [&] { return createStaticDisplayList(full, *context); },
       {{-0.5f, -0.5f, BLUE}, {0.5f, 0.5f, WHITE}}},
      {"fan in the material's colour",
       [&] { return createFanStaticDisplayList(fan, *context); },
       {{-0.5f, -0.5f, WHITE}, {0.5f, 0.5f, NONE}, {-0.5f, 0.5f, NONE}}},
  };
  for (const Case& c : cases) {
    // Cleared per case so that each probe sees only this case's list.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    context->setMaterial(&material);
    auto list = c.make();
    // The list keeps a reference to the context it was built on.
    EXPECT_EQ(&list->context(), context) << c.name;
    list->draw();
    expectProbes(c.probes, c.name);
  }
}

TEST_F(DisplayListDrawing, MalformedGeometryIsRefusedBeforeAnythingIsDrawn) {
  // Enough vertices for one face with indices 0 to 2, so index 3 and above are past the end.
  const std::vector<Vertex<0>> three = {{Vector3(0, 0, 0)}, {Vector3(1, 0, 0)}, {Vector3(0, 1, 0)}};
  const std::vector<Vertex<0>> two = {{Vector3(0, 0, 0)}, {Vector3(1, 0, 0)}};
  // Three default format-8 vertices, shared by the dynamic case.
  auto shared = std::make_shared<const std::vector<Vertex<8>>>(3);
  struct Case {
    std::string name;
    std::function<void()> make;
    std::string mentions;
  } const cases[] = {
      {"strip of two", [&] { StaticDisplayList<0>(std::span(two), *context); }, "2 vertices"},
      {"no faces",
       [&] { StaticDisplayList<0>(std::span(three), std::span<const Face>(), *context); },
       "no faces"},
      {"face past the vertices",
       [&] {
         const std::vector<Face> faces = {{{0, 1, 2}}, {{1, 2, 3}}};
         StaticDisplayList<0>(std::span(three), std::span(faces), *context);
       },
       "vertex 3"},
      {"dynamic face past the vertices",
       [&] {
         // Index 65535 against three vertices.
         const std::vector<Face> faces = {{{0, 65535, 1}}};
         DynamicDisplayList<8>(shared, std::span(faces), *context);
       },
       "vertex 65535"},
      {"dynamic list without an array", [&] { DynamicDisplayList<1>(nullptr, *context); },
       "no vertex array"},
  };
  // Each construction must throw a logic_error whose message contains the case's detail.
  for (const Case& c : cases) {
    try {
      c.make();
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const std::logic_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos)
          << c.name << ": " << e.what();
    }
  }
  // No GL error after all five refusals: the constructors threw before touching GL state.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// One bone moved from x = 0 to x = 2 over two key frames; a unit quad drawn
// around x = −1 follows it.
class SkinnedDrawing : public DisplayListDrawing {
 protected:
  // A pose of two bones, translated to x0 and x1, with no rotation and unit scale.
  static std::shared_ptr<const Pose> at(float x0, float x1) {
    const Quaternion identity{0, 0, 0, 1};
    return std::make_shared<const Pose>(
        std::vector<Pose::BoneOrientation>{{Vector3(x0, 0, 0), identity, Vector3(1, 1, 1)},
                                           {Vector3(x1, 0, 0), identity, Vector3(1, 1, 1)}});
  }

  void SetUp() override {
    DisplayListDrawing::SetUp();
    // Bone 0 stays fixed in both key poses and bone 1 moves.
    auto root = std::make_shared<BoneTreeComponent>(wux::math::IDENTITY_MATRIX, 0, "fixed");
    auto moving = std::make_shared<BoneTreeComponent>(wux::math::IDENTITY_MATRIX, 1, "moving");
    tree =
        std::make_shared<BoneTree>(std::vector<std::shared_ptr<BoneTreeComponent>>{root, moving});
    // Key 0 leaves bone 1 at x = 0 and key 1 moves it to x = 2. The cases place key 1 at t = 1/30,
    // so t = 1/60 is half way and offsets the rigid quad by 1.
    move = std::make_shared<Animation>(std::vector<std::shared_ptr<const Pose>>{at(0, 0), at(0, 2)},
                                       "move");
  }

  // Even-numbered vertices form the left edge at x = −1.5 and odd ones the right edge at x = −0.5,
  // with y at ±0.5. Each edge gets its own bones and weights.
  static std::shared_ptr<std::vector<Vertex<12>>> quad(BoneIndices left, BoneWeights leftWeights,
                                                       BoneIndices right,
                                                       BoneWeights rightWeights) {
    auto v = std::make_shared<std::vector<Vertex<12>>>(4);
    const float xs[] = {-1.5f, -0.5f, -1.5f, -0.5f};
    const float ys[] = {-0.5f, -0.5f, 0.5f, 0.5f};
    for (size_t i = 0; i < 4; ++i) {
      const bool isLeft = (i % 2) == 0;
      (*v)[i] = {Vector3(xs[i], ys[i], 0), RED, isLeft ? left : right,
                 isLeft ? leftWeights : rightWeights};
    }
    return v;
  }

  std::shared_ptr<BoneTree> tree;
  std::shared_ptr<Animation> move;
};

TEST_F(SkinnedDrawing, FollowsThePoseAtAnyTime) {
  constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
  // Two triangles over the four quad vertices, matching the strip order in quad.
  const std::vector<Face> faces = {{{0, 1, 2}}, {{2, 1, 3}}};
  // The whole quad on the moving bone: its centre is at x = −1 + offset.
  auto rigid = quad({1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0});
  // Left edge on the fixed bone, right edge half on each: the quad stretches.
  auto stretched = quad({0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0.5f, 0.5f, 0, 0});
  // For the blended case at the last key, the left edge stays at −1.5. The right edge moves half
  // of bone 1's offset of 2, from −0.5 to 0.5. The red then reaches 0.4 but not 0.6.
  struct Case {
    std::string name;
    std::shared_ptr<std::vector<Vertex<12>>> vertices;
    float t;
    std::vector<Probe> probes;
  } const cases[] = {
      {"first key", rigid, 0.0f, {{-1, 0, RED}, {0.1f, 0, NONE}}},
      {"half way", rigid, 1.0f / 60.0f, {{0, 0, RED}, {-1.1f, 0, NONE}, {1.1f, 0, NONE}}},
      {"last key", rigid, 1.0f / 30.0f, {{1, 0, RED}, {-0.1f, 0, NONE}}},
      {"past the end", rigid, 5.0f, {{1, 0, RED}, {-0.1f, 0, NONE}}},
      {"not a number", rigid, NaN, {{1, 0, RED}, {-0.1f, 0, NONE}}},
      {"just below zero", rigid, -1.0f / 60.0f, {{-1, 0, RED}, {0.1f, 0, NONE}}},
      {"within the frame before the start", rigid, -0.99f / 30.0f, {{-1, 0, RED}, {0.1f, 0, NONE}}},
      {"earlier than one frame before", rigid, -1.5f / 30.0f, {{1, 0, RED}, {-0.1f, 0, NONE}}},
      {"two bones blended",
       stretched,
       1.0f / 30.0f,
       {{-1.4f, 0, RED}, {0.4f, 0, RED}, {0.6f, 0, NONE}}},
  };
  // Built once from the tree. The pose is reused, and getPose overwrites it each case.
  SkinningMatrixArray matrices(tree);
  Pose pose(tree->numBones());
  for (const Case& c : cases) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Built per case because the cases use different vertex arrays.
    DynamicDisplayList<12> list(c.vertices, std::span(faces), *context);
    move->getPose(c.t, pose);
    // The list reads these matrices when it draws, not when it is built.
    context->skinningMatrices = matrices.getMatrices(pose);
    list.draw();
    expectProbes(c.probes, c.name);
  }
}

TEST_F(SkinnedDrawing, BonesPastTheMatricesAreErrorsNotReads) {
  const std::vector<Face> faces = {{{0, 1, 2}}, {{2, 1, 3}}};
  // The right-edge vertices name bone 5 while the tree has two bones.
  auto vertices = quad({1, 0, 0, 0}, {1, 0, 0, 0}, {5, 0, 0, 0}, {1, 0, 0, 0});
  DynamicDisplayList<12> list(vertices, std::span(faces), *context);
  SkinningMatrixArray matrices(tree);
  Pose pose(tree->numBones());
  move->getPose(0, pose);
  context->skinningMatrices = matrices.getMatrices(pose);
  try {
    list.draw();
    FAIL() << "bone 5 of 2 accepted";
  } catch (const std::out_of_range& e) {
    EXPECT_NE(std::string(e.what()).find("bone 5"), std::string::npos) << e.what();
  }
  // With no matrices, even bone 1 of the left edge is out of range.
  context->skinningMatrices = {};
  EXPECT_THROW(list.draw(), std::out_of_range);  // no matrices set at all
}

TEST_F(DisplayListDrawing, EveryDynamicDrawSetsAllFourArrayStates) {
  // One identity matrix, so the skinned formats 15 and 8, which name only bone 0, can draw.
  const Matrix one[] = {wux::math::IDENTITY_MATRIX};
  context->skinningMatrices = one;
  const std::vector<Face> faces = {{{0, 1, 2}}};
  auto v15 = std::make_shared<std::vector<Vertex<15>>>(3);
  auto v8 = std::make_shared<std::vector<Vertex<8>>>(3);
  auto v1 = std::make_shared<std::vector<Vertex<1>>>(3);
  auto v0 = std::make_shared<std::vector<Vertex<0>>>(3);
  for (auto& x : *v15)
    x = {Vector3(0, 0, 0), {0, 0}, Vector3(0, 0, 1), WHITE, {0, 0, 0, 0}, {1, 0, 0, 0}};
  for (auto& x : *v8) x = {Vector3(0, 0, 0), {0, 0, 0, 0}, {1, 0, 0, 0}};
  for (auto& x : *v1) x = {Vector3(0, 0, 0), {0, 0}};
  for (auto& x : *v0) x = {Vector3(0, 0, 0)};
  DynamicDisplayList<15> list15(v15, std::span(faces), *context);
  DynamicDisplayList<8> list8(v8, std::span(faces), *context);
  // Built without faces, so they draw as strips.
  DynamicDisplayList<1> list1(v1, *context);
  DynamicDisplayList<0> list0(v0, *context);
  struct Case {
    DisplayList* list;
    bool texCoords, normals, colours;
    std::string name;
  } const cases[] = {
      {&list15, true, true, true, "format 15"},  {&list8, false, false, false, "format 8 after 15"},
      {&list1, true, false, false, "format 1"},  {&list15, true, true, true, "format 15 after 1"},
      {&list0, false, false, false, "format 0"},
  };
  // Disabled first, so that finding it on after a draw with normals shows the draw turned it on.
  glDisable(GL_NORMALIZE);
  for (const Case& c : cases) {
    c.list->draw();
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY)) << c.name;
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_COORD_ARRAY) == GL_TRUE, c.texCoords) << c.name;
    EXPECT_EQ(glIsEnabled(GL_NORMAL_ARRAY) == GL_TRUE, c.normals) << c.name;
    EXPECT_EQ(glIsEnabled(GL_COLOR_ARRAY) == GL_TRUE, c.colours) << c.name;
    if (c.normals) {
      EXPECT_TRUE(glIsEnabled(GL_NORMALIZE)) << c.name;
    }
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DisplayListDrawing, DynamicStripsFollowTheirOwnersArray) {
  auto vertices = std::make_shared<std::vector<Vertex<0>>>();
  // Two units wide per pair of vertices, from x = −2 on.
  auto fill = [&](size_t n) {
    vertices->clear();
    for (size_t i = 0; i < n; ++i) {
      vertices->push_back(
          {Vector3(-2.0f + static_cast<float>(i / 2) * 0.5f, (i % 2) == 0 ? -0.5f : 0.5f, 0)});
    }
  };
  fill(4);
  // The list shares ownership of the vector and reads its current contents on each draw.
  auto list = createDynamicDisplayList(vertices, *context);
  list->draw();
  expectProbes({{-1.8f, 0, WHITE}, {-1.2f, 0, NONE}}, "4 vertices");
  // The count follows the vector's size at the time of asking.
  EXPECT_EQ(list->numVertices(), 4u);

  fill(10);  // the owner refills its array: the next draw covers all of it
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  list->draw();
  EXPECT_EQ(list->numVertices(), 10u);
  expectProbes({{-1.8f, 0, WHITE}, {-0.2f, 0, WHITE}, {0.2f, 0, NONE}}, "10 vertices");
}

TEST_F(DisplayListDrawing, IndexedDynamicListsRefuseAnArrayShorterThanTheirFaces) {
  auto vertices = std::make_shared<std::vector<Vertex<0>>>(4, Vertex<0>{Vector3(0, 0, 0)});
  const std::vector<Face> faces = {{{0, 1, 3}}};
  // Drawn once while the array still holds index 3.
  DynamicDisplayList<0> list(vertices, std::span(faces), *context);
  list.draw();
  // Shrunk after construction, so the check has to happen at draw time.
  vertices->resize(3);
  EXPECT_THROW(list.draw(), std::out_of_range);
}

TEST_F(DisplayListDrawing, SkinnedListsGrowTheSharedScratchAndKeepIt) {
  // One scratch shared by all skinned lists. Its size before this test depends on earlier tests,
  // hence lengthFor.
  SkinningScratch& scratch = skinningScratch();
  const size_t before = scratch.skinnedVertices.size();
  const std::vector<Face> faces = {{{0, 1, 2}}};
  std::vector<std::unique_ptr<DisplayList>> lists;
  for (size_t n : {100u, 1500u, 900u}) {
    lists.push_back(std::make_unique<DynamicDisplayList<8>>(
        std::make_shared<const std::vector<Vertex<8>>>(n), std::span(faces), *context));
  }
  // The largest list decides the size. The 900 after the 1500 does not shrink it.
  const size_t expected = SkinningScratch::lengthFor(before, 1500);
  EXPECT_GE(expected, 2048u);
  EXPECT_EQ(scratch.skinnedVertices.size(), expected);
  EXPECT_EQ(scratch.skinnedNormals.size(), expected);
  lists.clear();
  // Destroying every list leaves the scratch at its grown size.
  EXPECT_EQ(scratch.skinnedVertices.size(), expected);  // never released
}

}  // namespace
}  // namespace wux::video
