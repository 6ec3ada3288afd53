#include "wux/video/skinningmatrixarray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "wux/video/armature.h"

namespace wux::video {
namespace {

using BonePtr = std::shared_ptr<BoneTreeComponent>;

Matrix translation(float x, float y, float z) {
  Matrix m;
  m.setTranslateMatrix(Vector3(x, y, z));
  return m;
}

BonePtr bone(std::string name, uint32_t index, const Matrix& boneMatrix,
             std::vector<BonePtr> children = {}) {
  auto b = std::make_shared<BoneTreeComponent>(boneMatrix, index, std::move(name));
  b->children = std::move(children);
  return b;
}

Pose::BoneOrientation orientation(Vector3 location, Quaternion rotation,
                                  Vector3 scale = Vector3(1, 1, 1)) {
  return {location, rotation, scale};
}

const Quaternion IDENTITY{0, 0, 0, 1};
const Quaternion QUARTER_Z{0, 0, std::numbers::sqrt2_v<float> / 2,
                           std::numbers::sqrt2_v<float> / 2};

void expectMatrix(const Matrix& actual, const Matrix& expected, const std::string& what) {
  for (int i = 0; i < 16; ++i) {
    EXPECT_NEAR(actual[i], expected[i], 1e-5) << what << ", element " << i;
  }
}

// A chain root -> arm -> hand, with bone slots given per case so that slots
// that differ from tree order are covered too. Bone matrices move each bone's
// rest position to the origin; the pose translates the root by (1, 0, 0),
// turns the arm a quarter about z one unit up, and moves and doubles the hand.
struct Rig {
  std::string name;
  uint32_t root, arm, hand;  // bone slots
  bool withHand;
};

TEST(SkinningMatrixArray, ChainsMatchHandComputedMatrices) {
  const Rig rigs[] = {
      {"two bones", 0, 1, 0, false},
      {"three bones", 0, 1, 2, true},
      {"three bones, slots reversed", 2, 1, 0, true},
      {"three bones, slots shuffled", 1, 2, 0, true},
  };
  // M(root) = T(1,0,0)·T(0,0,−1); M(arm) = T(1,0,0)·T(0,0,1)·Rz90·T(0,0,−2);
  // M(hand) = M(arm) without its bone matrix · T(0,1,0)·S(2)·T(0,0,−3).
  const Matrix rootExpected(1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, -1, 0, 0, 0, 1);
  const Matrix armExpected(0, -1, 0, 1, 1, 0, 0, 0, 0, 0, 1, -1, 0, 0, 0, 1);
  const Matrix handExpected(0, -2, 0, 0, 2, 0, 0, 0, 0, 0, 2, -5, 0, 0, 0, 1);
  for (const Rig& rig : rigs) {
    std::vector<BonePtr> armChildren;
    if (rig.withHand) armChildren.push_back(bone("hand", rig.hand, translation(0, 0, -3)));
    auto arm = bone("arm", rig.arm, translation(0, 0, -2), armChildren);
    auto root = bone("root", rig.root, translation(0, 0, -1), {arm});
    auto tree = std::make_shared<BoneTree>(std::vector<BonePtr>{root});
    const uint32_t bones = rig.withHand ? 3 : 2;
    ASSERT_EQ(tree->numBones(), bones) << rig.name;

    Pose pose(bones);
    pose.orientations[rig.root] = orientation(Vector3(1, 0, 0), IDENTITY);
    pose.orientations[rig.arm] = orientation(Vector3(0, 0, 1), QUARTER_Z);
    if (rig.withHand)
      pose.orientations[rig.hand] = orientation(Vector3(0, 1, 0), IDENTITY, Vector3(2, 2, 2));

    SkinningMatrixArray array(tree);
    ASSERT_EQ(array.numMatrices(), bones) << rig.name;
    EXPECT_EQ(array.indexOf("arm"), rig.arm) << rig.name;
    auto m = array.getMatrices(pose);
    ASSERT_EQ(m.size(), bones) << rig.name;
    expectMatrix(m[rig.root], rootExpected, rig.name + ": root");
    expectMatrix(m[rig.arm], armExpected, rig.name + ": arm");
    if (rig.withHand) expectMatrix(m[rig.hand], handExpected, rig.name + ": hand");

    // The recursive walk of a single component gives the same matrices.
    std::vector<Matrix> byComponent(bones);
    pose.toMatrices(byComponent);
    root->getSkinningMatrices(nullptr, byComponent);
    for (uint32_t i = 0; i < bones; ++i)
      expectMatrix(byComponent[i], m[i], rig.name + ": component walk");

    // Called on the tree as a component, the root adds no slot of its own.
    std::vector<Matrix> byTree(bones);
    pose.toMatrices(byTree);
    const BoneTreeComponent& asComponent = *tree;
    asComponent.getSkinningMatrices(nullptr, byTree);
    for (uint32_t i = 0; i < bones; ++i)
      expectMatrix(byTree[i], m[i], rig.name + ": tree as component");

    // The same storage is handed out and overwritten every time.
    EXPECT_EQ(array.getMatrices(pose).data(), m.data()) << rig.name;
  }
}

TEST(SkinningMatrixArray, UnknownBonesAndForeignPosesAreErrors) {
  auto tree =
      std::make_shared<BoneTree>(std::vector<BonePtr>{bone("root", 0, translation(0, 0, 0))});
  SkinningMatrixArray array(tree);
  try {
    array.indexOf("tail");
    FAIL() << "unknown bone found";
  } catch (const std::out_of_range& e) {
    EXPECT_NE(std::string(e.what()).find("tail"), std::string::npos) << e.what();
  }
  Pose twoBones(2);
  EXPECT_THROW(array.getMatrices(twoBones), std::invalid_argument);
  EXPECT_THROW(SkinningMatrixArray(nullptr), std::invalid_argument);
}

TEST(BoneTree, CountsWalksAndIndexesTwoRootsOfThreeBones) {
  const Matrix I = wux::math::IDENTITY_MATRIX;
  auto a = bone("a", 0, I, {bone("a1", 1, I, {bone("a2", 2, I)})});
  auto b = bone("b", 3, I, {bone("b1", 4, I), bone("b2", 5, I)});
  BoneTree tree({a, b});
  EXPECT_EQ(tree.numBones(), 6u);
  EXPECT_EQ(a->numChildren(), 2u);
  EXPECT_EQ(b->numChildren(), 2u);
  auto table = tree.getIndexTable();
  EXPECT_EQ(table.size(), 6u);
  EXPECT_EQ(table.at("b2"), 5u);

  std::vector<std::string> order;
  tree.walk([&](const BoneTreeComponent& c) { order.push_back(c.name); });
  EXPECT_EQ(order, (std::vector<std::string>{"", "a", "a1", "a2", "b", "b1", "b2"}));
  order.clear();
  b->walk([&](const BoneTreeComponent& c) { order.push_back(c.name); });
  EXPECT_EQ(order, (std::vector<std::string>{"b", "b1", "b2"}));
}

TEST(BoneTree, RefusesShapesThatWouldWriteOutsideItsMatrices) {
  const Matrix I = wux::math::IDENTITY_MATRIX;
  auto shared = bone("shared", 1, I);
  auto looped = bone("looped", 0, I);
  looped->children.push_back(looped);
  struct Case {
    std::string name;
    std::vector<BonePtr> roots;
    std::string named;
  } const cases[] = {
      {"index past the bone count", {bone("root", 0, I, {bone("tail", 7, I)})}, "tail"},
      {"one bone under two parents",
       {bone("x", 0, I, {shared}), bone("y", 2, I, {shared})},
       "shared"},
      {"a bone its own child", {looped}, "looped"},
      {"a missing bone", {bone("root", 0, I, {nullptr})}, "missing"},
  };
  for (const Case& c : cases) {
    try {
      BoneTree tree(c.roots);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos)
          << c.name << ": " << e.what();
    }
  }
  looped->children.clear();  // break the cycle so the test frees it

