/*
 * Takes one delta-rule training from the typed file name to the exit status. The training text is
 * converted first, filling the set that the later steps share; then the targets and the
 * separability of the set are checked, and a set that passes both is trained from zero weights.
 * Either refusal, or weights that repeat during training, gives EXIT_NEVER_ENDS.
 */
#include "delta/delta_training.h"

#include <cmath>
#include <vector>

#include "delta/delta_report.h"
#include "trainset/file_names.h"
#include "trainset/pattern_store.h"
#include "trainset/progress_line.h"
#include "trainset/report_sentences.h"
#include "trainset/separability.h"
#include "trainset/training_text.h"

namespace delta {

using trainset::PatternStore;
using trainset::TrainingSet;

// Patterns count from 1, so the result can go straight back into target(); targets 0, 1, 2 give 3,
// and an empty set gives nullopt.
std::optional<int> first_unreachable_target(const TrainingSet& set) {
  for (int k = 1; k <= set.pattern_count; ++k) {
    if (set.target(k) != 0 && set.target(k) != 1) {
      return k;
    }
  }
  return std::nullopt;
}

int run_delta_trainer(const trainset::Console& console) {
  const trainset::FileNames names = trainset::ask_file_names(console, BANNER);
  TrainingSet set;
  const std::string warnings =
      trainset::warning_lines(PROGRAM, trainset::convert_training_text(names, set, LIMITS));
  trainset::write_diagnostics(console, warnings);
  if (const std::optional<int> k = first_unreachable_target(set)) {
    report_refusal(console, trainset::unreachable_target_line(*k, set.target(*k)));
    return trainset::EXIT_NEVER_ENDS;
  }
  // The store stays open until the process ends.
  PatternStore store(LIMITS);
  store.open_store(names.store_name);
  trainset::ProgressLine progress(console.diagnostics, console.term, std::string(PROGRAM),
                                  "errors");
  // Warnings end their lines; without them, a prompt left open stays above
  // the status line.
  if (names.prompt_line_open && warnings.empty()) {
    progress.follow_open_line();
  }
  const trainset::SeparabilityVerdict verdict =
      trainset::check_before_training(store, set, progress);
  if (!verdict.separable()) {
    // Erased before the refusal is written, so that the status line does not mix with it.
    progress.erase();
    report_refusal(console, trainset::inseparable_line(verdict.conflict));
    return trainset::EXIT_NEVER_ENDS;
  }
  // Updated in place by train_delta, so the report below shows the final weights.
  std::vector<double> w(static_cast<std::size_t>(set.n), 0.0);
  const DeltaOutcome outcome = train_delta(store, set, w, progress.watch<double>());
  progress.erase();
  report_delta(console, outcome, w);
  return outcome.period ? trainset::EXIT_NEVER_ENDS : trainset::EXIT_COMPLETED;
}

}  // namespace delta
