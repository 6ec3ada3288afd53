// 200 objects carried on a hand bone of the player armature, each under
// its own parent playing a different animation, for 600 frames, beside a
// baseline from the same run: the same poses and bone matrices computed
// directly into one preallocated pose. Reported per frame; "allocs" counts
// operator new after the first frame and must stay 0. Runs without a
// display (the game loop opens no window).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/alloc_count.h"
#include "qel/core/animator.h"
#include "qel/core/combinators.h"
#include "qel/updaters/components.h"
#include "wux/file/path.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"
#include "wux/video/armaturefile.h"
#include "wux/video/skinningmatrixarray.h"

namespace {

using qel::Animator;
using wux::math::Vector3;
using Updater = Animator::Updater;
using UpdaterFactory = Animator::UpdaterFactory;
using Context = Animator::Context;

// DT is the fixed frame time the loop reports, and the baseline's animation clock steps by the
// same amount. BONE names the bone both runs carry objects on.
constexpr int OBJECTS = 200;
constexpr int FRAMES = 600;
constexpr double DT = 1.0 / 60.0;
const char* const ARMATURE = "$LIB/player/armature.wuxa";
const char* const BONE = "arm_r";

// Reports a constant DT whatever the wall clock, so every frame advances animations by exactly
// 1/60 s and both runs sample the same times.
class HeadlessLoop : public wux::system::GameLoop {
 public:
  HeadlessLoop() : GameLoop("QEL", nullptr, NoWindow{}) {}
  double deltaTime() const override { return DT; }
};

// Built on first use and shared by every scene of both benchmarks.
HeadlessLoop& loop() {
  static HeadlessLoop instance;
  return instance;
}

// Registers every animation of the armature, in its order, drawing nothing.
UpdaterFactory armatureTable(std::shared_ptr<wux::video::Armature> armature) {
  return [armature](Animator* a) -> Updater {
    for (const auto& animation : armature->animationList()->items())
      a->timer.add(animation->name, double(animation->time()));
    return [](int32_t, Animator*, Context*) -> int32_t { return 1; };
  };
}

// Each iteration builds a fresh scene of 200 parents and 200 carried objects. Parent i starts on
// animation i % animations; with 12 animations, parent 13 plays animation 1. The carried object is
// attached to BONE at offset (0, 0.3, 0).
void BM_AttachedToArmature(benchmark::State& state) {
  wux::file::Path::initialize(std::string(QEL_PROGRAM_DIR) + "/qel");
  auto armature = wux::video::ArmatureFile::opCall(ARMATURE);
  const size_t animations = armature->animationList()->items().size();
  size_t allocs = 0;
  std::chrono::duration<double> elapsed{0.0};
  for (auto _ : state) {
    wux::system::Scene scene(loop());
    for (int i = 0; i < OBJECTS; ++i) {
      Animator* parent = Animator::create(scene, nullptr, "", armatureTable(armature));
      parent->enter(Vector3(float(i), 0.0f, 0.0f));
      parent->timer.position.index = int32_t(size_t(i) % animations);
      Animator* carried =
          Animator::create(scene, nullptr, parent, "", armatureTable(armature),
                           qel::toComponent<qel::AttachedToArmature, 3>(armature, std::string(BONE),
                                                                        Vector3(0.0f, 0.3f, 0.0f)));
      carried->priority = 1;
      carried->enter(Vector3(0.0f, 0.0f, 0.0f));
    }
    // The first frame runs outside the timing and the allocation count, so setup work is excluded.
    // Frames 1 to 599 are measured, hence FRAMES − 1 in the divisor: 1.198 s over one iteration
    // gives 1198 / 599 = 2 ms.
    scene.tasks.execute();
    const size_t before = bench::allocationCount();
    const auto start = std::chrono::steady_clock::now();
    for (int f = 1; f < FRAMES; ++f) scene.tasks.execute();
    elapsed += std::chrono::steady_clock::now() - start;
    allocs += bench::allocationCount() - before;
  }
  state.counters["ms_per_frame"] =
      elapsed.count() * 1000.0 / (double(state.iterations()) * (FRAMES - 1));
  state.counters["allocs"] = double(allocs);
}

// Reuses one pose and one matrix array for all 200 objects. Object i samples animation i % count
// at f * DT, computes the bone matrices, and moves the same (0, 0.3, 0) offset by BONE's matrix.
// All 600 frames are timed, including frame 0.
void BM_BonePosesAlone(benchmark::State& state) {
  wux::file::Path::initialize(std::string(QEL_PROGRAM_DIR) + "/qel");
  auto armature = wux::video::ArmatureFile::opCall(ARMATURE);
  const auto& list = armature->animationList()->items();
  wux::video::SkinningMatrixArray matrices(armature->boneTree());
  wux::video::Pose pose(matrices.numMatrices());
  const uint32_t bone = matrices.indexOf(BONE);
  size_t allocs = 0;
  Vector3 sum(0.0f, 0.0f, 0.0f);
  std::chrono::duration<double> elapsed{0.0};
  for (auto _ : state) {
    const size_t before = bench::allocationCount();
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < FRAMES; ++f)
      for (int i = 0; i < OBJECTS; ++i) {
        list[size_t(i) % list.size()]->getPose(float(f * DT), pose);
        Vector3 p;
        matrices.getMatrices(pose)[bone].transform(Vector3(0.0f, 0.3f, 0.0f), p);
        sum += p;
      }
    elapsed += std::chrono::steady_clock::now() - start;
    allocs += bench::allocationCount() - before;
  }
  // sum reaches DoNotOptimize, so the pose and matrix work cannot be dropped.
  benchmark::DoNotOptimize(sum);
  state.counters["ms_per_frame"] = elapsed.count() * 1000.0 / (double(state.iterations()) * FRAMES);
  state.counters["allocs"] = double(allocs);
}

// No Iterations is set, so the library chooses the iteration count.
BENCHMARK(BM_AttachedToArmature)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BonePosesAlone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
