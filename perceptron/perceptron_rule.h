#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "perceptron/perceptron_report.h"
#include "perceptron/perceptron_training.h"
#include "separability/separability.h"
#include "system/console.h"
#include "training/departure.h"
#include "training/epoch_watch.h"
#include "trainset/training_set.h"
#include "trainset/training_text.h"

namespace trainers::perceptron {

// The perceptron rule as the run sequence of a trainer takes it: the
// program, its epoch loop and its result file.
struct PerceptronRule {
  using Weight = perceptron::Weight;
  using Outcome = PerceptronOutcome;
  static constexpr std::string_view PROGRAM = perceptron::PROGRAM;
  static constexpr std::string_view BANNER = perceptron::BANNER;
  static constexpr trainset::LimitPolicy LIMITS = perceptron::LIMITS;
  static constexpr std::string_view MISTAKES = "corrections";
  // The store is closed after training, which ends its lock, before the
  // result is written.
  static constexpr bool CLOSES_STORE = true;
  // The result file, checked with the store before anything is written.
  static std::optional<trainset::LaterOutput> later_output() {
    return trainset::LaterOutput{std::string(RESULT_NAME), system::where::result_is_text,
                                 "writing the result"};
  }

  // Told with the text's warnings, as training goes on.
  static constexpr std::string_view TARGET_NOT_0_OR_1 =
      "the pattern is never corrected and does not count in the check";
  static constexpr std::string_view TARGETS_NOT_0_OR_1 =
      "none of them is ever corrected or counts in the check";
  // A pattern whose target is neither 0 nor 1 is never corrected, so it
  // cannot keep training going: no set is refused for its targets.
  static std::optional<int> unreachable_target(const trainset::TrainingSet&) {
    return std::nullopt;
  }
  // 16-bit weights: every one of a magnitude up to 2^15.
  static constexpr separability::WeightReach REACH = {.unit = 1, .limit = 32768};
  static std::string beyond_reach_words(const separability::BeyondReach&) {
    return "no weights of 16 bits separate the patterns, so the run can end only through "
           "wrapped sums";
  }
  // `departed` is told of the first wrap of the 16-bit sums as it happens.
  template <trainset::PatternSource Patterns>
  static Outcome train(Patterns& patterns, trainset::TrainingSet& set, std::span<Weight> w,
                       const training::EpochWatch<Weight>& watch,
                       const training::DepartureWatch& departed = {}) {
    std::function<void(const Wrap&)> told;
    if (departed) {
      told = [&departed](const Wrap& wrap) { departed(wrap_departure(wrap)); };
    }
    Outcome outcome = train_perceptron(patterns, set, w, watch, std::move(told));
    // Weights that end a run after a wrap may hold only because the sums
    // wrap; checked while the patterns are at hand.
    if (outcome.wrap && !outcome.period) {
      outcome.wrong_in_whole_numbers =
          wrong_in_whole_numbers(patterns, set, std::span<const Weight>(w));
    }
    return outcome;
  }
  // Nothing is written on the console after the prompt: both go into the
  // result file, which is replaced whole, and which is found writable
  // before training begins.
  using Output = system::ReplacedFile;
  static Output prepare_output() { return prepare_result(RESULT_NAME); }
  static void report_refusal(const system::Console&, const Output& output, std::string_view line) {
    write_perceptron_refusal(output, line);
  }
  static void report(const system::Console&, const Output& output, const Outcome& outcome,
                     std::span<const Weight> w) {
    write_perceptron_report(output, outcome, w);
  }
  // Told on standard error after the report: weights that hold only in
  // 16-bit arithmetic.
  static std::string after_report(const Outcome& outcome, std::span<const std::string> labels) {
    return outcome.wrong_in_whole_numbers.empty()
               ? std::string()
               : wrong_in_whole_numbers_line(PROGRAM, outcome.wrong_in_whole_numbers, labels);
  }
};

}  // namespace trainers::perceptron
