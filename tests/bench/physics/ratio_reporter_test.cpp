// The physics benchmark's closing line: the wrapper's time over plain
// Bullet's, from a single run or, with repetitions, from their median
// (never from the mean, deviation or coefficient-of-variation rows).
#include "bench/physics/ratio_reporter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using BenchRun = benchmark::BenchmarkReporter::Run;

// Builds a run whose only counter is the ratio. With an aggregate name it is marked as an
// aggregate row, and "cv" also gets the percentage unit, so each row looks like the one the
// benchmark library itself reports.
BenchRun ratioRun(double ratio, const char* aggregate = nullptr) {
  BenchRun run;
  run.run_name.function_name = "BM_Interleaved";
  run.iterations = 1;
  run.real_accumulated_time = 0.01;
  run.cpu_accumulated_time = 0.01;
  if (aggregate != nullptr) {
    run.run_type = BenchRun::RT_Aggregate;
    run.aggregate_name = aggregate;
    if (std::string(aggregate) == "cv") run.aggregate_unit = benchmark::StatisticUnit::kPercentage;
  }
  run.counters["wrapper/plain"] = benchmark::Counter(ratio);
  return run;
}

// Each inner vector goes to one ReportRuns call, then Finalize prints the closing line. The result
// is the output from "wrapper / plain Bullet" to the end, or empty when that text never appears.
// Errors go to their own stream so that they stay out of the compared text.
std::string closingLine(const std::vector<std::vector<BenchRun>>& reports) {
  std::ostringstream out, errors;
  bench::RatioReporter reporter;
  reporter.SetOutputStream(&out);
  reporter.SetErrorStream(&errors);
  for (const auto& runs : reports) reporter.ReportRuns(runs);
  reporter.Finalize();
  const std::string text = out.str();
  const auto at = text.find("wrapper / plain Bullet");
  return at == std::string::npos ? "" : text.substr(at);
}

TEST(RatioReporter, TakesTheRatioOfASingleRunOrTheMedianOfRepetitions) {
  struct Case {
    const char* what;
    std::vector<std::vector<BenchRun>> reports;
    const char* expected;
  };
  // The percentage is (ratio - 1) × 100, so 0.96 gives -4.0 %. In the second case the median 1.05
  // wins over the mean 1.0533 and the three single runs.
  const Case cases[] = {
      {"one run", {{ratioRun(1.04)}}, "1.040 (+4.0 %)"},
      {"repetitions, then their aggregates",
       {{ratioRun(1.02), ratioRun(1.09), ratioRun(1.05)},
        {ratioRun(1.0533, "mean"), ratioRun(1.05, "median"), ratioRun(0.035, "stddev"),
         ratioRun(0.0332, "cv")}},
       "1.050 (+5.0 %)"},
      {"aggregates only",
       {{ratioRun(0.97, "mean"), ratioRun(0.96, "median"), ratioRun(0.02, "stddev"),
         ratioRun(0.0206, "cv")}},
       "0.960 (-4.0 %)"},
      {"no interleaved run", {}, ""},
  };
  for (const Case& c : cases) {
    const std::string line = closingLine(c.reports);
    // An empty expected text means no closing line may be printed at all.
    if (*c.expected == '\0') {
      EXPECT_EQ(line, "") << c.what;
    } else {
      EXPECT_EQ(line,
                std::string("wrapper / plain Bullet, median time per step: ") + c.expected + "\n")
          << c.what;
    }
  }
}

}  // namespace
