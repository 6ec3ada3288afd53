// The physics benchmark's console reporter: the usual table, then one line
// with the wrapper's median time per step over plain Bullet's, taken from the
// interleaved rounds' "wrapper/plain" counter. Run with repetitions, the
// figure is the median repetition's; the mean, standard deviation and
// coefficient-of-variation rows that follow it are no ratio of times.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ostream>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      auto ratio = run.counters.find("wrapper/plain");
      if (ratio == run.counters.end()) continue;
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name != "median") continue;
        fromMedian = true;
        wrapperOverPlain = ratio->second.value;
      } else if (!fromMedian) {
        wrapperOverPlain = ratio->second.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (wrapperOverPlain <= 0) return;
    char line[96];
    std::snprintf(line, sizeof line,
                  "wrapper / plain Bullet, median time per step: %.3f (%+.1f %%)\n",
                  wrapperOverPlain, (wrapperOverPlain - 1) * 100);
    GetOutputStream() << line << std::flush;
  }

  double wrapperOverPlain = 0;
  bool fromMedian = false;  // the figure came from the median of repetitions
};

}  // namespace bench
