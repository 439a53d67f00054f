#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "trainset/console.h"
#include "trainset/training_set.h"

namespace delta {

// Fixed-point text of `value` with `decimals` decimals (at most 11 are shown)
// and at most 11 significant digits, rounded half up from the value's first
// 12 significant digits; a negative value keeps its "-" even when it rounds
// to zero. Padded with leading spaces to `width`, never cut.
std::string format_real(double value, int width, int decimals);

// "Vektor vah je = (" w[1] " " ... w[n] " )" with CR LF: every weight as
// format_real(w, 10, 20) followed by one space.
std::string weight_line(std::span<const double> w);

// The report after training: the epoch count, the weights and an empty line.
void report_delta(const trainset::Console& console, std::int32_t epochs, std::span<const double> w);

// The report that replaces it when the end-of-epoch weights repeat with
// period `period` after `epochs` epochs.
void report_delta_never_ends(const trainset::Console& console, std::int32_t epochs,
                             std::int32_t period, std::span<const double> w);

// The refusal to train when pattern k's target can never be produced.
void report_unreachable_target(const trainset::Console& console, int k,
                               trainset::PatternValue target);

}  // namespace delta
