#pragma once

#include <functional>
#include <optional>
#include <span>

#include "separability/verdict.h"
#include "separability/weight_bound.h"
#include "trainset/memory_patterns.h"
#include "trainset/training_set.h"

namespace trainers::separability {

// The solvers of the engine (everything that links GLPK, GMP and FLINT) are
// a module of their own, opened only when a set reaches them: loading those
// libraries binds some 8,700 symbols, most of a short run's time, and most
// runs never need them (the perceptron witness decides them). The module is
// built from the same sources as the static library the tests link.

// What the module offers, one entry point each; both run the solvers on a
// thread of their own (run_beside) with `still_working` called meanwhile.
struct SolverEntries {
  // The verdict by linear programming of a set that the perceptron witness
  // did not decide: the whole set decided, and the conflict that the
  // deletion filter leaves when it cannot be separated.
  void (*decide)(const trainset::PatternMatrix& patterns,
                 std::span<const trainset::PatternValue> targets,
                 const std::function<void()>& still_working, SeparabilityVerdict& verdict);
  // smallest_weights_bound.
  std::optional<WeightBound> (*bound)(const trainset::PatternMatrix& patterns,
                                      std::span<const trainset::PatternValue> targets, long scale,
                                      long limit, long step, std::span<const long double> found,
                                      const std::function<void()>& still_working);
};

// The name of the module's one exported function, which returns its entries.
inline constexpr const char* SOLVER_ENTRIES_SYMBOL = "trainers_separability_solvers";
using SolverEntriesFunction = const SolverEntries* (*)();

// The solvers' entries. In the programs (separability_loader): the module's,
// opened on the first call of a process (the loader keeps it open). Throws the run-time error for a
// lack of memory where the module is there but cannot be loaded (an address-space limit), and the
// one for a fault of the installation, with the loader's words, where it is missing or not the
// module. Linked in (separability_solvers_static, solver_linked.cpp): the solvers' own.
const SolverEntries& solver_entries();

}  // namespace trainers::separability
