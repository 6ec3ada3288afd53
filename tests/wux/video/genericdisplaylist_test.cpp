/*
 * Checks the parts of the generic display list code that need no window. skinVertices blends
 * positions and normals with per-bone matrices, and rejects bone indices outside the matrices.
 * SkinningScratch grows. Vertex formats have set sizes and default values. The helper blended
 * computes each expected result independently, by summing the weighted matrices and applying the
 * sum to the point.
 */
#include "wux/video/genericdisplaylist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace wux::video {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Bones with distinct, easily told apart matrices: A translates, B scales,
// C turns a quarter about z, D translates elsewhere.
std::vector<Matrix> fourBones() {
  // Arguments run row by row with the translation in the last column. A therefore moves (1, 2, 3)
  // to (11, 22, 33).
  return {
      Matrix(1, 0, 0, 10, 0, 1, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1),  // A
      Matrix(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1),     // B
      Matrix(0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1),    // C
      Matrix(1, 0, 0, -4, 0, 1, 0, 0, 0, 0, 1, 8, 0, 0, 0, 1),    // D
  };
}

// The top three rows of Σ wk·Mk applied to p, bottom row (0, 0, 0, 1).
Vector3 blended(const std::vector<Matrix>& m, std::initializer_list<std::pair<int, float>> terms,
                Vector3 p, bool direction = false) {
  // Starting from identity keeps the bottom row at (0, 0, 0, 1). The twelve entries of the top
  // three rows are zeroed and then accumulated.
  Matrix sum = wux::math::IDENTITY_MATRIX;
  for (int k = 0; k < 12; ++k) sum.m[k] = 0;
  for (auto [bone, w] : terms) {
    for (int k = 0; k < 12; ++k) sum.m[k] += w * m[bone].m[k];
  }
  Vector3 r;
  if (direction) {
    // Directions skip the translation column.
    sum.rotate(p, r);
  } else {
    sum.transform(p, r);
  }
  return r;
}

void expectNear(Vector3 actual, Vector3 expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-5) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-5) << what;
}

TEST(SkinVertices, WeighsBonesUpToTheFirstZeroWeight) {
  const auto m = fourBones();
  const Vector3 p(1, 2, 3);
  const Vector3 n(0, 1, 0);
  struct Case {
    std::string name;
    BoneWeights weights;
    Vector3 position, normal;
  } const cases[] = {
      // Second weight 0: the first bone alone, its weight not applied.
      {"single bone", {0.3f, 0, 0.5f, 0.5f}, Vector3(11, 22, 33), Vector3(0, 1, 0)},
      {"two bones, fourth ignored",
       {0.5f, 0.5f, 0, 0.7f},
       blended(m, {{0, 0.5f}, {1, 0.5f}}, p),
       blended(m, {{0, 0.5f}, {1, 0.5f}}, n, true)},
      // Not normalised: the vertex is pulled toward the origin.
      {"two bones summing below one",
       {0.5f, 0.25f, 0, 0},
       blended(m, {{0, 0.5f}, {1, 0.25f}}, p),
       blended(m, {{0, 0.5f}, {1, 0.25f}}, n, true)},
      {"three bones",
       {0.25f, 0.25f, 0.5f, 0},
       blended(m, {{0, 0.25f}, {1, 0.25f}, {2, 0.5f}}, p),
       blended(m, {{0, 0.25f}, {1, 0.25f}, {2, 0.5f}}, n, true)},
      {"four bones",
       {0.1f, 0.2f, 0.3f, 0.4f},
       blended(m, {{0, 0.1f}, {1, 0.2f}, {2, 0.3f}, {3, 0.4f}}, p),
       blended(m, {{0, 0.1f}, {1, 0.2f}, {2, 0.3f}, {3, 0.4f}}, n, true)},
  };
  for (const Case& c : cases) {
    // Bones 2 and 3 name no matrix when they are not to be looked at.
    BoneIndices bones = {0, 1, c.weights[2] == 0 ? 99 : 2,
                         c.weights[2] == 0 || c.weights[3] == 0 ? -1 : 3};
    if (c.weights[1] == 0) bones = {0, 77, 88, 99};
    std::vector<Vertex<10>> v = {{p, n, bones, c.weights}};
    std::vector<Vector3> positions(1), normals(1);
    skinVertices<10>(v, m, positions, normals);
    expectNear(positions[0], c.position, c.name + ": position");
    expectNear(normals[0], c.normal, c.name + ": normal");
  }
}

TEST(SkinVertices, RotatesNormalsWithoutTranslatingOrRenormalising) {
  // Bone B scales by 2. The unit normal (1, 0, 0) comes out as (2, 0, 0), and the origin stays at
  // the origin.
  const auto m = fourBones();
  std::vector<Vertex<14>> v = {
      {Vector3(0, 0, 0), Vector3(1, 0, 0), Color{}, {1, 0, 0, 0}, {1, 0, 0, 0}}};
  std::vector<Vector3> positions(1), normals(1);
  skinVertices<14>(v, m, positions, normals);
  expectNear(normals[0], Vector3(2, 0, 0), "scaled normal");
  expectNear(positions[0], Vector3(0, 0, 0), "origin under a scale");
}

