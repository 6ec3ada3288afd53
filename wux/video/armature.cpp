/*
 * Poses, animations and bone hierarchies for skinning. A Pose holds one orientation per bone and
 * blends or copies other poses of the same bone count. An Animation keeps a non-empty run of
 * shared poses at 30 frames a second and samples them by time, and an AnimationList indexes
 * animations by name. A BoneTree flattens its bones into a pre-order list with parent positions
 * and uses that list to turn per-bone matrices into skinning matrices without recursion.
 */
#include "wux/video/armature.h"

#include <cmath>
#include <stdexcept>
#include <unordered_set>
#include <utility>

namespace wux::video {

namespace {

void requireSameCount(size_t a, size_t b, const char* what) {
  if (a != b) {
    throw std::invalid_argument(std::string(what) + ": poses of " + std::to_string(a) + " and " +
                                std::to_string(b) + " bones");
  }
}

}  // namespace

// Frame 1 is time 0 at 30 frames a second, so frame 31 gives 1 s; t2f is the inverse.
float f2t(float frame) { return static_cast<float>((static_cast<double>(frame) - 1.0) / 30.0); }

float t2f(float time) { return time * 30.0f + 1.0f; }

// ---------------------------------------------------------------- Pose

void Pose::BoneOrientation::blend(const BoneOrientation& x, const BoneOrientation& y, float w) {
  *this = x;
  // Fields other than location, rotation and scale keep x's values from the copy above.
  location.lerp(y.location, w);
  rotation.slerp(y.rotation, w);
  scale.lerp(y.scale, w);
}

Pose::Pose(std::vector<BoneOrientation> o) : orientations(std::move(o)) {}

Pose::Pose(uint32_t n) : orientations(n) {}

void Pose::copy(const Pose& other) {
  requireSameCount(orientations.size(), other.orientations.size(), "Pose.copy");
  for (size_t i = 0; i < orientations.size(); ++i) orientations[i] = other.orientations[i];
}

void Pose::blend(const Pose& a, const Pose& b, float w) {
  requireSameCount(orientations.size(), a.orientations.size(), "Pose.blend");
  requireSameCount(orientations.size(), b.orientations.size(), "Pose.blend");
  for (size_t i = 0; i < orientations.size(); ++i) {
    orientations[i].blend(a.orientations[i], b.orientations[i], w);
  }
}

uint32_t Pose::size() const {
  return numOrientations() * static_cast<uint32_t>(sizeof(BoneOrientation));
}

uint32_t Pose::numOrientations() const { return static_cast<uint32_t>(orientations.size()); }

std::span<Matrix> Pose::toMatrices(std::span<Matrix> out) const {
  if (out.size() < orientations.size()) {
    throw std::invalid_argument("Pose.toMatrices: " + std::to_string(out.size()) +
                                " matrices for " + std::to_string(orientations.size()) + " bones");
  }
  for (size_t i = 0; i < orientations.size(); ++i) {
    const BoneOrientation& o = orientations[i];
    out[i].set(o.location, o.rotation, o.scale);
  }
  // The whole out span comes back, and entries past the bone count are left untouched.
  return out;
}

Vector3 Pose::scaleOf(uint32_t i) const {
  if (i >= orientations.size()) {
    throw std::out_of_range("Pose.scaleOf: bone " + std::to_string(i) + " of " +
                            std::to_string(orientations.size()));
  }
  return orientations[i].scale;
}

// ---------------------------------------------------------------- Animation

Animation::Animation(std::vector<std::shared_ptr<const Pose>> p, std::string n)
    : name(std::move(n)), poses(std::move(p)) {
  // Because the poses are non-empty and free of nulls, getPose can use front() and back() without
  // checks.
  if (poses.empty()) throw std::invalid_argument("animation " + name + " has no poses");
  for (const auto& pose : poses) {
    if (!pose) throw std::invalid_argument("animation " + name + " has a missing pose");
  }
}

// Worked: 31 poses give (31 - 1) / 30 = 1 s, the time at which getPose reaches the last pose.
float Animation::time() const { return f2t(static_cast<float>(poses.size())); }

void Animation::getPose(float t, Pose& out) const {
  const double f = static_cast<double>(t) * 30.0;
  const double last = static_cast<double>(poses.size() - 1);
  // Compared before any conversion to an integer: a NaN, an infinity or a
  // huge time never becomes an index, and no time reads before the first
  // pose. Within the frame before the start the first pose holds; earlier
  // times wrap to the last pose as they always have.
  if (f >= 0.0 && f < last) {
    const size_t i = static_cast<size_t>(f);
    // Worked: t = 0.05 gives f = 1.5, so poses 1 and 2 blend with weight 0.5. With a single pose,
    // last is 0 and this branch is never taken.
    out.blend(*poses[i], *poses[i + 1], static_cast<float>(f - static_cast<double>(i)));
  } else if (f >= -1.0 && f < 0.0) {
    out.copy(*poses.front());
  } else {
    out.copy(*poses.back());
  }
}

uint32_t Animation::size() const {
  uint32_t total = 0;
  // Sums byte sizes; a pose shared by several frames counts once per frame.
  for (const auto& pose : poses) total += pose->size();
  return total;
}

// ---------------------------------------------------------------- AnimationList

AnimationList::AnimationList(std::vector<std::shared_ptr<Animation>> a) : animations(std::move(a)) {
  for (uint32_t i = 0; i < animations.size(); ++i) {
    if (!animations[i])
      throw std::invalid_argument("animation list: missing animation " + std::to_string(i));
    // insert_or_assign lets a later animation win a duplicate name.
    indexByName.insert_or_assign(animations[i]->name, i);
  }
}

const std::vector<std::shared_ptr<Animation>>& AnimationList::items() const { return animations; }

uint32_t AnimationList::indexOf(std::string_view name) const {
  auto it = indexByName.find(name);
  if (it == indexByName.end()) throw std::out_of_range(std::string(name) + ": no such animation");
  return it->second;
}

void AnimationList::copyAnimation(std::string_view from, std::string_view to) {
  // An existing target leaves the list unchanged, even when from is unknown; otherwise an unknown
  // from throws out_of_range.
  if (contains(to)) return;
  const uint32_t source = indexOf(from);
  // The new entry shares the source Animation object, whose name stays the source's.
  animations.push_back(animations[source]);
  indexByName.emplace(std::string(to), static_cast<uint32_t>(animations.size() - 1));
}

uint32_t AnimationList::size() const {
  uint32_t total = 0;
  // A copied animation is counted once for each entry that holds it.
  for (const auto& animation : animations) total += animation->size();
  return total;
}

bool AnimationList::contains(std::string_view name) const {
  return indexByName.find(name) != indexByName.end();
}

const Animation& AnimationList::at(uint32_t index) const {
  if (index >= animations.size()) {
    throw std::out_of_range("animation index " + std::to_string(index) + " outside " +
                            std::to_string(animations.size()) + " animations");
  }
  return *animations[index];
}

// ---------------------------------------------------------------- bones

BoneTreeComponent::BoneTreeComponent(const Matrix& m, uint32_t i, std::string n)
    : boneMatrix(m), name(std::move(n)), index(i) {}

BoneTreeComponent::~BoneTreeComponent() {
  // Children only this bone holds are emptied here, one level at a time, so
  // a long chain read from a file is freed without a deep call stack.
  std::vector<std::shared_ptr<BoneTreeComponent>> pending = std::move(children);
  while (!pending.empty()) {
    std::shared_ptr<BoneTreeComponent> next = std::move(pending.back());
    pending.pop_back();
    // A child still held elsewhere keeps its own children; only nodes that pending alone holds are
    // taken apart.
    if (next && next.use_count() == 1) {
      for (auto& child : next->children) pending.push_back(std::move(child));
      next->children.clear();
    }
  }
}

uint32_t BoneTreeComponent::numChildren() const {
  uint32_t count = 0;
  walk([&count](const BoneTreeComponent&) { ++count; });
  // walk visits this bone too, so the result counts every descendant, not only direct children: a
  // bone with one child that has two children gives 3.
  return count - 1;
}

void BoneTreeComponent::getSkinningMatrices(const Matrix* parent, std::span<Matrix> m) const {
  if (index >= m.size()) {
    throw std::out_of_range("bone " + name + ": index " + std::to_string(index) + " outside " +
                            std::to_string(m.size()) + " matrices");
  }
  // The parent's slot is composed before the recursion reaches its children, and the bone matrix
  // is applied only after they have read it, matching BoneTree's two passes.
  if (parent) m[index] = *parent * m[index];
  for (const auto& child : children) child->getSkinningMatrices(&m[index], m);
  m[index] = m[index] * boneMatrix;
}

void BoneTreeComponent::walk(const std::function<void(const BoneTreeComponent&)>& visit) const {
  // An explicit stack: a long chain of bones from a file must not exhaust
  // the call stack.
  std::vector<const BoneTreeComponent*> stack{this};
  while (!stack.empty()) {
    const BoneTreeComponent* bone = stack.back();
    stack.pop_back();
    visit(*bone);
    // Children are pushed in reverse so they are visited in their stored order, giving pre-order.
    for (auto it = bone->children.rbegin(); it != bone->children.rend(); ++it)
      stack.push_back(it->get());
  }
}

BoneTree::BoneTree(std::vector<std::shared_ptr<BoneTreeComponent>> roots)
    : BoneTreeComponent(wux::math::IDENTITY_MATRIX, 0, std::string()) {
  children = std::move(roots);
  struct Pending {
    const BoneTreeComponent* bone;
    uint32_t parent;
  };
  std::vector<Pending> stack;
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    stack.push_back({it->get(), NO_PARENT});
  std::unordered_set<const BoneTreeComponent*> seen;
  while (!stack.empty()) {
    const Pending next = stack.back();
    stack.pop_back();
    if (!next.bone) throw std::invalid_argument("bone tree: missing bone");
    // A bone shared by two parents, or a cycle, is caught here, so the loop ends on any input.
    if (!seen.insert(next.bone).second) {
      throw std::invalid_argument("bone tree: bone " + next.bone->name + " is reached twice");
    }
    const auto position = static_cast<uint32_t>(order.size());
    order.push_back({next.bone, next.parent});
    for (auto it = next.bone->children.rbegin(); it != next.bone->children.rend(); ++it) {
      stack.push_back({it->get(), position});
    }
  }
  // Indices are checked only after the walk, since the bound is the number of bones reached.
  for (const Entry& entry : order) {
    if (entry.bone->index >= order.size()) {
      throw std::invalid_argument("bone tree: bone " + entry.bone->name + " has index " +
                                  std::to_string(entry.bone->index) + " but the tree has " +
                                  std::to_string(order.size()) + " bones");
    }
  }
}

uint32_t BoneTree::numChildren() const { return static_cast<uint32_t>(order.size()); }

void BoneTree::walk(const std::function<void(const BoneTreeComponent&)>& visit) const {
  visit(*this);
  // This is the same pre-order as the base walk, read from the list instead of a stack.
  for (const Entry& entry : order) visit(*entry.bone);
}

uint32_t BoneTree::numBones() const { return numChildren(); }

// The parent pointer is ignored; the root contributes no matrix of its own.
void BoneTree::getSkinningMatrices(const Matrix*, std::span<Matrix> m) const {
  getSkinningMatrices(m);
}

void BoneTree::getSkinningMatrices(std::span<Matrix> m) const {
  if (m.size() < order.size()) {
    throw std::invalid_argument("bone tree: " + std::to_string(m.size()) + " matrices for " +
                                std::to_string(order.size()) + " bones");
  }
  // Pre-order, so a parent is already in armature space when its children
  // read it; the bone matrices are multiplied in only after every child has
  // seen its parent.
  for (const Entry& entry : order) {
    if (entry.parent != NO_PARENT) {
      Matrix& self = m[entry.bone->index];
      // Worked: with bone A at index 0 as the parent of B at 1, pass one sets m[1] = m[0] * m[1].
      // Pass two then multiplies in each bone matrix, giving m[0] * A's and m[1] * B's.
      self = m[order[entry.parent].bone->index] * self;
    }
  }
  for (const Entry& entry : order) {
    Matrix& self = m[entry.bone->index];
    self = self * entry.bone->boneMatrix;
  }
}

std::map<std::string, uint32_t, std::less<>> BoneTree::getIndexTable() const {
  std::map<std::string, uint32_t, std::less<>> table;
  // A name shared by two bones maps to the later one in pre-order.
  for (const Entry& entry : order) table.insert_or_assign(entry.bone->name, entry.bone->index);
  return table;
}

}  // namespace wux::video
