#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "delta/delta_report.h"
#include "delta/delta_training.h"
#include "separability/separability.h"
#include "system/console.h"
#include "training/epoch_watch.h"
#include "trainset/training_set.h"
#include "trainset/training_text.h"

namespace trainers::delta {

// The delta rule as the run sequence of a trainer takes it: the program,
// its checks before the first epoch, its epoch loop and its console report.
struct DeltaRule {
  using Weight = double;
  using Outcome = DeltaOutcome;
  static constexpr std::string_view PROGRAM = delta::PROGRAM;
  static constexpr std::string_view BANNER = delta::BANNER;
  static constexpr trainset::LimitPolicy LIMITS = delta::LIMITS;
  static constexpr std::string_view MISTAKES = "errors";
  // The store stays open, and locked, until the process ends.
  static constexpr bool CLOSES_STORE = false;
  // The report goes to the console.
  static std::optional<trainset::LaterOutput> later_output() { return std::nullopt; }

  // Its refusal of such a set says it.
  static constexpr std::string_view TARGET_NOT_0_OR_1 = {};
  static constexpr std::string_view TARGETS_NOT_0_OR_1 = {};
  // The threshold output is 0 or 1, so any other target is never reached.
  static std::optional<int> unreachable_target(const trainset::TrainingSet& set) {
    return first_unreachable_target(set);
  }
  // Its weights are LEARNING_RATE times whole numbers, exact in doubles up
  // to 2^53.
  static constexpr separability::WeightReach REACH = {.unit = static_cast<long>(LEARNING_RATE),
                                                      .limit = std::int64_t{1} << 53};
  static std::string beyond_reach_words(const separability::BeyondReach& beyond) {
    return "the weights that separate the patterns lie beyond 2^53, where its arithmetic is "
           "exact: some weight must reach 2^" +
           std::to_string(beyond.log2_weights) + ", which takes at least 2^" +
           std::to_string(beyond.log2_corrections) + " corrections";
  }
  template <trainset::PatternSource Patterns>
  static Outcome train(Patterns& patterns, trainset::TrainingSet& set, std::span<double> w,
                       const training::EpochWatch<double>& watch) {
    return train_delta(patterns, set, w, watch);
  }
  // The report goes to the console, which needs nothing prepared.
  struct Output {};
  static Output prepare_output() { return {}; }
  static void report_refusal(const system::Console& console, const Output&, std::string_view line) {
    delta::report_refusal(console, line);
  }
  static void report(const system::Console& console, const Output&, const Outcome& outcome,
                     std::span<const double> w) {
    report_delta(console, outcome, w);
  }
};

}  // namespace trainers::delta
