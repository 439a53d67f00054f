#include "separability/separability.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "separability/conflict_certificate.h"
#include "separability/conflict_search.h"
#include "separability/exact_witness.h"
#include "separability/farkas_program.h"
#include "separability/solver_memory.h"
#include "separability/solver_thread.h"
#include "separability/weight_bound.h"

namespace trainers::separability {
namespace {

// The verdict by linear programming, for a set that the perceptron did not
// separate quickly: the whole set decided, and the conflict that the
// deletion filter leaves when it cannot be separated.
//
// Every answer is exact. One that a subset can be separated comes with
// integer weights checked exactly (the floating duals rounded, the floating
// basis solved exactly, or the exact simplex); one that it cannot, with a
// proof that its own null space certifies, or from the exact simplex. A
// floating answer costs no more made exact than taken as it stands (one
// null space for each of the few inseparable answers of a search), and a
// wrong one (patterns in near pairs, weights that grow by large ratios)
// is caught where it arises, not at the end by a conflict that proves
// nothing, which took the whole search over again. The conflict found is
// therefore irreducible, and its null space gives the multipliers of the
// proof shown to the user.
void decide_by_programs(const trainset::PatternMatrix& patterns,
                        std::span<const trainset::PatternValue> targets,
                        SeparabilityVerdict& verdict) {
  prepare_solver_libraries();
  std::vector<int> counted;
  for (int k = 1; k <= patterns.count; ++k) {
    if (is_counted(targets[static_cast<std::size_t>(k - 1)])) {
      counted.push_back(k);
    }
  }
  std::vector<int> numbers;
  {
    FarkasProgram program(patterns, targets, counted);
    FarkasProgram::Answer whole = program.decide(FarkasProgram::Weights::wanted, verdict.work);
    if (whole.separable) {
      verdict.weights = std::move(whole.weights);
      verdict.wide_weights = std::move(whole.wide_weights);
      return;
    }
    for (const int j : filter_conflict(program, std::move(whole.proof), verdict.work)) {
      numbers.push_back(program.pattern_of_column(j));
    }
  }
  if (std::optional<std::vector<std::string>> multipliers =
          certify_conflict(patterns, targets, numbers)) {
    ++verdict.work.certificates;
    verdict.multipliers = std::move(*multipliers);
  }
  verdict.conflict = std::move(numbers);
}

// The verdict's weights, each as a long double, near enough to scale.
std::vector<long double> approximate_weights(const SeparabilityVerdict& verdict) {
  std::vector<long double> w;
  for (const std::int64_t v : verdict.weights) {
    w.push_back(static_cast<long double>(v));
  }
  for (const std::string& v : verdict.wide_weights) {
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
  if (!(largest > 0) || !std::isfinite(largest)) {
    return false;
  }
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
  if (verdict.wide_weights.empty()) {
    bool within = true;
    for (const std::int64_t v : verdict.weights) {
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
  std::optional<WeightBound> bound;
  run_beside(still_working, [&] {
    prepare_solver_libraries();
    bound = smallest_weights_bound(patterns, targets, reach.unit, reach.limit, largest_input);
  });
  if (!bound || !bound->beyond) {
    return std::nullopt;
  }
  return BeyondReach{bound->log2_bound, bound->log2_steps};
}

SeparabilityVerdict decide_separability(const trainset::PatternMatrix& patterns,
                                        std::span<const trainset::PatternValue> targets,
                                        const std::function<void()>& still_working) {
  SeparabilityVerdict verdict;
  if (std::optional<std::vector<std::int64_t>> w = perceptron_witness(patterns, targets)) {
    verdict.weights = std::move(*w);
    return verdict;
  }
  run_beside(still_working, [&] { decide_by_programs(patterns, targets, verdict); });
  return verdict;
}

}  // namespace trainers::separability
