/*
 * Starts the perceptron trainer: the process is set up first, then the command line is read, and
 * its operand goes to the run sequence shared through a template. Everything after the setup runs
 * inside the function handed to run_main, whose return value becomes the exit status.
 */
#include "perceptron/perceptron_rule.h"
#include "system/command_line.h"
#include "system/error_report.h"
#include "system/memory_reserve.h"
#include "system/os_file.h"
#include "system/signals.h"
#include "training/run_sequence.h"

namespace {

constexpr std::string_view USAGE =
    "Usage: perceptron_trainer [NAME]\n"
    "Trains the 16-bit integer weights of a threshold unit with a bias input\n"
    "by the perceptron rule until an epoch makes no correction.\n"
    "\n"
    "Asks for the name of a training set at the prompt \"Zadejte jmeno souboru: \",\n"
    "or takes NAME as the line typed there (write -- NAME when it starts with -);\n"
    "the first 8 characters of the line count, up to a dot or a space.\n"
    "Reads the training text NAME.txt, writes the pattern store NAME1.dat,\n"
    "and writes the number of epochs, the number of corrections and the\n"
    "weights into vystup.txt in the working directory.\n"
    "Warnings and explanations go to standard error. The exit statuses and\n"
    "run-time errors are described in perceptron_trainer(1), under EXIT STATUS.\n"
    "\n"
    "A training text has one pattern per line: a label, a space or a tab, the\n"
    "input values and the target (0 or 1), whole numbers separated by blanks;\n"
    "every line ends with CR LF (a carriage return and a line feed). The first\n"
    "two patterns of the logical AND of two inputs:\n"
    "  A 0 0 0\n"
    "  B 0 1 0\n"
    "\n"
    "  -h, --help  show this text\n"
    "  --version   show the version\n";

}  // namespace

int main(int argc, char** argv) {
  // Comes before anything here can open a file: a new descriptor takes the lowest free number, so
  // with standard error closed a data file could become descriptor 2 and receive the warnings.
  trainers::system::hold_closed_standard_descriptors();
  trainers::system::hold_memory_reserve(trainers::perceptron::PROGRAM);
  trainers::system::install_signal_handling();
  const trainers::system::Console console = trainers::system::standard_console();
  return trainers::system::run_main(trainers::perceptron::PROGRAM, [&] {
    const trainers::system::TrainerCommand command = trainers::system::take_operand(
        trainers::system::arguments_of(argc, argv), trainers::perceptron::PROGRAM, USAGE, console);
    // Tests whether a status is present, not its value, so a command line that ends the run with
    // status 0 stops here too.
    if (command.ended) {
      return *command.ended;
    }
    // PerceptronRule is passed as a type only; its static members supply the epoch loop, the
    // limits and the result file.
    return trainers::training::run_trainer<trainers::perceptron::PerceptronRule>(console,
                                                                                 command.operand);
  });
}