TEST(SkinVertices, TreatsNaNWeightsAsPresent) {
  const auto m = fourBones();
  // A NaN weight is not zero, so bone 1 is blended in and the NaN reaches the position.
  std::vector<Vertex<8>> v = {{Vector3(1, 1, 1), {0, 1, 2, 3}, {1, NaN, 0, 0}}};
  std::vector<Vector3> positions(1);
  skinVertices<8>(v, m, positions, {});
  EXPECT_TRUE(std::isnan(positions[0].x));
}

TEST(SkinVertices, BoneIndicesOutsideTheMatricesAreErrorsNamingThem) {
  const auto m = fourBones();
  struct Case {
    BoneIndices bones;
    BoneWeights weights;
    std::string named;
  } const cases[] = {
      {{4, 0, 0, 0}, {1, 0, 0, 0}, "bone 4"},
      {{-1, 0, 0, 0}, {1, 0, 0, 0}, "bone -1"},
      {{0, 9, 0, 0}, {0.5f, 0.5f, 0, 0}, "bone 9"},
      {{0, 1, 2, 1000000}, {0.25f, 0.25f, 0.25f, 0.25f}, "bone 1000000"},
      {{0, 1, -2147483647 - 1, 0}, {0.25f, 0.25f, 0.5f, 0}, "bone -2147483648"},
  };
  for (const Case& c : cases) {
    // Vertices 0 and 1 are valid, so the message must name vertex 2.
    std::vector<Vertex<9>> v(3);
    for (auto& x : v) {
      x.position = Vector3(0, 0, 0);
      x.bones = {0, 0, 0, 0};
      x.weights = {1, 0, 0, 0};
    }
    v[2].bones = c.bones;
    v[2].weights = c.weights;
    std::vector<Vector3> positions(3);
    try {
      skinVertices<9>(v, m, positions, {});
      ADD_FAILURE() << c.named << " accepted";
    } catch (const std::out_of_range& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(c.named), std::string::npos) << message;
      EXPECT_NE(message.find("vertex 2"), std::string::npos) << message;
    }
  }
  std::vector<Vertex<8>> v = {{Vector3(0, 0, 0), {0, 0, 0, 0}, {1, 0, 0, 0}}};
  std::vector<Vector3> none;
  // Output spans shorter than the vertex array are refused.
  EXPECT_THROW(skinVertices<8>(v, m, none, none), std::out_of_range);
  // No matrices at all is also refused.
  EXPECT_THROW(skinVertices<8>(v, {}, std::span<Vector3>(), none), std::out_of_range);
}

// Any nonzero request gives a power of two of at least 1024: 1025 gives 2048 and 10000 gives
// 16384. Zero leaves the scratch empty. A later, smaller request keeps the larger length, as 5000
// then 10 shows.
TEST(SkinningScratch, GrowsToPowersOfTwoFrom1024AndKeepsTheLargest) {
  struct Case {
    std::vector<size_t> lists;
    size_t length;
  } const cases[] = {
      {{}, 0},
      {{0}, 0},
      {{100}, 1024},
      {{1024}, 1024},
      {{1025}, 2048},
      {{100, 1500, 900}, 2048},
      {{5000, 10}, 8192},
      {{10000}, 16384},
  };
  for (const Case& c : cases) {
    SkinningScratch scratch;
    for (size_t n : c.lists) scratch.grow(n);
    EXPECT_EQ(scratch.skinnedVertices.size(), c.length);
    EXPECT_EQ(scratch.skinnedNormals.size(), c.length);
  }
}

// Growing keeps the entries already written.
TEST(SkinningScratch, KeepsItsContentsWhenGrowing) {
  SkinningScratch scratch;
  scratch.grow(3);
  scratch.skinnedVertices[2] = Vector3(1, 2, 3);
  scratch.skinnedNormals[2] = Vector3(4, 5, 6);
  scratch.grow(3000);
  EXPECT_EQ(scratch.skinnedVertices[2], Vector3(1, 2, 3));
  EXPECT_EQ(scratch.skinnedNormals[2], Vector3(4, 5, 6));
}

// Every format's size matches VERTEX_SIZE. Format 11 is 64 bytes. Formats 16 and above throw a
// message naming the number.
TEST(VertexFormat, SizesAndDefaults) {
  for (uint32_t format = 0; format < NUM_VERTEX_FORMATS; ++format)
    EXPECT_EQ(vertexSize(format), VERTEX_SIZE[format]);
  EXPECT_EQ(vertexSize(11), 64u);
  for (uint32_t bad : {16u, 255u, 0xffffffffu}) {
    try {
      vertexSize(bad);
      ADD_FAILURE() << "format " << bad << " accepted";
    } catch (const std::out_of_range& e) {
      EXPECT_NE(std::string(e.what()).find(std::to_string(bad)), std::string::npos) << e.what();
    }
  }
  // A default vertex has NaN floats, zero bone indices and opaque black.
  Vertex<15> v;
  EXPECT_TRUE(std::isnan(v.position.x) && std::isnan(v.texCoord.v) && std::isnan(v.normal.z));
  EXPECT_TRUE(std::isnan(v.weights[3]));
  EXPECT_EQ(v.bones, (BoneIndices{0, 0, 0, 0}));
  EXPECT_EQ(v.color, (Color{0, 0, 0, 255}));
}

}  // namespace
}  // namespace wux::video
