/*
 * Runs the delta rule trainer as a process. Process-wide set-up comes first, then a single
 * callable under run_main takes the operand from the command line and passes it to run_trainer,
 * which DeltaRule supplies with the rule's own parts. What run_main returns is the exit status.
 */
#include "delta/delta_rule.h"
#include "system/command_line.h"
#include "system/error_report.h"
#include "system/memory_reserve.h"
#include "system/os_file.h"
#include "system/signals.h"
#include "training/run_sequence.h"

namespace {

// The program name and the rate 10 are spelled out here, so a change to PROGRAM or LEARNING_RATE
// needs the same change in this text.
constexpr std::string_view USAGE =
    "Usage: delta_trainer [NAME]\n"
    "Trains a threshold unit with a bias input by the delta rule, with a\n"
    "learning rate of 10, until an epoch classifies every pattern right.\n"
    "\n"
    "Asks for the name of a training set at the prompt \"Zadejte jmeno souboru: \",\n"
    "or takes NAME as the line typed there (write -- NAME when it starts with -);\n"
    "the first 8 characters of the line count, up to a dot or a space.\n"
    "Reads the training text NAME.txt, writes the pattern store NAME1.dat,\n"
    "and prints the number of epochs and the weights on standard output.\n"
    "Warnings and explanations go to standard error. The exit statuses and\n"
    "run-time errors are described in delta_trainer(1), under EXIT STATUS.\n"
    "\n"
    "A training text has one pattern per line: a label of at most 5 characters,\n"
    "a space or a tab, the input values and the target (0 or 1), whole numbers\n"
    "separated by blanks; every line ends with CR LF (a carriage return and a\n"
    "line feed). The first two patterns of the logical AND of two inputs:\n"
    "  A 0 0 0\n"
    "  B 0 1 0\n"
    "\n"
    "  -h, --help  show this text\n"
    "  --version   show the version\n";

}  // namespace

int main(int argc, char** argv) {
  // Precedes anything that may open a file: a newly opened file takes the lowest free descriptor,
  // so with 1 closed it could receive the console output.
  trainers::system::hold_closed_standard_descriptors();
  trainers::system::hold_memory_reserve(trainers::delta::PROGRAM);
  trainers::system::install_signal_handling();
  const trainers::system::Console console = trainers::system::standard_console();
  return trainers::system::run_main(trainers::delta::PROGRAM, [&] {
    const trainers::system::TrainerCommand command = trainers::system::take_operand(
        trainers::system::arguments_of(argc, argv), trainers::delta::PROGRAM, USAGE, console);
    // When `ended` is set, its value is the result and run_trainer is not called. Both returns
    // must keep the same type, since the lambda's is deduced.
    if (command.ended) {
      return *command.ended;
    }
    return trainers::training::run_trainer<trainers::delta::DeltaRule>(console, command.operand);
  });
}
