#pragma once

#include <span>
#include <string>
#include <string_view>

#include "delta/delta_training.h"
#include "system/console.h"

namespace trainers::delta {

// Fixed-point text of `value` with `decimals` decimals (at most 11 are shown)
// and at most 11 significant digits, rounded half up from the value's first
// 12 significant digits; a negative value keeps its "-" even when it rounds
// to zero. Padded with leading spaces to `width`, never cut.
std::string format_real(double value, int width, int decimals);

// "Vektor vah je = (" w[1] " " ... w[n] " )" with CR LF: every weight as
// format_real(w, 10, 20) followed by one space.
std::string weight_line(std::span<const double> w);

// The text of the report after training, each line ended by CR LF: the
// epoch count, the weights and an empty line. When the run was recognised
// as never ending, the first line says so instead.
std::string delta_report_text(const DeltaOutcome& outcome, std::span<const double> w);

// Writes delta_report_text to the console in one write.
void report_delta(const system::Console& console, const DeltaOutcome& outcome,
                  std::span<const double> w);

// Writes a refusal to train, `line` (one of the refusals of
// trainset/report_sentences.h, its line end included) and an empty line, in
// one write.
void report_refusal(const system::Console& console, std::string_view line);

}  // namespace trainers::delta
