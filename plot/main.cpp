#include <string_view>
#include <vector>

#include "plot/training_plot.h"
#include "trainset/runtime_error.h"

int main(int argc, char** argv) {
  trainset::install_signal_handling();
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  try {
    return plot::run_training_plot(arguments);
  } catch (const trainset::RuntimeError& error) {
    return trainset::runtime_error_stop(error, "training_plot");
  }
}
