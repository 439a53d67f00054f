/*
 * Goes through the targets from pattern 1 upward, so the lowest-numbered misfit is returned; an
 * empty set gives none.
 */
#include "delta/delta_training.h"

namespace trainers::delta {

using trainset::TrainingSet;

std::optional<int> first_unreachable_target(const TrainingSet& set) {
  for (int k = 1; k <= set.pattern_count; ++k) {
    if (set.target(k) != 0 && set.target(k) != 1) {
      return k;
    }
  }
  return std::nullopt;
}

}  // namespace trainers::delta
