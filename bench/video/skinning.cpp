// Processor skinning as a skinned draw runs it, each figure beside a baseline
// from the same run: a 10,000-vertex mesh with four bone weights per vertex
// (and, for scale, the one-bone fast path) next to a plain loop that only
// copies the same positions and normals into the same scratch arrays; and a
// 32-bone pose sampled and turned into skinning matrices. The "allocs"
// counters count operator new after warm-up and should read 0.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "bench/alloc_count.h"
#include "wux/video/armature.h"
#include "wux/video/genericdisplaylist.h"
#include "wux/video/skinningmatrixarray.h"

using namespace wux::video;

namespace {

constexpr size_t VERTICES = 10000;
constexpr int32_t BONES = 32;

// Format 11: textured, lit and skinned, the usual mesh-file part.
std::vector<Vertex<11>> mesh(bool fourBones) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_int_distribution<int32_t> bone(0, BONES - 1);
  std::vector<Vertex<11>> v(VERTICES);
  for (auto& x : v) {
    x.position = Vector3(unit(random), unit(random), unit(random));
    x.texCoord = {unit(random), unit(random)};
    x.normal = Vector3(unit(random), unit(random), unit(random));
    x.bones = {bone(random), bone(random), bone(random), bone(random)};
    x.weights =
        fourBones ? BoneWeights{0.4f, 0.3f, 0.2f, 0.1f} : BoneWeights{1.0f, 0.0f, 0.0f, 0.0f};
  }
  return v;
}

std::vector<Matrix> boneMatrices() {
  std::vector<Matrix> m(BONES);
  for (int32_t i = 0; i < BONES; ++i) {
    Quaternion q;
    q.set(Vector3(0, 0, 1), 0.1f * static_cast<float>(i));
    m[i].set(Vector3(0.1f * i, 0, 0), q, Vector3(1, 1, 1));
  }
  return m;
}

void skin(benchmark::State& state, bool fourBones) {
  const auto vertices = mesh(fourBones);
  const auto matrices = boneMatrices();
  SkinningScratch& scratch = skinningScratch();
  scratch.grow(vertices.size());
  skinVertices<11>(vertices, matrices, scratch.skinnedVertices, scratch.skinnedNormals);  // warm-up
  const size_t before = bench::allocationCount();
  for (auto _ : state) {
    skinVertices<11>(vertices, matrices, scratch.skinnedVertices, scratch.skinnedNormals);
    benchmark::ClobberMemory();
  }
  state.counters["allocs_per_draw"] = static_cast<double>(bench::allocationCount() - before) /
                                      static_cast<double>(state.iterations());
  state.counters["vertices/s"] = benchmark::Counter(static_cast<double>(VERTICES),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

void skinFourBones(benchmark::State& state) { skin(state, true); }
BENCHMARK(skinFourBones)->Name("skinning/10000_vertices_4_bones")->Unit(benchmark::kMicrosecond);

void skinOneBone(benchmark::State& state) { skin(state, false); }
BENCHMARK(skinOneBone)->Name("skinning/10000_vertices_1_bone")->Unit(benchmark::kMicrosecond);

// Baseline: the same vertices copied, not transformed, into the same arrays.
void copyOnly(benchmark::State& state) {
  const auto vertices = mesh(true);
  SkinningScratch& scratch = skinningScratch();
  scratch.grow(vertices.size());
  const size_t before = bench::allocationCount();
  for (auto _ : state) {
    Vector3* positions = scratch.skinnedVertices.data();
    Vector3* normals = scratch.skinnedNormals.data();
    for (size_t i = 0; i < vertices.size(); ++i) {
      positions[i] = vertices[i].position;
      normals[i] = vertices[i].normal;
    }
    benchmark::ClobberMemory();
  }
  state.counters["allocs_per_draw"] = static_cast<double>(bench::allocationCount() - before) /
                                      static_cast<double>(state.iterations());
  state.counters["vertices/s"] = benchmark::Counter(static_cast<double>(VERTICES),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(copyOnly)->Name("skinning/baseline_copy_10000_vertices")->Unit(benchmark::kMicrosecond);

// One animator's frame before its draw: sample a 32-bone animation and build
// the skinning matrices of the pose.
void poseToMatrices(benchmark::State& state) {
  std::vector<std::shared_ptr<BoneTreeComponent>> chain;
  std::shared_ptr<BoneTreeComponent> root;
  for (int32_t i = BONES - 1; i >= 0; --i) {
    auto b = std::make_shared<BoneTreeComponent>(
        wux::math::IDENTITY_MATRIX, static_cast<uint32_t>(i), "bone" + std::to_string(i));
    if (root) b->children.push_back(root);
    root = b;
  }
  auto tree = std::make_shared<BoneTree>(std::vector<std::shared_ptr<BoneTreeComponent>>{root});
  std::vector<std::shared_ptr<const Pose>> poses;
  for (int k = 0; k < 60; ++k) {
    std::vector<Pose::BoneOrientation> o(BONES);
    for (auto& b : o) {
      b.location = Vector3(0, 0, 0.1f * k);
      b.rotation.set(Vector3(0, 0, 1), 0.05f * k);
      b.scale = Vector3(1, 1, 1);
    }
    poses.push_back(std::make_shared<const Pose>(std::move(o)));
  }
  Animation run(std::move(poses), "run");
  SkinningMatrixArray array(tree);
  Pose pose(BONES);
  float t = 0;
  run.getPose(t, pose);
  array.getMatrices(pose);
  const size_t before = bench::allocationCount();
  for (auto _ : state) {
    t += 1.0f / 60.0f;
    if (t > run.time()) t = 0;
    run.getPose(t, pose);
    benchmark::DoNotOptimize(array.getMatrices(pose).data());
  }
  state.counters["allocs_per_frame"] = static_cast<double>(bench::allocationCount() - before) /
                                       static_cast<double>(state.iterations());
}
BENCHMARK(poseToMatrices)
    ->Name("skinning/pose_to_matrices_32_bones")
    ->Unit(benchmark::kMicrosecond);

// Baseline for the pose: copying the same 32 bone records without blending
// or building matrices.
void poseCopyOnly(benchmark::State& state) {
  Pose a(BONES), out(BONES);
  for (auto& b : a.orientations) b = {Vector3(0, 0, 0), Quaternion(0, 0, 0, 1), Vector3(1, 1, 1)};
  for (auto _ : state) {
    out.copy(a);
    benchmark::DoNotOptimize(out.orientations.data());
  }
}
BENCHMARK(poseCopyOnly)
    ->Name("skinning/baseline_pose_copy_32_bones")
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
