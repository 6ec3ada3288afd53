// Text tree throughput on a 1 MB tree, beside reading the same bytes line by
// line with std::getline in the same run (bytes_per_second is MB/s in the
// report). "allocs" counts operator new per iteration.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "bench/counted_loop.h"
#include "wux/text/tree.h"

using wux::text::Tree;

namespace {

std::string numbered(const char* prefix, int i) {
  std::string out = prefix;
  out += std::to_string(i);
  return out;
}

Tree makeTree() {
  Tree root;
  int group = 0;
  size_t bytes = 0;
  while (bytes < (1u << 20)) {
    Tree slot;
    for (int i = 0; i < 100; ++i) {
      Tree item;
      item.set("name", numbered("item", i))
          .set("count", i * 7)
          .set("rate", 0.25f * static_cast<float>(i));
      slot.set(numbered("e", i), std::move(item));
      slot.set(numbered("flag", i), i % 2 == 0);
    }
    bytes += slot.toString().size() + 16;
    root.set(numbered("slot", group++), std::move(slot));
  }
  return root;
}

const Tree& tree() {
  static const Tree TREE = makeTree();
  return TREE;
}
const std::string& text() {
  static const std::string TEXT = tree().toString();
  return TEXT;
}

// Runs body per iteration over the 1 MB text, reporting bytes and allocations.
template <class Body>
void measure(benchmark::State& state, Body body) {
  text();  // built before timing
  bench::countedLoop(state, "allocs", body);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
}

void parse(benchmark::State& state) {
  measure(state, [] {
    Tree t = Tree::fromText(text());
    benchmark::DoNotOptimize(t);
  });
}
BENCHMARK(parse)->Name("tree/parse_1MB")->Unit(benchmark::kMillisecond);

void write(benchmark::State& state) {
  measure(state, [] {
    std::string s = tree().toString();
    benchmark::DoNotOptimize(s);
  });
}
BENCHMARK(write)->Name("tree/write_1MB")->Unit(benchmark::kMillisecond);

void getlineBaseline(benchmark::State& state) {
  measure(state, [] {
    std::istringstream in(text());
    std::string line;
    size_t lines = 0;
    while (std::getline(in, line)) ++lines;
    benchmark::DoNotOptimize(lines);
  });
}
BENCHMARK(getlineBaseline)->Name("tree/baseline_getline_1MB")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
