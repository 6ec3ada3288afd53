/*
 * Binds each component's per-frame update and places or turns an animator from its parent, its
 * owner or its input. Each create curries the shared component into its update and resolves names
 * once (animation index, bone index), building the bone component's pose and matrix buffers there,
 * so the updates only read parent state and fill what create left ready. KovrelLaserMotion's
 * update returns 1 where the others return 0.
 */
#include "qel/updaters/attached.h"

#include <cmath>
#include <stdexcept>

#include "qel/core/combinators.h"
#include "qel/core/input.h"
#include "qel/core/units.h"
#include "qel/updaters/attack.h"
#include "wux/video/armature.h"
#include "wux/video/skinningmatrixarray.h"

namespace qel {

using wux::base::curry;
using Context = Animator::Context;
using Updater = Animator::Updater;

namespace {

// The golden angle: successive directions never line up.

Vector3 toWorld(const Animator* a, const Vector3& local) {
  Vector3 r;
  a->orientation.toWorld(local, r);
  return r;
}

// The window is half-open: with start 0.5 and duration 1 the beam turns for t in [0.5, 1.5). z is
// zeroed so the turn stays in the ground plane, and a cursor nearer than 0.5 leaves the facing as
// it is instead of swinging on a tiny vector.
int32_t homingStep(float start, float end, float rate, int32_t, Animator* a, Context* c) {
  const double t = a->timer.position.time;
  if (!(t >= start && t < end) || a->input == nullptr) return 0;
  Vector3 v = a->input->cursor - a->position;
  v.z = 0.0f;
  const float l = v.length();
  if (l >= 0.5f) a->orientation.lookat(v / l, float(double(rate) * c->dt));
  return 0;
}

}  // namespace

// ---- lasers ----

Updater KovrelLaserMotion::create(Animator*, const std::shared_ptr<KovrelLaserMotion>& self) {
  return curry(&KovrelLaserMotion::update, self);
}

int32_t KovrelLaserMotion::update(int32_t, Animator* a, Context*) {
  const Animator* parent = a->parent;
  if (parent == nullptr) return 1;
  // With angle 2 the turn starts at 2 × π/4 = π/2 and falls linearly to 0 as progress reaches 1;
  // at turn 0 the local vector is (0, 1, 0).
  const double turn = double(angle) * PI / 4.0 * (1.0 - a->timer.progress());
  a->orientation.lookat(
      toWorld(parent, Vector3(float(std::sin(turn)), float(std::cos(turn)), 0.0f)));
  a->position = parent->position + a->orientation.front * distance;
  return 1;
}

Updater LaserTurnController::create(Animator*, const std::shared_ptr<LaserTurnController>& self) {
  if (owner == nullptr) throw std::invalid_argument("LaserTurnController: no owner!");
  // Resolved once here, so update compares plain indices every frame.
  index = owner->animationIndex(animation);
  return curry(&LaserTurnController::update, self);
}

int32_t LaserTurnController::update(int32_t, Animator* a, Context*) {
  // Only while the owner plays the bound animation; otherwise the facing is left alone.
  if (owner->timer.position.index != index) return 0;
  // A plain 2D rotation of the owner's front: angle π/2 at progress 0.5 turns it by π/4.
  const double phi = double(angle) * owner->timer.progress();
  const double x = owner->orientation.front.x;
  const double y = owner->orientation.front.y;
  const double c = std::cos(phi);
  const double s = std::sin(phi);
  a->orientation.lookat(Vector3(float(x * c - y * s), float(x * s + y * c), 0.0f));
  return 0;
}

Animator::UpdaterFactory homingLaserMotion(float start, float duration, float rate) {
  // The step keeps no state of its own, so one curried updater can serve every binding.
  return pass(Updater(curry(&homingStep, start, start + duration, rate)));
}

// ---- keyed path ----

Updater AttachedMotion::create(Animator* a, const std::shared_ptr<AttachedMotion>& self) {
  // The index and start are fixed at create and used only when the parent's time leaves the keys.
  index = a->animationIndex(animation);
  start = startTime;
  return curry(&AttachedMotion::update, self);
}

int32_t AttachedMotion::update(int32_t, Animator* a, Context* c) {
  const Animator* parent = a->parent;
  if (parent == nullptr) return 0;
  const double t = parent->timer.position.time;
  // Linear search for the key pair around t. k is the weight of the earlier key: keys at 0 and 1
  // with t = 0.25 give k = 0.75, so the offset is 0.75 × from + 0.25 × to.
  for (size_t i = 1; i < items.size(); ++i) {
    const Item& from = items[i - 1];
    const Item& to = items[i];
    if (double(from.time) <= t && t < double(to.time)) {
      const auto k = float((double(to.time) - t) / (double(to.time) - double(from.time)));
      const Vector3 o = from.offset * k + to.offset * (1.0f - k);
      a->position = parent->position + toWorld(parent, o);
      a->orientation = parent->orientation;
      return 0;
    }
  }
  // Reached before the first key, at or after the last, or with fewer than two keys: the animator
  // switches to its own animation at start.
  c->position = {index, start};
  return 0;
}

// ---- bone ----

Updater AttachedToArmature::create(Animator*, const std::shared_ptr<AttachedToArmature>& self) {
  if (!armature) throw std::invalid_argument("AttachedToArmature: no armature!");
  // The matrices, bone index and pose are built once here and reused by every update.
  matrices = std::make_shared<wux::video::SkinningMatrixArray>(armature->boneTree());
  const auto found = matrices->boneIndex.find(bone);
  if (found == matrices->boneIndex.end()) throw std::invalid_argument(bone + ": no such bone!");
  boneIndex = int32_t(found->second);
  pose = std::make_shared<wux::video::Pose>(matrices->numMatrices());
  return curry(&AttachedToArmature::update, self);
}

int32_t AttachedToArmature::update(int32_t, Animator* a, Context*) {
  const Animator* parent = a->parent;
  if (parent == nullptr) return 0;
  const double t = parent->timer.position.time;
  // Negative parent time or an index outside the armature's list skips the frame without moving
  // the object.
  if (t < 0.0) return 0;
  const auto& list = armature->animationList()->items();
  const int32_t i = parent->timer.position.index;
  if (i < 0 || size_t(i) >= list.size()) return 0;
  list[size_t(i)]->getPose(float(t), *pose);
  const auto m = matrices->getMatrices(*pose);
  Vector3 local;
  m[size_t(boneIndex)].transform(offset, local);
  a->position = parent->position + toWorld(parent, local);
  return 0;
}

// ---- decoys ----

Updater CopyGerskMotion::create(Animator*, const std::shared_ptr<CopyGerskMotion>& self) {
  return curry(&CopyGerskMotion::update, self);
}

int32_t CopyGerskMotion::update(int32_t, Animator* a, Context*) {
  const Animator* parent = a->parent;
  if (parent == nullptr) return 0;
  // Frames at 30 per second, saturated to 32 bits.
  const int32_t f = truncateSaturated(a->timer.position.time * 30.0);
  // In 64 bits: the frame may be anything a long animation reaches.
  const auto k = int32_t(int64_t(f) - 27 + 6 * int64_t(number));
  const uint32_t j = uint32_t(k) >> 1;
  // For number 0 and j = 0, theta is π/2 + π/2 = π, so v = (−1, 0, 0).
  const double theta = double(number + 1) * PI / 2.0 + double(j) * GOLDEN_ANGLE + PI / 2.0;
  const Vector3 v(float(std::cos(theta)), float(std::sin(theta)), 0.0f);
  a->orientation.lookat(v);
  const float s = (k & 1) != 0 ? 3.0f : -3.0f;
  a->position = parent->position + parent->orientation.front + v * s;
  return 0;
}

}  // namespace qel
