#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "separability/conflict_certificate.h"
#include "system/console.h"
#include "system/runtime_error.h"
#include "system/shown_text.h"
#include "system/signals.h"
#include "training/check_before_training.h"
#include "training/convert_for_training.h"
#include "training/departure.h"
#include "training/epoch_watch.h"
#include "training/progress_line.h"
#include "training/report_sentences.h"
#include "trainset/dialogue.h"
#include "trainset/file_names.h"
#include "trainset/pattern_store.h"
#include "trainset/training_set.h"
#include "trainset/training_text.h"

namespace trainers::training {

// The run sequence of a trainer, written once for both rules and the
// picture program. A rule is a type that gives:
//
//   Weight, Outcome                 its weight type and how its epoch loop ends
//                                   (Outcome has `period`, set when the weights repeat)
//   PROGRAM, BANNER, LIMITS         its program's name, banner and limits
//   MISTAKES                        what the status line calls an epoch's mistakes
//   CLOSES_STORE                    whether the run closes the store after its last read
//   later_output()                  the file its report goes to, if any, which must not be
//                                   the training text (LaterOutput)
//   TARGET_NOT_0_OR_1               what a target neither 0 nor 1 means under it, told with
//                                   the text's warnings; empty when it refuses such a set
//   TARGETS_NOT_0_OR_1              the same of more than one such target
//   unreachable_target(set)         the first pattern whose target the rule can never
//                                   produce, if it refuses such sets before the check
//   REACH                           what its weights hold exactly (WeightReach), and
//   beyond_reach_words(beyond)      the warning of a set separable only beyond it
//   train(patterns, set, w, watch)  its epoch loop from zero weights; a rule whose
//                                   arithmetic can part from its rule takes a
//                                   DepartureWatch as well, told as that happens
//   Output, prepare_output()        where its report goes, prepared right after the
//                                   conversion: every reason it cannot be written is
//                                   found then, before any training is done
//   report_refusal(console, output, line)
//                                   writes the sentence of a run it refuses
//   report(console, output, outcome, w)
//                                   writes the report of a run it trained
//   after_report(outcome, labels)   optional: what standard error says after that report

// What a run shows on the diagnostics while it checks and trains, written
// once for the trainers and the picture program: the status line
// (`progress`), the check's status in it, the warning of a departure of the
// rule's arithmetic as it happens, and the proof of a refused conflict.
// `labels[k - 1]` is what is kept of pattern k's label; the labels must
// outlive the object.
class RunConsole {
 public:
  RunConsole(const system::Console& console, std::string_view program, std::string_view mistakes,
             const std::vector<std::string>& labels);

  ProgressLine& progress() { return progress_; }

  // Called now and then while the check before training runs: the status
  // line says so.
  void checking();

  // Writes the warning line of `departure` on the diagnostics, as it happens
  // (the status line erased before and drawn again after), and keeps its
  // note in the status line for the rest of the run.
  void warn(const Departure& departure);

  // Writes the warning line "program: warning: " and `words` on the
  // diagnostics, the status line erased before and drawn again after.
  void warn(std::string_view words);

  // What is kept of the label of the pattern of `departure`.
  std::string_view label(const Departure& departure) const;

  // Explains on the diagnostics a run refused because pattern `k`'s target
  // `target` can never be produced.
  void explain_unreachable(int k, trainset::PatternValue target);

  // Writes the proof of a refused `conflict` on the diagnostics, when it has
  // one (`multipliers` not empty).
  void tell_proof(std::span<const int> conflict, std::span<const trainset::PatternValue> targets,
                  std::span<const std::string> multipliers);

 private:
  const system::Console& console_;
  std::string_view program_;
  const std::vector<std::string>& labels_;
  ProgressLine progress_;
};

// How a run came to its end once its set was converted.
template <typename Outcome>
struct RunEnd {
  std::optional<int> unreachable;        // refused: this pattern's target cannot be produced
  std::vector<int> conflict;             // refused: no weights separate these patterns
  std::vector<std::string> multipliers;  // the conflict's proof (SeparabilityVerdict)
  Outcome outcome{};                     // trained, when neither of the above

