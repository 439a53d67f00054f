#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// Shows the runs as the console reporter does, then a table of groups and
// ratios. A benchmark named "group/variant" (split at the last '/') belongs to
// `group`. The first variant of a group is what is measured; every later
// variant is a reference for it, shown with the ratio first / reference. The
// label of the first variant (State::SetLabel) is printed under the group's
// name. A group of one variant shows its time alone. The suffix that
// Benchmark::UseRealTime and UseManualTime add to a name is left out. With repetitions a
// variant's time is their median, shown with their coefficient of variation
// (standard deviation / mean), else that of its fastest run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // The benchmarks named in `order` ("group/variant") are listed in that
  // order, whatever order their runs come in (repetitions interleaved at
  // random); any other after them, in the order its first run came.
  explicit RatioReporter(const std::vector<std::string>& order = {});

  void ReportRuns(const std::vector<Run>& runs) override;

  // Writes the table of groups to `out`.
  void print_ratios(std::FILE* out) const;

 private:
  struct Variant {
    std::string name;
    double seconds = 0.0;  // real time of one iteration, negative after an error
    bool run = false;      // false for a variant of `order` that never ran
    bool median = false;   // the median of repetitions
    double cv = -1.0;      // of the repetitions' times, when there are several
  };
  struct Group {
    std::string name;
    std::string label;
    std::vector<Variant> variants;
  };

  // The variant `full` names ("group/variant"), added if it is new.
  Variant& variant_named(const std::string& full);

  std::vector<Group> groups_;
};

}  // namespace bench
