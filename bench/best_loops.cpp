/*
 * Runs one training epoch straight over packed pattern vectors, as a lower bound on time for the
 * trainers' own epochs. Patterns are taken in order and the weights change in place, so each
 * pattern is judged with the corrections of those before it. The caller owns the weights and
 * carries them from epoch to epoch.
 */
#include "bench/best_loops.h"

#include <cmath>

#include "delta/delta_training.h"

namespace bench {

using trainers::trainset::PatternValue;

double delta_epoch_in_memory(std::span<const PatternValue> vectors,
                             const trainers::trainset::TrainingSet& set, std::span<double> w) {
  const int n = set.n;
  double* const weights = w.data();
  double epoch_error = 0.0;  // E
  for (int k = 1; k <= set.pattern_count; ++k) {
    const PatternValue* const x = vectors.data() + static_cast<std::size_t>(k - 1) * n;
    double s = 0.0;  // net input, in component order
    for (int i = 0; i < n; ++i) {
      s = x[i] * weights[i] + s;
    }
    // A net input of exactly 0 gives output 0, so zero weights and target 1 make the error 1. A
    // return value of 0 thus means that no weight was changed.
    const double error = set.target(k) - (s > 0.0 ? 1.0 : 0.0);  // δ
    if (error != 0.0) {
      const double step = trainers::delta::LEARNING_RATE * error;
      for (int i = 0; i < n; ++i) {
        weights[i] = weights[i] + step * x[i];
      }
    }
    epoch_error += std::fabs(error);
  }
  return epoch_error;
}

std::int32_t perceptron_epoch_in_memory(std::span<const PatternValue> vectors,
                                        const trainers::trainset::TrainingSet& set,
                                        std::span<trainers::perceptron::Weight> w) {
  const int n = set.n;
  trainers::perceptron::Weight* const weights = w.data();
  std::int32_t corrections = 0;
  for (int k = 1; k <= set.pattern_count; ++k) {
    const PatternValue* const x = vectors.data() + static_cast<std::size_t>(k - 1) * n;
    // The low 16 bits of the sum of 32-bit products are the 16-bit net input.
    std::uint32_t sum = 0;
    for (int i = 0; i < n; ++i) {
      sum += static_cast<std::uint32_t>(std::int32_t{x[i]} * std::int32_t{weights[i]});
    }
    // A sum of 40000 becomes -25536 here and counts as output 0; a wider net input would decide
    // such patterns differently.
    const auto s = static_cast<std::int16_t>(sum);
    const PatternValue target = set.target(k);
    // A target other than 0 or 1 matches neither branch: it changes no weight and is not counted,
    // whereas the delta loop above would still correct for it.
    if (s <= 0 && target == 1) {
      for (int i = 0; i < n; ++i) {
        weights[i] = static_cast<trainers::perceptron::Weight>(weights[i] + x[i]);
      }
      ++corrections;
    } else if (s > 0 && target == 0) {
      for (int i = 0; i < n; ++i) {
        weights[i] = static_cast<trainers::perceptron::Weight>(weights[i] - x[i]);
      }
      ++corrections;
    }
  }
  return corrections;
}

}  // namespace bench
