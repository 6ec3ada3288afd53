/*
 * Samples a bone-attached edge over an animation window into a strip of (base, tip) vertex pairs.
 * The constructor checks its inputs, builds a local skinning matrix array and pose for the tree,
 * poses the animation at n evenly spaced times, and transforms both ends by the chosen bone's
 * matrix. get returns a prefix of the stored vertices according to how far t lies into the window.
 */
#include "wux/video/trajectory.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "wux/video/skinningmatrixarray.h"

namespace wux::video {

TrajectoryVertices::TrajectoryVertices(const TrajectoryPosition& position,
                                       const TrajectoryTime& time, int n) {
  if (n < 2)
    throw std::invalid_argument("trajectory needs at least 2 samples, not " + std::to_string(n));
  if (!(time.end > time.start))
    throw std::invalid_argument("trajectory window ends at " + std::to_string(time.end) +
                                ", not after its start " + std::to_string(time.start));
  if (!position.tree || !time.animation)
    throw std::invalid_argument("trajectory without an armature or animation");
  start = time.start;
  end = time.end;
  SkinningMatrixArray matrices(position.tree);
  Pose pose(matrices.numMatrices());
  // Looked up before the loop, so a missing bone throws before any sampling or resizing.
  uint32_t bone = matrices.indexOf(position.boneName);
  vertices.resize(2 * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    // Example: n = 5 over a window from 2 to 4 gives s = 0, 0.25, 0.5, 0.75, 1 and t = 2, 2.5, 3,
    // 3.5, 4; the last sample lands on end.
    double s = static_cast<double>(i) / (n - 1);
    auto t = static_cast<float>((1 - s) * start + s * end);
    time.animation->getPose(t, pose);
    const Matrix& m = matrices.getMatrices(pose)[bone];
    Vertex<1>& baseVertex = vertices[2 * static_cast<size_t>(i)];
    Vertex<1>& tipVertex = vertices[2 * static_cast<size_t>(i) + 1];
    m.transform(position.base, baseVertex.position);
    m.transform(position.tip, tipVertex.position);
    baseVertex.texCoord = {static_cast<float>(s), 0.0f};
    tipVertex.texCoord = {static_cast<float>(s), 1.0f};
  }
}

std::span<const Vertex<1>> TrajectoryVertices::get(float t) const {
  float f = (t - start) / (end - start);
  // f ≥ 1 covers t at or after end; a NaN compares false with everything, so it needs its own
  // test.
  if (f < 0.0f || std::isnan(f) || f >= 1.0f) return vertices;
  auto pairs = static_cast<uint32_t>(vertices.size() / 2);
  // Example: 5 pairs and f = 0.6 give k = trunc(4 × 0.6) = 2, so 6 vertices, samples 0 to 2; f
  // just above 0 gives k = 0 and a single pair.
  auto k = static_cast<uint32_t>(static_cast<float>(pairs - 1) * f);
  return std::span<const Vertex<1>>(vertices.data(), 2 * static_cast<size_t>(k) + 2);
}

}  // namespace wux::video
