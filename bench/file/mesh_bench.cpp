// Reading a 50,000-vertex mesh file (one skinned, textured, lit part of
// format 11) beside the baseline of merely scanning the same tokens, in the
// same order, with the token scanner. Both report MB/s of file text; the
// reader's cost over the scan is its checks and the stored vertices.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "wux/video/meshfile.h"
#include "wux/text/parser.h"

namespace {

constexpr int VERTICES = 50000;
constexpr int FACES = VERTICES - 2;

const std::string& meshText() {
  static const std::string text = [] {
    std::string t =
        "\"bench\" 1\n\"body\" \"skin.png\" 1 0.5 8 11\n" + std::to_string(VERTICES) + "\n";
    char line[256];
    for (int i = 0; i < VERTICES; ++i) {
      float a = i * 0.001f;
      std::snprintf(line, sizeof line,
                    "%.6f %.6f %.6f  %.4f %.4f  0.577 0.577 0.577  %d 0.75 %d 0.25 0 0 0 0\n", a,
                    1.5f + a, 2.25f - a, (i % 100) / 100.0f, (i % 37) / 37.0f, i % 20,
                    (i + 1) % 20);
      t += line;
    }
    t += std::to_string(FACES) + "\n";
    for (int i = 0; i < FACES; ++i)
      t += std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + "\n";
    return t;
  }();
  return text;
}

// The baseline: the same token sequence, values discarded.
void BM_ScanTokens(benchmark::State& state) {
  const std::string& text = meshText();
  for (auto _ : state) {
    wux::text::Parser p(text);
    benchmark::DoNotOptimize(p.gets());
    benchmark::DoNotOptimize(p.geti());
    benchmark::DoNotOptimize(p.gets());
    benchmark::DoNotOptimize(p.gets());
    benchmark::DoNotOptimize(p.getf());
    benchmark::DoNotOptimize(p.getf());
    benchmark::DoNotOptimize(p.geti());
    benchmark::DoNotOptimize(p.geti());
    int v = p.geti();
    for (int i = 0; i < v; ++i) {
      for (int k = 0; k < 8; ++k) benchmark::DoNotOptimize(p.getf());
      for (int k = 0; k < 4; ++k) {
        benchmark::DoNotOptimize(p.geti());
        benchmark::DoNotOptimize(p.getf());
      }
    }
    int f = p.geti();
    for (int i = 0; i < 3 * f; ++i) benchmark::DoNotOptimize(p.geti());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ScanTokens)->Unit(benchmark::kMillisecond);

void BM_ReadMesh(benchmark::State& state) {
  const std::string& text = meshText();
  for (auto _ : state) {
    auto mesh = wux::video::parseMesh(text, "bench.wuxm", false);
    benchmark::DoNotOptimize(mesh.parts.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadMesh)->Unit(benchmark::kMillisecond);

// With the triangle positions a terrain collects.
void BM_ReadMeshWithShape(benchmark::State& state) {
  const std::string& text = meshText();
  for (auto _ : state) {
    auto mesh = wux::video::parseMesh(text, "bench.wuxm", true);
    benchmark::DoNotOptimize(mesh.shape.positions->data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadMeshWithShape)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
