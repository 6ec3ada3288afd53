// The cost of the frame itself: an empty scene (one camera, no tasks, no
// drawings) run through the game loop with pacing switched off, next to the
// bare swap-and-poll loop the frame cannot go below (and that loop with the
// frame's clear). Both share one window
// and swap interval 0, in the same run. Allocations per frame are counted:
// after warm-up the frame must allocate nothing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "bench/alloc_count.h"
#include "wux/system/gameloop.h"
#include "wux/system/scene.h"
#include "wux/video/glfw.h"

namespace {

using wux::system::GameLoop;
namespace glfw = wux::video::glfw;

// Real time, but never waits: the loop's pacing is off.
class NoWaitClock : public GameLoop::Clock {
 public:
  uint32_t ticks() override { return 0; }
  void delay(uint32_t) override {}
  double time() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void setTime(double) override {}
  void sleep(double) override {}
};

GameLoop& loop() {
  static NoWaitClock clock;
  static GameLoop* instance = [] {
    auto* l = new GameLoop("QEL bench");  // lives until exit, like the game's
    l->setClock(&clock);
    glfw::swapInterval(0);
    return l;
  }();
  return *instance;
}

void BM_BareSwapAndPoll(benchmark::State& state) {
  loop();
  for (int i = 0; i < 16; ++i) glfw::swapBuffers();  // warm-up
  const size_t before = bench::allocationCount();
  for (auto _ : state) glfw::swapBuffers();
  state.counters["allocs/frame"] = benchmark::Counter(double(bench::allocationCount() - before),
                                                      benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BareSwapAndPoll)->Unit(benchmark::kMicrosecond);

// The bare loop plus the one clear every scene frame starts with: on a
// software renderer the clear dominates an empty frame.
void BM_ClearSwapAndPoll(benchmark::State& state) {
  GameLoop& l = loop();
  for (auto _ : state) {
    l.screen().clear();
    glfw::swapBuffers();
  }
}
BENCHMARK(BM_ClearSwapAndPoll)->Unit(benchmark::kMicrosecond);

void BM_EmptySceneFrame(benchmark::State& state) {
  GameLoop& l = loop();
  wux::system::Scene scene(l);
  scene.fade = 0.0f;
  int warm = 0;
  l.runScene([&](int32_t) { return scene.execute(0) < 0 || ++warm >= 16 ? -1 : 0; });
  size_t before = 0;
  bool started = false;
  l.runScene([&](int32_t) {
    if (!started) {
      started = true;
      before = bench::allocationCount();
    }
    if (!state.KeepRunning()) return -1;
    return scene.execute(0) < 0 ? -1 : 0;
  });
  state.counters["allocs/frame"] = benchmark::Counter(double(bench::allocationCount() - before),
                                                      benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EmptySceneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
