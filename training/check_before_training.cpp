#include "training/check_before_training.h"

namespace trainset {

SeparabilityVerdict check_before_training(PatternStore& store, TrainingSet& set,
                                          ProgressLine& progress) {
  return check_before_training(
      store, set, [&progress] { progress.show_status(CHECKING_STATUS, CHECKING_BRIEF); });
}

}  // namespace trainset
