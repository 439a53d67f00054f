/*
 * Keeps a run's messages and its status line from mixing on the diagnostics. Warnings can come
 * while the status line is shown, so they erase it first and report the written lines to it
 * afterwards. The refusal texts skip those steps, because run_trainer erases the line before it
 * asks for them.
 */
#include "training/run_sequence.h"

namespace trainers::training {

// The console is held by reference and the program name as a view, so both must outlive the
// object.
RunConsole::RunConsole(const system::Console& console, std::string_view program,
                       std::string_view mistakes, const std::vector<std::string>& labels)
    : console_(console),
      program_(program),
      labels_(labels),
      progress_(console.diagnostics, console.term, std::string(program), std::string(mistakes)) {}

void RunConsole::checking() {
  progress_.show_status(CHECKING_STATUS, CHECKING_BRIEF);
}

namespace {

// What is kept of pattern k's label, empty when none is.
std::string_view label_of(const std::vector<std::string>& labels, int k) {
  // Pattern numbers start at 1; k = 0 would wrap to the largest size_t, so the one comparison
  // below turns it away too.
  const auto i = static_cast<std::size_t>(k - 1);
  return i < labels.size() ? std::string_view(labels[i]) : std::string_view();
}

}  // namespace

std::string_view RunConsole::label(const Departure& departure) const {
  return label_of(labels_, departure.pattern);
}

void RunConsole::explain_unreachable(int k, trainset::PatternValue target) {
  system::write_diagnostics(
      console_, unreachable_target_explanation(program_, k, target, label_of(labels_, k)));
}

void RunConsole::warn(const Departure& departure) {
  progress_.erase();
  system::write_diagnostics(console_, departure_line(program_, departure, label(departure)));
  progress_.lines_written();
  progress_.add_note(departure.note);
}

// Unlike a departure's warning, this one leaves no note in the status line.
void RunConsole::warn(std::string_view words) {
  progress_.erase();
  system::write_diagnostics(console_,
                            std::string(program_) + ": warning: " + std::string(words) + "\n");
  progress_.lines_written();
}

void RunConsole::tell_proof(std::span<const int> conflict,
                            std::span<const trainset::PatternValue> targets,
                            std::span<const std::string> multipliers) {
  // Without multipliers there is no proof to show, and the refusal stands on its own sentence.
  if (!multipliers.empty()) {
    system::write_diagnostics(
        console_, separability::proof_line(program_, conflict, targets, multipliers, labels_));
  }
}

}  // namespace trainers::training