  bool refused() const { return unreachable.has_value() || !conflict.empty(); }
  // True when training could never end, or was refused for that reason.
  bool never_ends() const { return refused() || outcome.period.has_value(); }
};

// The run from the converted `set` on: the rule's refusal of targets it can
// never produce, then `open()`, which gives the pattern source to read; the
// check whether weights separate the set (`checking` is called now and then
// while it runs); and, when nothing was refused, the epoch loop from the zero
// weights in `w`, told to `watch` (and `departed`, for a rule that takes
// one), after `checked` is called. With `beyond`, a separable set whose
// weights lie beyond the rule's REACH is told to it, in the rule's words,
// before the first epoch; without it that is not looked for. `w` holds the
// final weights.
template <typename Rule, typename Open>
RunEnd<typename Rule::Outcome> check_and_train(
    trainset::TrainingSet& set, Open&& open, std::span<typename Rule::Weight> w,
    const std::function<void()>& checking, const EpochWatch<typename Rule::Weight>& watch = {},
    const DepartureWatch& departed = {}, const std::function<void()>& checked = {},
    const std::function<void(const std::string&)>& beyond = {}) {
  RunEnd<typename Rule::Outcome> end;
  end.unreachable = Rule::unreachable_target(set);
  if (end.unreachable) {
    return end;
  }
  auto& patterns = open();
  SetCheck check = check_before_training(
      patterns, set, checking,
      beyond ? std::optional<separability::WeightReach>(Rule::REACH) : std::nullopt);
  end.conflict = std::move(check.verdict.conflict);
  end.multipliers = std::move(check.verdict.multipliers);
  if (check.beyond) {
    beyond(Rule::beyond_reach_words(*check.beyond));
  }
  if (end.conflict.empty()) {
    if (checked) {
      checked();
    }
    if constexpr (requires { Rule::train(patterns, set, w, watch, departed); }) {
      end.outcome = Rule::train(patterns, set, w, watch, departed);
    } else {
      end.outcome = Rule::train(patterns, set, w, watch);
    }
  }
  return end;
}

// The sentence a refused run writes instead of a report.
template <typename Outcome>
std::string refusal_line(const RunEnd<Outcome>& end, const trainset::TrainingSet& set) {
  return end.unreachable ? unreachable_target_line(*end.unreachable, set.target(*end.unreachable))
                         : inseparable_line(end.conflict);
}

// The whole run of a trainer program on `console`: ask for the name (or take
// `operand` as the line typed at the prompt), convert the text into the
// locked store (its warnings on the diagnostics), check and train on the
// pattern store with the status line, erase the line, report; a refused
// conflict's proof goes to the diagnostics. The report's output is
// prepared right after the conversion. A set separable only beyond the
// rule's reach is warned of on the diagnostics before training; a departure
// of the rule's arithmetic as it happens, and kept in the status line.
// Returns the exit status, or throws RuntimeError.
template <typename Rule>
int run_trainer(const system::Console& console,
                const std::optional<std::string>& operand = std::nullopt) {
  const trainset::FileNames names = trainset::ask_file_names(console, Rule::BANNER, operand);
  trainset::TrainingSet set;
  // Locked from its creation until the run ends or closes it.
  trainset::PatternStore store(Rule::LIMITS);
  std::vector<std::string> labels;
  const std::vector<trainset::TextWarning> warnings = convert_for_training(
      console, Rule::PROGRAM, names, set, Rule::LIMITS, store, Rule::later_output(),
      Rule::TARGET_NOT_0_OR_1, Rule::TARGETS_NOT_0_OR_1, &labels);
  const typename Rule::Output output = Rule::prepare_output();
  bool opened = false;
  RunConsole shown_run(console, Rule::PROGRAM, Rule::MISTAKES, labels);
  ProgressLine& progress = shown_run.progress();
  // Warnings end their lines; without them, a prompt left open stays above
  // the status line.
  if (names.prompt_line_open && warnings.empty()) {
    progress.follow_open_line();
  }
  std::vector<typename Rule::Weight> w(static_cast<std::size_t>(set.n), 0);
  // The store is read through its mapping: a page that a shortened file no
  // longer holds ends the run with code 100 at once, and the length is
  // checked now and then during training and once more before the report,
  // for a shortened end that reads as zeros.
  std::optional<system::BusErrorExit> truncated;
  const EpochWatch<typename Rule::Weight> shown = progress.watch<typename Rule::Weight>();
  const auto records = std::int64_t{set.pattern_count} * set.n;
  const RunEnd<typename Rule::Outcome> end = check_and_train<Rule>(
      set,
      [&]() -> trainset::PatternStore& {
        store.open_store(names.store_name);
        store.read_by(trainset::StoreReader::check);
        truncated.emplace(store.truncation_exit(Rule::PROGRAM));
        opened = true;
        return store;
      },
      std::span(w), [&shown_run] { shown_run.checking(); },
      [&](std::int64_t epochs, std::int64_t mistakes,
          std::span<const typename Rule::Weight> weights) {
        store.count_reads(records);
        if (shown) {
          shown(epochs, mistakes, weights);
        }
      },
      [&shown_run](const Departure& departure) { shown_run.warn(departure); },
      [&] {
        store.read_by(trainset::StoreReader::training);
        truncated.emplace(store.truncation_exit(Rule::PROGRAM));
      },
      [&shown_run](const std::string& words) { shown_run.warn(words); });
  if (opened) {
    store.check_length();
  }
  if (Rule::CLOSES_STORE && opened) {
    truncated.reset();
    store.close_store();
  }
  progress.erase();
  if (end.refused()) {
    Rule::report_refusal(console, output, refusal_line(end, set));
    if (end.unreachable) {
      shown_run.explain_unreachable(*end.unreachable, set.target(*end.unreachable));
    }
    // A refusal that went into a file is told in English at a terminal,
    // where the proof below would otherwise be all there is to see.
    if (const std::optional<trainset::LaterOutput> file = Rule::later_output();
        file && !end.conflict.empty() && ::isatty(console.diagnostics) == 1) {
      system::write_diagnostics(console, std::string(Rule::PROGRAM) + ": " +
                                             system::shown_text(file->name) +
                                             " says: " + inseparable_words(end.conflict) + "\n");
    }
    if (!end.conflict.empty()) {
      shown_run.tell_proof(end.conflict, set.targets, end.multipliers);
    }
  } else {
    Rule::report(console, output, end.outcome, std::span<const typename Rule::Weight>(w));
    if constexpr (requires { Rule::after_report(end.outcome, labels); }) {
      system::write_diagnostics(console, Rule::after_report(end.outcome, labels));
    }
  }
  return end.never_ends() ? system::EXIT_NEVER_ENDS : system::EXIT_COMPLETED;
}

}  // namespace trainers::training
