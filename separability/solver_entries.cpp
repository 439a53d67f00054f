// The solver module's side of solver_module.h: its entry points.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "separability/conflict_certificate.h"
#include "separability/conflict_search.h"
#include "separability/exact_witness.h"
#include "separability/farkas_program.h"
#include "separability/solver_memory.h"
#include "separability/solver_module.h"
#include "separability/solver_thread.h"

namespace trainers::separability {
namespace {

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

void decide(const trainset::PatternMatrix& patterns,
            std::span<const trainset::PatternValue> targets,
            const std::function<void()>& still_working, SeparabilityVerdict& verdict) {
  run_beside(still_working, [&] { decide_by_programs(patterns, targets, verdict); });
}

std::optional<WeightBound> bound(const trainset::PatternMatrix& patterns,
                                 std::span<const trainset::PatternValue> targets, long scale,
                                 long limit, long step, std::span<const long double> weights,
                                 const std::function<void()>& still_working) {
  std::optional<WeightBound> found;
  run_beside(still_working, [&] {
    prepare_solver_libraries();
    found = smallest_weights_bound(patterns, targets, scale, limit, step, weights);
  });
  return found;
}

constexpr SolverEntries ENTRIES = {decide, bound};

}  // namespace

}  // namespace trainers::separability

extern "C" __attribute__((visibility("default"))) const trainers::separability::SolverEntries*
trainers_separability_solvers() {
  return &trainers::separability::ENTRIES;
}
