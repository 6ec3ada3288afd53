// OVN_updateMusic once per 60 Hz frame while a track streams, next to the
// same call with no track (the empty call) in the same run. Heap allocations
// per call are counted too: the frame must not allocate.
#include "bench/counted_loop.h"
#include "ovn/ovn.h"
#include "tests/ovn/testsignal.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

const std::string& track() {
  static const std::string name = [] {
    std::string folder = testsignal::scratchFolder(std::filesystem::temp_directory_path().string(),
                                                   "qel-bench-audio");
    std::string file = folder + "/track.ogg";
    testsignal::writeToneOgg(file, 30.0);
    return file;
  }();
  return name;
}

// One frame: the game's 16 ms of other work (not timed), then the update.
void frames(benchmark::State& state, bool streaming) {
  setenv("ALSOFT_DRIVERS", "null", 0);
  if (OVN_initialize() != 1) {
    state.SkipWithError("no audio device");
    return;
  }
  if (streaming)
    OVN_playMusic(track().c_str());
  else
    OVN_stopMusic();
  bench::countedLoop(state, "allocs/call", [&] {
    state.PauseTiming();
    OVN_delay(16);
    state.ResumeTiming();
    OVN_updateMusic();
  });
  OVN_MusicStatus status{};
  OVN_getMusicStatus(&status);
  state.counters["underruns"] = status.underruns;
  OVN_stopMusic();
  OVN_quit();
}

void BM_UpdateMusic_Empty(benchmark::State& state) { frames(state, false); }
void BM_UpdateMusic_Streaming(benchmark::State& state) { frames(state, true); }

BENCHMARK(BM_UpdateMusic_Empty)->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateMusic_Streaming)->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
