#pragma once

#include <span>
#include <string_view>

#include "system/console.h"

namespace trainers::plot {

inline constexpr std::string_view PROGRAM = "training_plot";

// The whole run of training_plot with the arguments after its name, on
// `console` (its output takes the trace, the help and the version; its
// diagnostics the warnings, the usage and the status line): reads the
// training text, trains, and writes the picture or the trace. Returns the
// exit status, or throws trainset::RuntimeError.
int run_training_plot(std::span<const std::string_view> arguments, const system::Console& console);

}  // namespace trainers::plot
