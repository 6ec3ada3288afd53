// The timed loop every benchmark runs, with its heap allocations counted
// through alloc_count: body runs once per iteration, and the allocations per
// iteration are reported under the given counter name next to the time.
// Only for bench/ programs linked with alloc_count.cpp.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>

#include "bench/alloc_count.h"

namespace bench {

template <class Body>
void countedLoop(benchmark::State& state, const char* counter, Body body) {
  const size_t before = allocationCount();
  for (auto _ : state) body();
  state.counters[counter] = benchmark::Counter(static_cast<double>(allocationCount() - before),
                                               benchmark::Counter::kAvgIterations);
}

}  // namespace bench
