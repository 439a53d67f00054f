#include <new>
#include <string_view>
#include <vector>

#include "plot/training_plot.h"
#include "system/command_line.h"
#include "system/console.h"
#include "system/runtime_error.h"

int main(int argc, char** argv) {
  trainset::install_signal_handling();
  const trainset::Console console = trainset::standard_console();
  const trainset::Arguments given = trainset::arguments_of(argc, argv);
  const std::vector<std::string_view> arguments(given.begin(), given.end());
  try {
    return plot::run_training_plot(arguments, console);
  } catch (const trainset::RuntimeError& error) {
    return trainset::runtime_error_stop(error, plot::PROGRAM);
  } catch (const std::bad_alloc&) {
    return trainset::runtime_error_stop(trainset::out_of_memory(trainset::where::memory_allocate),
                                        plot::PROGRAM);
  }
}
