/*
 * Collects benchmark results by group and variant while the console output goes on as usual, then
 * prints how each group's first variant compares with the others. Every reported run is reduced to
 * one time per variant, with negative seconds standing for a failure. The position of a variant
 * decides its role, so names given to the constructor fix the measured one before results arrive.
 * The table is meant to be printed after the runs have been reported.
 */
#include "bench/ratio_reporter.h"

#include <algorithm>
#include <string_view>

namespace bench {
namespace {

// `seconds` with three significant digits in ns, us or ms.
std::string shown_time(double seconds) {
  // 0.000025 s is shown as 25 us. There is no unit above ms, so 1.5 s comes out as 1.5e+03 ms.
  const char* unit = "ms";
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

RatioReporter::RatioReporter(const std::vector<std::string>& order) {
  for (const std::string& name : order) {
    // Called for its side effect: the entry is added with run still false.
    variant_named(name);
  }
}

RatioReporter::Variant& RatioReporter::variant_named(const std::string& full) {
  // "a/b/c" is variant "c" of group "a/b"; a name without a slash is a group with one unnamed
  // variant.
  const std::size_t slash = full.rfind('/');
  const std::string group_name = slash == std::string::npos ? full : full.substr(0, slash);
  const std::string variant_name = slash == std::string::npos ? "" : full.substr(slash + 1);
  auto group = std::find_if(groups_.begin(), groups_.end(),
                            [&](const Group& g) { return g.name == group_name; });
  if (group == groups_.end()) {
    groups_.push_back({group_name, "", {}});
    group = groups_.end() - 1;
  }
  auto variant = std::find_if(group->variants.begin(), group->variants.end(),
                              [&](const Variant& v) { return v.name == variant_name; });
  if (variant == group->variants.end()) {
    group->variants.push_back({variant_name});
    variant = group->variants.end() - 1;
  }
  // The reference holds only until another variant or group is added, as that may move the
  // vectors' elements.
  return *variant;
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    // Of repeated runs the median counts; without one, the fastest run.
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    const bool cv = run.run_type == Run::RT_Aggregate && run.aggregate_name == "cv";
    if (run.run_type == Run::RT_Aggregate && !median && !cv) {
      continue;
    }
    std::string full = run.run_name.str();
    // The suffix must go before the lookup, or the run would not find the entry made from the
    // constructor's plain name.
    for (const std::string_view suffix : {"/real_time", "/manual_time"}) {
      if (full.ends_with(suffix)) {
        full.resize(full.size() - suffix.size());
      }
    }
    Variant& variant = variant_named(full);
    if (cv) {
      // A ratio, held as it is, not per iteration.
      variant.cv = run.real_accumulated_time;
      continue;
    }
    // The adjusted time is per iteration in the run's own unit; dividing by the units per second,
    // 1000 for ms, gives seconds.
    const double seconds = run.error_occurred ? -1.0
                                              : run.GetAdjustedRealTime() /
                                                    benchmark::GetTimeUnitMultiplier(run.time_unit);
    if (!variant.run) {
      variant.run = true;
      variant.seconds = seconds;
      // A median replaces whatever is held and is not replaced by single runs. Before it comes,
      // the faster time wins and a success replaces a failure: 3, 2 and 4 ms leave 2 ms, then the
      // median makes it 3 ms.
      variant.median = median;
    } else if (median || (!variant.median && seconds >= 0.0 &&
                          (variant.seconds < 0.0 || seconds < variant.seconds))) {
      variant.seconds = seconds;
      variant.median = median;
    }
    // The label of the group's first variant.
    const std::size_t slash = full.rfind('/');
    const std::string group_name = slash == std::string::npos ? full : full.substr(0, slash);
    for (Group& group : groups_) {
      // Comparing addresses tells whether this is the group's first variant; a later run of it
      // overwrites the label.
      if (group.name == group_name && &group.variants.front() == &variant) {
        group.label = run.report_label;
      }
    }
  }
  ConsoleReporter::ReportRuns(runs);
}

void RatioReporter::print_ratios(std::FILE* out) const {
  for (const Group& group : groups_) {
    if (std::none_of(group.variants.begin(), group.variants.end(),
                     [](const Variant& v) { return v.run; })) {
      continue;
    }
    std::fprintf(out, "\n%s\n", group.name.c_str());
    if (!group.label.empty()) {
      std::fprintf(out, "  (%s)\n", group.label.c_str());
    }
    const Variant& first = group.variants.front();
    // Without a valid time for the first variant, the others are shown without a ratio.
    const double measured = first.run ? first.seconds : -1.0;
    for (const Variant& variant : group.variants) {
      if (!variant.run) {
        continue;
      }
      char spread[32] = "";
      if (variant.cv >= 0.0) {
        std::snprintf(spread, sizeof spread, "  cv %4.1f %%", 100.0 * variant.cv);
      }
      if (variant.seconds < 0.0) {
        std::fprintf(out, "  %-38s failed\n", variant.name.c_str());
      } else if (&variant == &first || measured < 0.0) {
        std::fprintf(out, "  %-38s %10s%s\n", variant.name.c_str(),
                     shown_time(variant.seconds).c_str(), spread);
      } else {
        // With 2 ms measured and a reference of 4 ms the ratio is 0.50; below 1 the first variant
        // is the faster.
        std::fprintf(out, "  %-38s %10s   ratio %5.2f%s\n", variant.name.c_str(),
                     shown_time(variant.seconds).c_str(), measured / variant.seconds, spread);
      }
    }
  }
}

}  // namespace bench
