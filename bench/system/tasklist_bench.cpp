// Scheduler and bound-callable costs, each beside a baseline from the same run:
// a task-list pass over 5,000 tasks next to a plain loop over 5,000 function
// pointers, one delegate call next to one function pointer call, and one
// binding next to one plain new. "allocs" counts operator new after warm-up:
// 0 for passes, calls and copies, 1 per binding.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench/alloc_count.h"
#include "wux/base/curry.h"
#include "wux/base/tasklist.h"

using namespace wux::base;

namespace {

constexpr int TASKS = 5000;

struct Counter {
  int64_t ticks = 0;
};

int32_t tick(Counter* counter, int32_t step, int32_t state) {
  counter->ticks += step;
  return state + 1;
}

std::vector<int32_t> priorities() {
  std::mt19937 random(7);
  std::vector<int32_t> out(TASKS);
  for (auto& p : out) p = static_cast<int32_t>(random() % 111) - 10;
  return out;
}

void taskListPass(benchmark::State& state) {
  Counter counter;
  TaskList list;
  for (int32_t p : priorities()) list.add(curry(tick, &counter, 1), p);
  list.execute(0);  // warm-up: both halves reach their size
  list.execute(0);
  size_t before = bench::allocationCount();
  for (auto _ : state) list.execute(0);
  state.counters["allocs"] = static_cast<double>(bench::allocationCount() - before);
  state.counters["tasks"] = list.length();
  benchmark::DoNotOptimize(counter.ticks);
}
BENCHMARK(taskListPass)->Name("tasklist/pass_5000_tasks");

int32_t plainTick(int32_t state);
Counter plainCounter;
int32_t plainTick(int32_t state) {
  plainCounter.ticks += 1;
  return state + 1;
}

// Baseline: the same per-task work through bare function pointers in a vector.
void plainLoop(benchmark::State& state) {
  struct Item {
    int32_t (*task)(int32_t);
    int32_t priority;
    int32_t state;
  };
  std::vector<Item> items;
  for (int32_t p : priorities()) items.push_back({&plainTick, p, 0});
  for (auto _ : state) {
    for (auto& item : items) item.state = item.task(item.state);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(plainCounter.ticks);
}
BENCHMARK(plainLoop)->Name("tasklist/baseline_plain_loop_5000");

void delegateCall(benchmark::State& state) {
  Counter counter;
  Delegate<int32_t(int32_t)> task = curry(tick, &counter, 1);
  benchmark::DoNotOptimize(task);
  int32_t s = 0;
  size_t before = bench::allocationCount();
  for (auto _ : state) {
    s = task(s);
    benchmark::DoNotOptimize(s);
  }
  state.counters["allocs"] = static_cast<double>(bench::allocationCount() - before);
}
BENCHMARK(delegateCall)->Name("delegate/call");

void functionPointerCall(benchmark::State& state) {
  int32_t (*volatile slot)(int32_t) = &plainTick;
  int32_t (*task)(int32_t) = slot;
  benchmark::DoNotOptimize(task);
  int32_t s = 0;
  for (auto _ : state) {
    s = task(s);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(functionPointerCall)->Name("delegate/baseline_function_pointer_call");

void delegateCopy(benchmark::State& state) {
  Counter counter;
  Delegate<int32_t(int32_t)> task = curry(tick, &counter, 1);
  size_t before = bench::allocationCount();
  for (auto _ : state) {
    Delegate<int32_t(int32_t)> copy = task;
    benchmark::DoNotOptimize(copy);
  }
  state.counters["allocs"] = static_cast<double>(bench::allocationCount() - before);
}
BENCHMARK(delegateCopy)->Name("delegate/copy");

// Binding makes exactly one record: "allocs" per iteration should read 1.
void delegateBind(benchmark::State& state) {
  Counter counter;
  size_t before = bench::allocationCount();
  for (auto _ : state) {
    Delegate<int32_t(int32_t)> task = curry(tick, &counter, 1);
    benchmark::DoNotOptimize(task);
  }
  state.counters["allocs"] = benchmark::Counter(
      static_cast<double>(bench::allocationCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(delegateBind)->Name("delegate/bind");

// Baseline: one heap object of the same size, made and freed.
void newAndDelete(benchmark::State& state) {
  struct Same {
    void* a[4];
  };
  for (auto _ : state) {
    auto* p = new Same();
    benchmark::DoNotOptimize(p);
    delete p;
  }
}
BENCHMARK(newAndDelete)->Name("delegate/baseline_new_delete");

}  // namespace

BENCHMARK_MAIN();
