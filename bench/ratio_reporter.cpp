/*
 * Collects benchmark times as they are reported and afterwards prints them by group, with the
 * ratio of the first variant to each later one. ReportRuns may be called many times and adds to
 * groups_, which print_ratios only reads, so the table comes after the benchmarks have run. A
 * group is created together with its first variant and so is never empty when printed. A negative
 * time marks a failed variant.
 */
#include "bench/ratio_reporter.h"

#include <algorithm>

namespace bench {
namespace {

// `seconds` with three significant digits in ns, us or ms.
std::string shown_time(double seconds) {
  const char* unit = "ms";
  // Times of a second or more stay in ms, and large ones turn to exponent form: 12.345 s is shown
  // as 1.23e+04 ms.
  double value = seconds * 1e3;
  if (seconds < 1e-6) {
    unit = "ns";
    value = seconds * 1e9;
  } else if (seconds < 1e-3) {
    unit = "us";
    value = seconds * 1e6;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.3g %s", value, unit);
  return text;
}

}  // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    // Of repeated runs the median counts; without one, the fastest run.
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    if (run.run_type == Run::RT_Aggregate && !median) {
      continue;
    }
    const std::string full = run.run_name.str();
    // For example, "epoch/delta AND/through the store" belongs to group "epoch/delta AND"; a name
    // without a slash becomes a group with an empty variant name.
    const std::size_t slash = full.rfind('/');
    const std::string group_name = slash == std::string::npos ? full : full.substr(0, slash);
    const std::string variant_name = slash == std::string::npos ? "" : full.substr(slash + 1);
    auto group = std::find_if(groups_.begin(), groups_.end(),
                              [&](const Group& g) { return g.name == group_name; });
    if (group == groups_.end()) {
      groups_.push_back({group_name, run.report_label, {}});
      // push_back may move the elements, so the iterator is taken again.
      group = groups_.end() - 1;
    }
    const double seconds = run.error_occurred ? -1.0
                                              : run.GetAdjustedRealTime() /
                                                    benchmark::GetTimeUnitMultiplier(run.time_unit);
    auto variant = std::find_if(group->variants.begin(), group->variants.end(),
                                [&](const Variant& v) { return v.name == variant_name; });
    if (variant == group->variants.end()) {
      // Single runs of 5, 4 and 6 ms leave 4 ms, and a later median of 5 ms replaces it. Among
      // single runs a failed one does not displace a good time, while a good one replaces a
      // failure.
      group->variants.push_back({variant_name, seconds, median});
    } else if (median || (!variant->median && seconds >= 0.0 &&
                          (variant->seconds < 0.0 || seconds < variant->seconds))) {
      variant->seconds = seconds;
      variant->median = median;
    }
  }
  ConsoleReporter::ReportRuns(runs);
}

void RatioReporter::print_ratios(std::FILE* out) const {
  for (const Group& group : groups_) {
    std::fprintf(out, "\n%s\n", group.name.c_str());
    if (!group.label.empty()) {
      std::fprintf(out, "  (%s)\n", group.label.c_str());
    }
    const double measured = group.variants.front().seconds;
    for (std::size_t i = 0; i < group.variants.size(); ++i) {
      const Variant& variant = group.variants[i];
      if (variant.seconds < 0.0) {
        std::fprintf(out, "  %-34s failed\n", variant.name.c_str());
      } else if (i == 0 || measured < 0.0) {
        std::fprintf(out, "  %-34s %10s\n", variant.name.c_str(),
                     shown_time(variant.seconds).c_str());
      } else {
        // 6 ms against a reference of 2 ms gives 3.00, so above 1 the measured variant is the
        // slower.
        std::fprintf(out, "  %-34s %10s   ratio %5.2f\n", variant.name.c_str(),
                     shown_time(variant.seconds).c_str(), measured / variant.seconds);
      }
    }
  }
}

}  // namespace bench
