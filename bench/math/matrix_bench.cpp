// Cost of the per-frame math of skinning and turning, each next to a plain
// baseline run in the same process: a float-accumulating 4x4 product, and a
// bare quaternion rotation. Heap allocations per iteration are counted too.
#include <benchmark/benchmark.h>

#include "bench/counted_loop.h"
#include "wux/math/matrix.h"
#include "wux/math/orientation.h"

namespace {

using namespace wux::math;

constexpr int BONES = 64;

struct Bones {
  Matrix parents[BONES];
  Matrix locals[BONES];
  Matrix out[BONES];
  Bones() {
    for (int i = 0; i < BONES; ++i) {
      Quaternion q;
      q.set(Vector3(0.6f, 0.0f, 0.8f), 0.01f * i);
      parents[i].set(Vector3(0.1f * i, 0, 0), q, Vector3(1, 1, 1));
      locals[i].set(Vector3(0, 0.2f * i, 0), q, Vector3(1, 1, 1));
    }
  }
};

// Runs perBone over every bone each iteration, counting heap allocations.
template <class PerBone>
void overBones(benchmark::State& state, PerBone perBone) {
  Bones bones;
  bench::countedLoop(state, "allocs/iter", [&] {
    for (int i = 0; i < BONES; ++i) perBone(bones, i);
    benchmark::DoNotOptimize(bones.out);
    benchmark::ClobberMemory();
  });
  state.SetItemsProcessed(state.iterations() * BONES);
}

// What the engine does: float products summed in double.
void matrixMultiply(benchmark::State& state) {
  overBones(state, [](Bones& b, int i) { b.out[i].multiply(b.parents[i], b.locals[i]); });
}

// Baseline: the same product summed in float.
void floatMultiplyBaseline(benchmark::State& state) {
  overBones(state, [](Bones& b, int i) {
    const float* x = b.parents[i].m;
    const float* y = b.locals[i].m;
    float* r = b.out[i].m;
    for (int row = 0; row < 4; ++row)
      for (int c = 0; c < 4; ++c)
        r[4 * row + c] = x[4 * row] * y[c] + x[4 * row + 1] * y[4 + c] + x[4 * row + 2] * y[8 + c] +
                         x[4 * row + 3] * y[12 + c];
  });
}

void matrixInvert(benchmark::State& state) {
  overBones(state, [](Bones& b, int i) { b.parents[i].invert(b.out[i]); });
}

// Turning is per animator rather than per bone: allocations counted the same way.
template <class Step>
void perFrame(benchmark::State& state, Step step) {
  bench::countedLoop(state, "allocs/iter", step);
}

// An animator turning toward a moving target, once per frame.
void orientationLookat(benchmark::State& state) {
  Orientation o;
  Vector3 target(1, 0, 0);
  perFrame(state, [&] {
    o.lookat(target, 0.05f);
    target.cross(target, Vector3(0, 0.6f, 0.8f));
    target.normalize();
    benchmark::DoNotOptimize(o);
  });
}

// Baseline: one bare quaternion rotation of a vector.
void quaternionRotateBaseline(benchmark::State& state) {
  Quaternion q;
  q.set(Vector3(0, 0, 1), 0.05f);
  Vector3 v(1, 0, 0);
  perFrame(state, [&] {
    q.rotate(v);
    benchmark::DoNotOptimize(v);
  });
}

BENCHMARK(floatMultiplyBaseline);
BENCHMARK(matrixMultiply);
BENCHMARK(matrixInvert);
BENCHMARK(quaternionRotateBaseline);
BENCHMARK(orientationLookat);

}  // namespace

BENCHMARK_MAIN();
