#include "perceptron/perceptron_training.h"
#include "trainset/runtime_error.h"

int main() {
  trainset::install_signal_handling();
  try {
    return perceptron::run_perceptron_trainer(trainset::Console{});
  } catch (const trainset::RuntimeError& error) {
    return trainset::runtime_error_stop(error, "perceptron_trainer");
  }
}