  BoneTree tree({bone("root", 0, I, {bone("arm", 1, I)})});
  std::vector<Matrix> tooFew(1, I);
  EXPECT_THROW(tree.getSkinningMatrices(tooFew), std::invalid_argument);
}

// A chain as deep as a hostile file could make must not exhaust the stack.
TEST(BoneTree, HandlesVeryDeepChains) {
  constexpr uint32_t DEPTH = 200000;
  BonePtr top = bone("b" + std::to_string(DEPTH - 1), DEPTH - 1, wux::math::IDENTITY_MATRIX);
  for (uint32_t i = DEPTH - 1; i-- > 0;)
    top = bone("b" + std::to_string(i), i, wux::math::IDENTITY_MATRIX, {top});
  auto tree = std::make_shared<BoneTree>(std::vector<BonePtr>{top});
  EXPECT_EQ(tree->numBones(), DEPTH);
  EXPECT_EQ(top->numChildren(), DEPTH - 1);

  SkinningMatrixArray array(tree);
  Pose pose(DEPTH);
  for (auto& o : pose.orientations) o = orientation(Vector3(0, 0, 1), IDENTITY);
  auto m = array.getMatrices(pose);
  EXPECT_FLOAT_EQ(m[DEPTH - 1][11], static_cast<float>(DEPTH));
  // Releasing the chain must not recurse once per bone either.
}

}  // namespace
}  // namespace wux::video
