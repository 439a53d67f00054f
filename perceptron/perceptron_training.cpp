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
  // Locked from its creation until the last read; vystup.txt, written at the
  // end, is checked with the store before anything is written.
  PatternStore store(LIMITS);
  trainset::convert_for_training(
      console, PROGRAM, names, set, LIMITS, store,
      trainset::LaterOutput{std::string(RESULT_NAME), trainset::where::result_is_text,
                            "writing the result"});
  store.open_store(names.store_name);
  trainset::ProgressLine progress(console.diagnostics, console.term, std::string(PROGRAM),
                                  "corrections");
  const trainset::SeparabilityVerdict verdict =
      trainset::check_before_training(store, set, progress);
  if (!verdict.separable()) {
    store.close_store();
    progress.erase();
    write_perceptron_refusal(RESULT_NAME, trainset::inseparable_line(verdict.conflict));
    return trainset::EXIT_NEVER_ENDS;
  }
  std::vector<Weight> w(static_cast<std::size_t>(set.n), 0);
  const PerceptronOutcome outcome = train_perceptron(store, set, w, progress.watch<Weight>());
  store.close_store();
  progress.erase();
  write_perceptron_report(RESULT_NAME, outcome, w);
  return outcome.period ? trainset::EXIT_NEVER_ENDS : trainset::EXIT_COMPLETED;
}

}  // namespace perceptron
