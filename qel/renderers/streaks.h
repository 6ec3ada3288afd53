// qel.renderers streak effects: polyline particles (camera-facing ribbons
// laid along caller-supplied curves, one after another or looping), skinned
// alpha billboards (armature-animated additive glows), and the ribbons that
// thrown objects drag through the positions they passed (ball and bit
// trajectories). The caller fills each struct and binds its create as the
// animator's renderer factory; one struct serves one animator. Records and
// ribbons are shared with their makers; drawing allocates nothing.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qel/renderers/meshes.h"
#include "qel/renderers/skinnedmesh.h"
#include "wux/video/polyline.h"
#include "wux/video/texture.h"

namespace qel {

struct PolylineParticle : std::enable_shared_from_this<PolylineParticle> {
  static constexpr double NOT_SET = std::numeric_limits<double>::quiet_NaN();
  static constexpr int POINTS = 16;

  // Where along its curve a streak runs at a fraction u of its duration,
  // and its width as a fraction of the item's.
  struct Shape {
    double tail;
    double head;
    double width;
  };

  struct Item {
    double start = NOT_SET;  // set by create
    double duration = NOT_SET;
    double width = NOT_SET;
    Delegate<Vector3(double)> curve;  // point at s in 0..1, animator's local space
    int32_t mode = 0;                 // 0 travels; others grow, then thin

    // Not shown (nullopt) for u <= 0 or not a number.
    static std::optional<Shape> shapeAt(double u, int32_t mode);
    void draw(double u, Animator* animator, wux::video::Polyline* polyline) const;
  };

  std::vector<Item> items;
  bool loop = false;
  double spread = NOT_SET;
  std::shared_ptr<wux::video::Polyline> polyline;  // texture set by the caller
  Animator* animator = nullptr;
  DrawCallable drawing;

  // Sets the start times and the "run" animation; no items is an error
  // (std::invalid_argument). The struct must be held by a shared pointer.
  Renderer create(Animator* animator);
  int32_t render(int32_t state, Animator* animator, Animator::Context* context);
  void draw();
  // The fraction of its duration item i is at, at animation time t; NaN
  // when it is not shown.
  double itemProgress(size_t i, double t) const;
  RendererFactory factory();
};

struct SkinnedAlphaBillboard : std::enable_shared_from_this<SkinnedAlphaBillboard> {
  std::string armaturePath;
  std::string meshPath;
  BoneMatrixSource boneMatrices;
  MeshList meshes;
  Animator* animator = nullptr;
  DrawCallable drawing;

  Renderer create(Animator* animator);
  int32_t render(int32_t state, Animator* animator, Animator::Context* context);
  void draw();
  RendererFactory factory();
};

// The positions a thrown object passed, oldest first; the recording
// updater rewrites it each frame.
struct BallTrajectory {
  std::vector<Vector3> points;  // its size is the capacity
  float width = std::numeric_limits<float>::quiet_NaN();
  uint32_t count = 0;  // valid points; more than the capacity draws the capacity
  std::shared_ptr<wux::video::Texture> texture;

  std::span<const Vector3> valid() const;
};

// Width of a bit ribbon at game time `time`: half the record's, a saw-tooth
// growing by up to an eighth eight times a second, doubled while the newest
// step is longer than the one before.
float bitRibbonWidth(const BallTrajectory& trajectory, double time);

struct BallTrajectoryRenderer {
  static constexpr Queueing QUEUEING = Queueing::blended;
  std::shared_ptr<BallTrajectory> trajectory;
  std::unique_ptr<wux::video::Polyline> polyline;
  void draw(Animator* animator);
};

struct BitTrajectoryRenderer {
  static constexpr Queueing QUEUEING = Queueing::blended;
  std::shared_ptr<BallTrajectory> trajectory;
  std::unique_ptr<wux::video::Polyline> polyline;
  void draw(Animator* animator);
};

RendererFactory ballTrajectoryRenderer(std::shared_ptr<BallTrajectory> trajectory);
RendererFactory bitTrajectoryRenderer(std::shared_ptr<BallTrajectory> trajectory);

}  // namespace qel
