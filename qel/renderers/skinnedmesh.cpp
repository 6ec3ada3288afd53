/*
 * Draws armature-skinned meshes. A BoneMatrixState per renderer holds a working pose, a captured
 * pose for cross-fades and the bone matrix builder. crossFadeBoneMatrices fills the pose for the
 * animator's timer position and returns the matrices; draw stores these in the graphic context
 * before drawing the meshes. A negative time blends from a pose captured when the animation index
 * changes. The draw position is shaken while the animator is frozen, and while it is invincible,
 * alternate time slots draw with texture and lighting removed. BitMeshes does the same for the
 * meshes that isVisible admits, queued with key 0.
 */
#include "qel/renderers/skinnedmesh.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "qel/core/random.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"
#include "wux/video/basicmesh.h"
#include "wux/video/context.h"

namespace qel {

namespace {

const wux::video::Animation& firstAnimation(wux::video::Armature& armature) {
  auto list = armature.animationList();
  // Throws if the armature has no list, an empty list, or a null first animation.
  if (!list || list->items().empty() || !list->items().front())
    throw std::invalid_argument("bone matrices: the armature has no animation");
  return *list->items().front();
}

const wux::video::Pose& firstPose(const wux::video::Animation& a) {
  if (a.poses.empty() || !a.poses.front())
    throw std::invalid_argument("bone matrices: animation " + a.name + " has no pose");
  return *a.poses.front();
}

wux::video::Pose copyOf(const wux::video::Pose& p) {
  wux::video::Pose out(p.numOrientations());
  out.copy(p);
  return out;
}

}  // namespace

// Both poses start as copies of the first animation's first pose; the captured time starts at −1.
BoneMatrixState::BoneMatrixState(wux::video::Armature& armature)
    : list(armature.animationList()),
      animations(list->items()),
      pose(copyOf(firstPose(firstAnimation(armature)))),
      poseCopy{-1.0f, copyOf(firstPose(firstAnimation(armature)))},
      matrices(armature.boneTree()) {}

BoneMatrices crossFadeBoneMatrices(BoneMatrixState* s, Animator::Timer::Position position) {
  const int32_t i = position.index;
  if (i < 0 || size_t(i) >= s->animations.size())
    throw std::out_of_range("bone matrices: animation index " + std::to_string(i) +
                            " outside the armature's " + std::to_string(s->animations.size()) +
                            " animations");
  const wux::video::Animation& a = *s->animations[size_t(i)];
  const double t = position.time;
  if (t >= 0.0) {
    // A non-negative time samples the current animation directly into the working pose.
    a.getPose(float(t), s->pose);
  } else {
    // On a negative time, the current pose and time are captured only when the index differs from
    // the last call, so later frames of the same fade reuse one capture.
    if (i != s->lastIndex) {
      s->poseCopy.time = float(t);
      s->poseCopy.pose.copy(s->pose);
    }
    // w is 1 at the captured time and moves toward 0 as t nears 0. For example, a capture at −0.2
    // gives w 0.5 at t −0.1.
    float w = float(t / double(s->poseCopy.time));
    // A restart earlier than the capture would extrapolate past the old pose.
    w = std::isnan(w) ? 1.0f : std::clamp(w, 0.0f, 1.0f);
    s->pose.blend(firstPose(a), s->poseCopy.pose, w);
  }
  // Updated on every call, so a later index change triggers a fresh capture.
  s->lastIndex = i;
  return s->matrices.getMatrices(s->pose);
}

BoneMatrixSource getBoneMatrices(wux::video::Armature& armature) {
  // Each call makes its own state, so renderers built from the same armature never share a pose.
  return wux::base::curry(&crossFadeBoneMatrices, std::make_shared<BoneMatrixState>(armature));
}

Vector3 shakenPosition(const Animator* a) {
  Vector3 p = a->position;
  const float freeze = a->collision.freeze;
  // A zero or NaN freeze draws at the true position.
  if (freeze == 0.0f || std::isnan(freeze)) return p;
  // The parity of freeze × 30 picks the offset's sign: freeze 0.05 gives 1.5, truncated to 1,
  // which is odd, so the offset is added.
  const int64_t k = int64_t(std::trunc(double(freeze) * 30.0));
  const uint32_t n = natural();
  const float s = freeze > 0.0f ? 0.0078125f : 0.03125f;
  // Three 4-bit fields of one random number give offsets of 0–15 steps per axis, a step being
  // 1/128 for a positive freeze and 1/32 otherwise; at most 15/128 ≈ 0.117 per axis for a positive
  // freeze.
  const Vector3 offset(float(n & 15u) * s, float((n >> 4) & 15u) * s, float((n >> 8) & 15u) * s);
  if (k % 2 != 0)
    p += offset;
  else
    p -= offset;
  return p;
}

bool blinksAt(const Animator* a, double gameTime) {
  // Blinks in even 1/15 s slots while invincible: time 0.1 gives slot 1, which is odd, so it draws
  // normally.
  return a->regist.invincibility > 0.0f && int64_t(std::trunc(gameTime * 15.0)) % 2 == 0;
}

void SkinnedMesh::draw(Animator* a) {
  wux::system::GameLoop& loop = *a->scene->gameLoop;
  // Every mesh of this draw uses these matrices, so they must be stored before the first mesh
  // draws.
  loop.graphicContext().skinningMatrices = boneMatrices(a->timer.position);
  const Vector3 p = shakenPosition(a);
  if (blinksAt(a, loop.currentTime())) {
    for (auto& mesh : meshes) {
      wux::video::Material* m = mesh->material();
      // The texture and lighting are taken off for this one draw; Restore's destructor puts them
      // back at the end of each iteration, even if the draw throws.
      auto texture = std::move(m->texture);
      const bool lighting = m->lighting;
      m->lighting = false;
      struct Restore {
        wux::video::Material* m;
        std::shared_ptr<wux::video::Texture>& texture;
        bool lighting;
        ~Restore() {
          m->texture = std::move(texture);
          m->lighting = lighting;
        }
      } restore{m, texture, lighting};
      mesh->draw(p, &a->orientation);
    }
  } else {
    for (auto& mesh : meshes) mesh->draw(p, &a->orientation);
  }
}

namespace {

MeshList meshesOfFiles(const std::vector<std::string>& paths, uint32_t bones, bool billboard,
                       Animator* a) {
  MeshList out;
  for (const auto& path : paths)
    for (auto& part : meshFileParts(path, graphicContextOf(a))) {
      // A part skinned to a bone the armature lacks fails here, naming the
      // file and the part, instead of when it is first drawn.
      if (auto* filePart = dynamic_cast<wux::video::MeshFilePart*>(part.get()))
        filePart->checkBones(bones);
      if (billboard) part->material()->billboard = true;
      out.push_back(std::make_shared<wux::video::BasicMesh>(part));
    }
  return out;
}

std::shared_ptr<SkinnedMesh> createSkinnedMesh(
    const std::shared_ptr<wux::video::Armature>& armature, const MeshList& meshes) {
  // An empty mesh list throws when the renderer is built.
  if (meshes.empty()) throw std::invalid_argument("skinned mesh: no mesh to draw");
  auto s = std::make_shared<SkinnedMesh>();
  s->boneMatrices = getBoneMatrices(*armature);
  s->meshes = meshes;
  return s;
}

std::shared_ptr<SkinnedMesh> createFromFiles(const std::shared_ptr<wux::video::Armature>& armature,
                                             const std::vector<std::string>& paths, bool billboard,
                                             Animator* a) {
  return createSkinnedMesh(armature,
                           meshesOfFiles(paths, armature->boneTree()->numBones(), billboard, a));
}

std::shared_ptr<SkinnedMesh> createFromMeshes(const std::shared_ptr<wux::video::Armature>& armature,
                                              const MeshList& meshes, Animator*) {
  return createSkinnedMesh(armature, meshes);
}

const ArmatureAnimations& animationsOf(const std::shared_ptr<wux::video::Armature>& armature) {
  // A null armature is rejected when the factory is made, before anything else touches it.
  if (!armature) throw std::invalid_argument("skinned mesh: no armature");
  return armature->animationList()->items();
}

}  // namespace

RendererFactory loadMesh(std::shared_ptr<wux::video::Armature> armature,
                         std::vector<std::string> paths) {
  const ArmatureAnimations& list = animationsOf(armature);
  // The animator's timer table comes from the armature's animation list; false means no billboard
  // flag is set.
  return meshComponent(list, &createFromFiles, std::move(armature), std::move(paths), false);
}

RendererFactory loadBillboard(std::shared_ptr<wux::video::Armature> armature,
                              std::vector<std::string> paths) {
  const ArmatureAnimations& list = animationsOf(armature);
  return meshComponent(list, &createFromFiles, std::move(armature), std::move(paths), true);
}

RendererFactory loadMesh(std::shared_ptr<wux::video::Armature> armature, MeshList meshes) {
  const ArmatureAnimations& list = animationsOf(armature);
  return meshComponent(list, &createFromMeshes, std::move(armature), std::move(meshes));
}

void BitMeshes::setArmature(wux::video::Armature& armature) {
  boneMatrices = getBoneMatrices(armature);
}

Renderer BitMeshes::create(Animator* a) {
  animator = a;
  // Both callables capture this, so the BitMeshes must outlive the renderer; create also records
  // the animator that draw() reads.
  drawCallable = [this] { draw(); };
  return [this](int32_t state, Animator* an, Animator::Context* c) { return update(state, an, c); };
}

int32_t BitMeshes::update(int32_t, Animator* a, Animator::Context*) {
  // The whole set is queued under the first mesh's material with key 0, which needs meshes to be
  // non-empty; the renderer always returns state 0.
  a->scene->draw(meshes.front()->material(), drawCallable, 0);
  return 0;
}

void BitMeshes::draw() {
  animator->scene->gameLoop->graphicContext().skinningMatrices =
      boneMatrices(animator->timer.position);
  const Vector3 p = shakenPosition(animator);
  for (uint32_t i = 0; i < meshes.size(); ++i)
    if (isVisible(i)) meshes[i]->draw(p, &animator->orientation);
}

}  // namespace qel
