// The console reporter of the benchmarks that run each routine beside its baseline: after the usual table it
// prints every routine "NAME" as a ratio to each run named "NAME vs BASELINE" (time / baseline time).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace benchsupport {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // column: the heading of the ratio column ("x baseline", "x sox").
  explicit RatioReporter(const char* column = "x baseline") : column_(column) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs)
      if (!r.error_occurred) {
        std::string name = r.benchmark_name();
        if (const auto p = name.find("/real_time"); p != std::string::npos) name.erase(p);
        times_[name] = r.GetAdjustedRealTime();
      }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-28s %10s\n", "routine", column_);
    for (const auto& [name, t] : times_) {
      if (name.find(" vs ") != std::string::npos) continue;
      for (const auto& [bname, bt] : times_)
        if (bname.rfind(name + " vs ", 0) == 0)
          std::printf("%-28s %10.2f  (%s)\n", name.c_str(), t / bt, bname.c_str() + name.size() + 4);
    }
  }

 private:
  const char* column_;
  std::map<std::string, double> times_;
};

}  // namespace benchsupport
