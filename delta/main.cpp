#include "delta/delta_training.h"
#include "trainset/runtime_error.h"

int main() {
  trainset::install_signal_handling();
  try {
    return delta::run_delta_trainer(trainset::Console{});
  } catch (const trainset::RuntimeError& error) {
    return trainset::runtime_error_stop(error, "delta_trainer");
  }
}
