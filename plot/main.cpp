/*
 * Prepares the process, then turns the command line into string views and passes them with the
 * console to run_training_plot inside run_main, whose result becomes the exit status.
 */
#include <string_view>
#include <vector>

#include "plot/training_plot.h"
#include "system/command_line.h"
#include "system/console.h"
#include "system/error_report.h"
#include "system/memory_reserve.h"
#include "system/os_file.h"
#include "system/signals.h"

int main(int argc, char** argv) {
  trainers::system::hold_closed_standard_descriptors();
  trainers::system::hold_memory_reserve(trainers::plot::PROGRAM);
  trainers::system::install_signal_handling();
  const trainers::system::Console console = trainers::system::standard_console();
  const trainers::system::Arguments given = trainers::system::arguments_of(argc, argv);
  // The views own no characters, so `given` has to stay alive until run_main returns.
  const std::vector<std::string_view> arguments(given.begin(), given.end());
  return trainers::system::run_main(trainers::plot::PROGRAM, [&] {
    return trainers::plot::run_training_plot(arguments, console);
  });
}
