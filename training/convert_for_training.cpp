/*
 * Converts a training text into a pattern store, with a progress line that lives only as long as
 * the conversion. The warnings it yields are then completed, printed and returned, in that order.
 */
#include "training/convert_for_training.h"

#include <functional>
#include <string>
#include <vector>

#include "training/progress_line.h"

namespace trainset {

std::vector<TextWarning> convert_for_training(const Console& console, std::string_view program,
                                              const FileNames& names, TrainingSet& set,
                                              LimitPolicy policy, PatternStore& store,
                                              std::optional<LaterOutput> later,
                                              std::string_view odd_target,
                                              std::vector<std::string>* labels) {
  std::vector<TextWarning> warnings;
  {
    // Erased when the conversion ends, before anything else is written.
    ProgressLine progress(console.diagnostics, console.term, std::string(program), "");
    const std::string status = store_wait_status(names.store_name);
    std::function<void()> waiting;
    if (progress.enabled()) {
      // The callback keeps references to `progress` and `status`, so both are declared before
      // `sink` and outlive it.
      waiting = [&progress, &status] { progress.show_status(status); };
    }
    StoreSink sink(store, names.store_name, std::move(waiting), std::move(later), labels);
    warnings =
        convert_training_text(TextName{names.text_name, names.typed_hint}, set, policy, sink);
  }
  // Comes before warning_lines, so that the printed lines and the returned warnings both carry the
  // consequence.
  tell_target_not_0_or_1(warnings, odd_target);
  write_diagnostics(console, warning_lines(program, warnings));
  return warnings;
}

}  // namespace trainset
