/*
 * Gives the exact verdict on whether a training set can be separated, and tells whether a
 * separable set needs weights larger than a training rule can hold. Both questions try cheap
 * integer checks first and reach for solver_entries() when those settle nothing. The verdict of
 * decide_separability is the input of beyond_reach, which reuses its weights as a starting point.
 */
#include "separability/separability.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "separability/exact_witness.h"
#include "separability/solver_module.h"

namespace trainers::separability {
namespace {

// The verdict's weights, each as a long double, near enough to scale.
std::vector<long double> approximate_weights(const SeparabilityVerdict& verdict) {
  std::vector<long double> w;
  for (const std::int64_t v : verdict.weights) {
    w.push_back(static_cast<long double>(v));
  }
  for (const std::string& v : verdict.wide_weights) {
    // A number too large for long double becomes infinity here, which separates_scaled_down turns
    // away.
    w.push_back(std::strtold(v.c_str(), nullptr));
  }
  return w;
}

// True when the verdict's weights, scaled into `reach` and rounded, still
// separate the set: then it is within the reach, without a program.
bool separates_scaled_down(const trainset::PatternMatrix& patterns,
                           std::span<const trainset::PatternValue> targets,
                           const SeparabilityVerdict& verdict, WeightReach reach) {
  const std::vector<long double> w = approximate_weights(verdict);
  long double largest = 0;
  for (const long double v : w) {
    largest = std::fmax(largest, std::fabs(v));
  }
  // Dividing by zero or infinity below would give no usable weights, so the question is left to
  // the bound.
  if (!(largest > 0) || !std::isfinite(largest)) {
    return false;
  }
  // Whole division keeps unit times the result within the limit: unit 10 and limit 32768 give
  // 3276, so the largest weight becomes 3276 and one half its size 1638. Rounding can move a
  // pattern across the cut, hence the exact check at the end.
  const auto top = static_cast<long double>(reach.limit / reach.unit);
  std::vector<std::int64_t> scaled;
  for (const long double v : w) {
    scaled.push_back(std::llroundl(v / largest * top));
  }
  return separates(patterns, targets, scaled);
}

}  // namespace

std::optional<BeyondReach> beyond_reach(const trainset::PatternMatrix& patterns,
                                        std::span<const trainset::PatternValue> targets,
                                        const SeparabilityVerdict& verdict, WeightReach reach,
                                        const std::function<void()>& still_working) {
  if (!verdict.separable()) {
    return std::nullopt;
  }
  // Wide weights are not in the loop below, which could otherwise find everything within reach.
  if (verdict.wide_weights.empty()) {
    bool within = true;
    for (const std::int64_t v : verdict.weights) {
      // The product is taken in 128 bits because it may not fit in 64. With unit 10 and limit
      // 32768, 3276 passes (32760) and 3277 does not (32770).
      within = within && Int128{v < 0 ? -v : v} * reach.unit <= reach.limit;
    }
    if (within) {
      return std::nullopt;
    }
  }
  if (separates_scaled_down(patterns, targets, verdict, reach)) {
    return std::nullopt;
  }
  long largest_input = 0;
  for (int k = 1; k <= patterns.count; ++k) {
    if (is_counted(targets[static_cast<std::size_t>(k - 1)])) {
      for (const trainset::PatternValue v : patterns.pattern(k)) {
        largest_input = std::max(largest_input, std::labs(v));
      }
    }
  }
  const std::optional<WeightBound> bound =
      solver_entries().bound(patterns, targets, reach.unit, reach.limit, largest_input,
                             approximate_weights(verdict), still_working);
  // An empty result therefore also covers sets for which nothing was proved.
  if (!bound || !bound->beyond) {
    return std::nullopt;
  }
  return BeyondReach{bound->log2_bound, bound->log2_steps};
}

SeparabilityVerdict decide_separability(const trainset::PatternMatrix& patterns,
                                        std::span<const trainset::PatternValue> targets,
                                        const std::function<void()>& still_working) {
  SeparabilityVerdict verdict;
  // Finding no weights here does not show the set inseparable; the solvers decide that.
  if (std::optional<std::vector<std::int64_t>> w = perceptron_witness(patterns, targets)) {
    verdict.weights = std::move(*w);
    return verdict;
  }
  solver_entries().decide(patterns, targets, still_working, verdict);
  return verdict;
}

}  // namespace trainers::separability
