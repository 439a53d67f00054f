#pragma once

#include <span>
#include <string_view>

namespace plot {

// The whole run of training_plot with the arguments after its name: reads
// the training text, trains, and writes the picture (or the trace). Returns
// the exit status, or throws trainset::RuntimeError.
int run_training_plot(std::span<const std::string_view> arguments);

}  // namespace plot
