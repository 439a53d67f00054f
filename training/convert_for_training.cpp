#include "training/convert_for_training.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "training/progress_line.h"

namespace trainers::training {

std::vector<trainset::TextWarning> convert_for_training(
    const system::Console& console, std::string_view program, const trainset::FileNames& names,
    trainset::TrainingSet& set, trainset::LimitPolicy policy, trainset::PatternStore& store,
    std::optional<trainset::LaterOutput> later, std::string_view odd_target,
    std::string_view odd_targets, std::vector<std::string>* labels) {
  std::vector<trainset::TextWarning> warnings;
  {
    // Erased when the conversion ends, before anything else is written.
    ProgressLine progress(console.diagnostics, console.term, std::string(program), "");
    const std::string status = trainset::store_wait_status(names.store_name);
    // A run that waits long says so once, at a terminal or not: the holder
    // may be stopped, or a run on another name that gives the same store.
    const auto since = std::chrono::steady_clock::now();
    bool told = false;
    const std::function<void()> waiting = [&] {
      if (!told && std::chrono::steady_clock::now() - since >= STORE_WAIT_TOLD) {
        told = true;
        progress.erase();
        system::write_diagnostics(console, trainset::store_wait_line(program, names.store_name));
        progress.lines_written();
      }
      progress.show_status(status);
    };
    trainset::StoreSink sink(store, names.store_name, std::move(waiting), std::move(later), labels);
    warnings = trainset::convert_training_text(
        trainset::TextName{names.text_name, names.typed_hint}, set, policy, sink);
  }
  trainset::tell_target_not_0_or_1(warnings, odd_target, odd_targets);
  system::write_diagnostics(console, trainset::warning_lines(program, warnings));
  return warnings;
}

}  // namespace trainers::training
