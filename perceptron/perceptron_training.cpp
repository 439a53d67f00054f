#include "perceptron/perceptron_training.h"

#include <vector>

#include "perceptron/perceptron_report.h"
#include "trainset/file_names.h"
#include "trainset/pattern_store.h"
#include "trainset/progress_line.h"
#include "trainset/training_text.h"

namespace perceptron {

using trainset::PatternStore;
using trainset::TrainingSet;

bool perceptron_step(int k, const TrainingSet& set, std::span<Weight> w) {
  // Each product of two 16-bit values fits in 32 bits; summing them modulo
  // 2^32 keeps the low 16 bits exact, which are the 16-bit net input.
  std::uint32_t sum = 0;
  for (int i = 0; i < set.n; ++i) {
    sum += static_cast<std::uint32_t>(std::int32_t{set.x[i]} * std::int32_t{w[i]});
  }
  const auto s = static_cast<std::int16_t>(sum);
  const trainset::PatternValue target = set.target(k);
  if (s <= 0 && target == 1) {
    for (int i = 0; i < set.n; ++i) {
      w[i] = static_cast<Weight>(w[i] + set.x[i]);
    }
    return true;
  }
  if (s > 0 && target == 0) {
    for (int i = 0; i < set.n; ++i) {
      w[i] = static_cast<Weight>(w[i] - set.x[i]);
    }
    return true;
  }
  return false;
}

int run_perceptron_trainer(const trainset::Console& console) {
  const trainset::FileNames names = trainset::ask_file_names(console, BANNER);
  TrainingSet set;
  trainset::write_diagnostics(
      console,
      trainset::warning_lines(PROGRAM, trainset::convert_training_text(names, set, LIMITS)));
  std::vector<Weight> w(static_cast<std::size_t>(set.n), 0);
  PatternStore store(LIMITS);
  store.open_store(names.store_name);
  trainset::ProgressLine progress(console.diagnostics, console.term, std::string(PROGRAM),
                                  "corrections");
  const PerceptronOutcome outcome = train_perceptron(store, set, w, progress.watch<Weight>());
  store.close_store();
  progress.erase();
  write_perceptron_report(RESULT_NAME, outcome, w);
  return outcome.period ? trainset::EXIT_NEVER_ENDS : trainset::EXIT_COMPLETED;
}

}  // namespace perceptron
