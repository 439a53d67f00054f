// solver_entries() for a program that links the solvers in
// (separability_solvers_static) instead of opening their module.
#include "separability/solver_module.h"

extern "C" const trainers::separability::SolverEntries* trainers_separability_solvers();

namespace trainers::separability {

const SolverEntries& solver_entries() {
  return *trainers_separability_solvers();
}

}  // namespace trainers::separability
