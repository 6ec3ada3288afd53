// wux.video.trajectory: the surface swept by an edge fixed to a bone (a
// blade's base and tip) over a time window of an animation, sampled once when
// it is made; get(t) picks the part already swept at animation time t. The
// ribbon is immutable afterwards and get never allocates. A ribbon needs at
// least two samples and a window whose end is after its start: anything else
// is refused when it is made, never a division by zero later.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "wux/math/vector.h"
#include "wux/video/armature.h"
#include "wux/video/genericdisplaylist.h"

namespace wux::video {

struct TrajectoryPosition {
  Vector3 base;  // the edge's two ends in the bone's space
  Vector3 tip;
  std::shared_ptr<const BoneTree> tree;
  std::string boneName;
};

struct TrajectoryTime {
  float start = 0.0f;  // seconds of animation time
  float end = 0.0f;
  std::shared_ptr<const Animation> animation;
};

class TrajectoryVertices {
 public:
  // n samples from start to end: pair i is (base, tip) posed at sample i
  // with texture coordinates (i / (n − 1), 0) and (i / (n − 1), 1). Throws
  // std::invalid_argument for n below 2, a window whose end is not after its
  // start, or a missing tree or animation; the bone lookup's error for a
  // bone the armature lacks.
  TrajectoryVertices(const TrajectoryPosition& position, const TrajectoryTime& time, int n);
  virtual ~TrajectoryVertices() = default;

  // The ribbon swept by time t: all of it before the window, after it or for
  // a time that is not a number; else the first 2k + 2 vertices with
  // k = trunc((n − 1) × fraction of the window).
  virtual std::span<const Vertex<1>> get(float t) const;

  std::vector<Vertex<1>> vertices;
  float start = std::numeric_limits<float>::quiet_NaN();
  float end = std::numeric_limits<float>::quiet_NaN();
};

}  // namespace wux::video
