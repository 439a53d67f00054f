#include "training/separability.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "training/conflict_certificate.h"
#include "training/conflict_search.h"
#include "training/exact_witness.h"
#include "training/farkas_program.h"
#include "training/solver_memory.h"
#include "training/solver_thread.h"

namespace trainset {
namespace {

// The verdict by linear programming, for a set that the perceptron did not
// separate quickly.
//
// Every answer that a subset can be separated is exact (integer weights
// checked exactly: the floating duals rounded, the floating basis solved
// exactly, or the rational simplex). Answers that one cannot are first
// taken from the floating-point solver, and the conflict found with them is
// then confirmed once: it is a subset of every set that was answered
// inseparable on the way, so its being inseparable confirms all of those
// answers at once, and every answer was right. The confirmation is the
// conflict's certificate (the null space of its signed patterns), which
// holds whenever the answers were right; should it not hold, the search is
// repeated with every answer exact, where each floating proof is
// certified by its own null space, and only what neither floating basis
// proves goes to the rational simplex.
void decide_by_programs(const PatternMatrix& patterns, std::span<const PatternValue> targets,
                        SeparabilityVerdict& verdict) {
  prepare_solver_libraries();
  std::vector<int> counted;
  for (int k = 1; k <= patterns.count; ++k) {
    if (is_counted(targets[static_cast<std::size_t>(k - 1)])) {
      counted.push_back(k);
    }
  }
  for (const FarkasProgram::Inseparable inseparable :
       {FarkasProgram::Inseparable::floating, FarkasProgram::Inseparable::exact}) {
    std::vector<int> numbers;
    {
      FarkasProgram program(patterns, targets, counted);
      FarkasProgram::Answer whole =
          program.decide(inseparable, FarkasProgram::Weights::wanted, verdict.work);
      if (whole.separable) {
        verdict.weights = std::move(whole.weights);
        verdict.wide_weights = std::move(whole.wide_weights);
        return;
      }
      const std::vector<int> conflict =
          filter_conflict(program, std::move(whole.proof), inseparable, verdict.work);
      for (const int j : conflict) {
        numbers.push_back(program.pattern_of_column(j));
      }
    }
    if (inseparable == FarkasProgram::Inseparable::floating) {
      if (std::optional<std::vector<std::string>> multipliers =
              certify_conflict(patterns, targets, numbers)) {
        ++verdict.work.certificates;
        verdict.conflict = std::move(numbers);
        verdict.multipliers = std::move(*multipliers);
        return;
      }
      // Every answer that a subset can be separated was exact, and so the
      // filter's conflict cannot be separated without any one of its
      // patterns; were it inseparable it would be irreducible, and its
      // certificate would hold. So it can be separated: some floating
      // answer was wrong, and the search runs again with every answer
      // exact.
      ++verdict.work.certificate_misses;
      continue;
    }
    // A conflict found with every answer exact is irreducible, so its
    // certificate holds; it is kept for the proof shown to the user.
    if (std::optional<std::vector<std::string>> multipliers =
            certify_conflict(patterns, targets, numbers)) {
      verdict.multipliers = std::move(*multipliers);
    }
    verdict.conflict = std::move(numbers);
    return;
  }
}

}  // namespace

SeparabilityVerdict decide_separability(const PatternMatrix& patterns,
                                        std::span<const PatternValue> targets,
                                        const std::function<void()>& still_working) {
  SeparabilityVerdict verdict;
  if (std::optional<std::vector<std::int64_t>> w = perceptron_witness(patterns, targets)) {
    verdict.weights = std::move(*w);
    return verdict;
  }
  run_beside(still_working, [&] { decide_by_programs(patterns, targets, verdict); });
  return verdict;
}

}  // namespace trainset
