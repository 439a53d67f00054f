/*
 * Runs the check before training with a ProgressLine showing that it works.
 */
#include "training/check_before_training.h"

namespace trainers::training {

separability::SeparabilityVerdict check_before_training(trainset::PatternStore& store,
                                                        trainset::TrainingSet& set,
                                                        ProgressLine& progress) {
  // No reach is passed, so beyond stays empty and the verdict suffices.
  return check_before_training(store, set, [&progress] { progress.show_status(CHECKING_STATUS); })
      .verdict;
}

}  // namespace trainers::training
