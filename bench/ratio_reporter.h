#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// Shows the runs as the console reporter does, then a table of groups and
// ratios. A benchmark named "group/variant" (split at the last '/') belongs to
// `group`; groups are listed in the order their first run came. The first
// variant of a group is what is measured; every later variant is a reference
// for it, shown with the ratio first / reference. The label of the first
// variant (State::SetLabel) is printed under the group's name. A group of one
// variant shows its time alone. With repetitions a variant's time is their
// median, else that of its fastest run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;

  // Writes the table of groups to `out`.
  void print_ratios(std::FILE* out) const;

 private:
  struct Variant {
    std::string name;
    double seconds = 0.0;  // real time of one iteration, negative after an error
    bool median = false;   // the median of repetitions
  };
  struct Group {
    std::string name;
    std::string label;
    std::vector<Variant> variants;
  };

  std::vector<Group> groups_;
};

}  // namespace bench
