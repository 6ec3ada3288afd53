// 50 skinned fighters (the player armature over the generated fighter mesh)
// queued and drawn for 100 frames with 1 and with 4 cameras, beside a
// baseline from the same run: the bare skinning of the same vertices (the
// poses sampled and the skinned parts' vertices transformed, as many times
// as the frames draw them). Reported per frame; "allocs" counts operator
// new after the first frame, in the task pass and the drawing, and must
// stay 0. Needs a display (the game loop opens a window): run under xvfb-run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/alloc_count.h"
#include "bench/qel/fixed_loop.h"
#include "qel/core/animator.h"
#include "qel/renderers/skinnedmesh.h"
#include "wux/file/path.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"
#include "wux/video/armaturefile.h"
#include "wux/video/genericdisplaylist.h"
#include "wux/video/meshfile.h"
#include "wux/video/skinningmatrixarray.h"

namespace {

using qel::Animator;
using wux::math::Vector3;

constexpr int FIGHTERS = 50;
constexpr int FRAMES = 100;
constexpr double STEP = 1.0 / 60.0;
constexpr const char* ARMATURE = "$LIB/test/renderers/fighter/armature.wuxa";
constexpr const char* MESH = "$LIB/test/renderers/fighter/body.wuxm";

bench::FixedLoop& loop() { return bench::fixedLoop(); }

void report(benchmark::State& state, std::chrono::duration<double> elapsed, size_t allocs) {
  state.counters["ms_per_frame"] = elapsed.count() * 1000.0 / (double(state.iterations()) * FRAMES);
  state.counters["allocs"] = double(allocs);
}

void runFighters(benchmark::State& state) {
  const int cameras = int(state.range(0));
  bench::FixedLoop& l = loop();
  wux::system::Scene scene(l);
  scene.fade = 0.0f;
  for (int c = 1; c < cameras; ++c) scene.addCamera();
  for (auto& camera : scene.cameras) camera->position = Vector3(0.0f, -20.0f, 4.0f);
  auto armature = wux::video::ArmatureFile::opCall(ARMATURE);
  auto factory = qel::loadMesh(armature, std::vector<std::string>{MESH});
  for (int i = 0; i < FIGHTERS; ++i) {
    Animator* a = Animator::create(scene, nullptr, i % 2 ? "run" : "stand", factory);
    a->enter(Vector3(float(i % 10) * 1.5f - 7.0f, float(i / 10) * 2.0f, 0.0f));
  }
  size_t allocsAfterWarmUp = 0;
  std::chrono::duration<double> elapsed{0.0};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < FRAMES; ++f) {
      const size_t before = bench::allocationCount();
      scene.execute(0);
      if (f > 0) allocsAfterWarmUp += bench::allocationCount() - before;
    }
    elapsed += std::chrono::steady_clock::now() - start;
  }
  report(state, elapsed, allocsAfterWarmUp);
}

// Baseline: the same poses sampled and the same skinned vertices transformed
// once per fighter and camera, without animators, queues or OpenGL.
template <uint32_t N>
bool skinPart(wux::video::DisplayList* list, std::span<const wux::math::Matrix> matrices) {
  auto* dynamic = dynamic_cast<wux::video::DynamicDisplayList<N>*>(list);
  if (!dynamic) return false;
  dynamic->skinning(matrices);
  return true;
}

void runBareSkinning(benchmark::State& state) {
  const int cameras = int(state.range(0));
  bench::FixedLoop& l = loop();
  auto armature = wux::video::ArmatureFile::opCall(ARMATURE);
  auto parts = wux::video::MeshFile::opCall(MESH, l.graphicContext());
  std::vector<wux::video::DisplayList*> lists;
  for (auto& [name, part] : parts) lists.push_back(part->displayList().get());
  const auto& animations = armature->animationList()->items();
  wux::video::Pose pose(animations[0]->poses[0]->numOrientations());
  wux::video::SkinningMatrixArray array(armature->boneTree());
  size_t allocsAfterWarmUp = 0;
  std::chrono::duration<double> elapsed{0.0};
  double time = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < FRAMES; ++f) {
      const size_t before = bench::allocationCount();
      time += STEP;
      for (int c = 0; c < cameras; ++c)
        for (int i = 0; i < FIGHTERS; ++i) {
          animations[size_t(i % 2)]->getPose(float(time), pose);
          auto matrices = array.getMatrices(pose);
          for (auto* list : lists) skinPart<11>(list, matrices) || skinPart<10>(list, matrices);
        }
      if (f > 0) allocsAfterWarmUp += bench::allocationCount() - before;
    }
    elapsed += std::chrono::steady_clock::now() - start;
  }
  report(state, elapsed, allocsAfterWarmUp);
}

}  // namespace

BENCHMARK(runBareSkinning)
    ->Name("baseline/bare_skinning_50x100")
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(runFighters)
    ->Name("skinned_fighters_50x100")
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
