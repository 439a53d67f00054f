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
// checked exactly, or the rational simplex). Answers that one cannot are
// first taken from the floating-point solver, and the conflict found with
// them is then confirmed once: it is a subset of every set that was
// answered inseparable on the way, so its being inseparable confirms all of
// those answers at once, and every answer was right. The confirmation is
// the conflict's certificate (the null space of its signed patterns), which
// holds whenever the answers were right; should it not hold, the rational
// simplex decides the conflict's patterns, and should they be separable,
// the search is repeated with every answer exact.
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
      ++verdict.work.certificate_misses;
      // The exact check runs on a program of the conflict's columns alone,
      // so that the rational simplex factors no more than it must. The
      // search's program (its matrix and the factors of its last basis) is
      // released first, so that the two are never held together.
      if (FarkasProgram(patterns, targets, numbers)
              .decide(FarkasProgram::Inseparable::exact, FarkasProgram::Weights::not_needed,
                      verdict.work)
              .separable) {
        continue;
      }
      // Confirmed, but not irreducible: there is no proof to show.
      verdict.conflict = std::move(numbers);
      return;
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
