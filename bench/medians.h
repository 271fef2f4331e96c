#pragma once
// Runs a program's benchmarks, showing the library's usual report on
// stderr, and gives the median wall time of each in seconds, by its
// function's name. Each benchmark is registered with `repeated`.

#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <string>
#include <vector>

inline constexpr int REPETITIONS = 10;

inline void repeated(benchmark::internal::Benchmark* b) {
  b->Repetitions(REPETITIONS)->UseRealTime()->ReportAggregatesOnly(true)->DisplayAggregatesOnly(true);
}

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.aggregate_name == "median") {
        seconds[run.run_name.function_name] =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

inline std::map<std::string, double> run_medians(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  MedianReporter reporter;
  reporter.SetOutputStream(&std::cerr);
  reporter.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.seconds;
}
