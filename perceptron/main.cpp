#include "perceptron/perceptron_rule.h"
#include "system/command_line.h"
#include "system/error_report.h"
#include "system/signals.h"
#include "training/run_sequence.h"

namespace {

constexpr std::string_view USAGE =
    "Usage: perceptron_trainer\n"
    "Trains the 16-bit integer weights of a threshold unit with a bias input\n"
    "by the perceptron rule until an epoch makes no correction.\n"
    "\n"
    "Asks for the name of a training set at the prompt \"Zadejte jmeno souboru: \";\n"
    "the first 8 characters of the typed line count, up to a dot or a space.\n"
    "Reads the training text NAME.txt, writes the pattern store NAME1.dat,\n"
    "and writes the number of epochs, the number of corrections and the\n"
    "weights into vystup.txt in the working directory.\n"
    "Warnings and explanations go to standard error. The exit statuses and\n"
    "run-time errors are described in perceptron_trainer(1), under EXIT STATUS.\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

}  // namespace

int main(int argc, char** argv) {
  trainset::install_signal_handling();
  const trainset::Console console = trainset::standard_console();
  return trainset::run_main(perceptron::PROGRAM, [&] {
    if (const auto status = trainset::take_no_arguments(trainset::arguments_of(argc, argv),
                                                        perceptron::PROGRAM, USAGE, console)) {
      return *status;
    }
    return trainset::run_trainer<perceptron::PerceptronRule>(console);
  });
}
