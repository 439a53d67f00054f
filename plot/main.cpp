#include <string_view>
#include <vector>

#include "plot/training_plot.h"
#include "system/command_line.h"
#include "system/console.h"
#include "system/error_report.h"
#include "system/os_file.h"
#include "system/signals.h"

int main(int argc, char** argv) {
  trainset::hold_closed_standard_descriptors();
  trainset::install_signal_handling();
  const trainset::Console console = trainset::standard_console();
  const trainset::Arguments given = trainset::arguments_of(argc, argv);
  const std::vector<std::string_view> arguments(given.begin(), given.end());
  return trainset::run_main(plot::PROGRAM,
                            [&] { return plot::run_training_plot(arguments, console); });
}
