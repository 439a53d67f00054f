/*
 * Carries one training session from the name prompt to the result file and returns its exit
 * status. The training text is converted first, then the store is opened and serves both the
 * separability check and the epoch loop. Both ways out close the store and erase the status line
 * before writing the result.
 */
#include "perceptron/perceptron_training.h"

#include <vector>

#include "perceptron/perceptron_report.h"
#include "trainset/file_names.h"
#include "trainset/pattern_store.h"
#include "trainset/progress_line.h"
#include "trainset/report_sentences.h"
#include "trainset/separability.h"
#include "trainset/training_text.h"

namespace perceptron {

using trainset::PatternStore;
using trainset::TrainingSet;

int run_perceptron_trainer(const trainset::Console& console) {
  const trainset::FileNames names = trainset::ask_file_names(console, BANNER);
  TrainingSet set;
  const std::string warnings =
      trainset::warning_lines(PROGRAM, trainset::convert_training_text(names, set, LIMITS));
  trainset::write_diagnostics(console, warnings);
  PatternStore store(LIMITS);
  store.open_store(names.store_name);
  trainset::ProgressLine progress(console.diagnostics, console.term, std::string(PROGRAM),
                                  "corrections");
  // Warnings end their lines; without them, a prompt left open stays above
  // the status line.
  if (names.prompt_line_open && warnings.empty()) {
    progress.follow_open_line();
  }
  const trainset::SeparabilityVerdict verdict =
      trainset::check_before_training(store, set, progress);
  // Without separating weights no epoch could pass free of corrections, so the set is refused
  // before training.
  if (!verdict.separable()) {
    store.close_store();
    progress.erase();
    write_perceptron_refusal(RESULT_NAME, trainset::inseparable_line(verdict.conflict));
    return trainset::EXIT_NEVER_ENDS;
  }
  // From zero weights the first net input is 0, which counts as output 0: a first pattern with
  // target 1 is corrected at once.
  std::vector<Weight> w(static_cast<std::size_t>(set.n), 0);
  const PerceptronOutcome outcome = train_perceptron(store, set, w, progress.watch<Weight>());
  store.close_store();
  progress.erase();
  write_perceptron_report(RESULT_NAME, outcome, w);
  return outcome.period ? trainset::EXIT_NEVER_ENDS : trainset::EXIT_COMPLETED;
}

}  // namespace perceptron
