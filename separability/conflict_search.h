#pragma once

#include <vector>

#include "separability/farkas_program.h"
#include "separability/solve_work.h"

namespace trainers::separability {

// The conflict that the deletion filter leaves, as columns of `program`:
// the shortest leading run of columns that cannot be separated, then, from
// its end down, every column left out whenever the columns still kept cannot
// be separated without it. `proof` holds the columns of a proof that all
// columns together cannot be separated. Every answer is exact, so the
// conflict is irreducible.
std::vector<int> filter_conflict(FarkasProgram& program, std::vector<int> proof, SolveWork& work);

}  // namespace trainers::separability
