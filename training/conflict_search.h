#pragma once

#include <vector>

#include "training/farkas_program.h"
#include "training/solve_work.h"

namespace trainset {

// The conflict that the deletion filter leaves, as columns of `program`:
// the shortest leading run of columns that cannot be separated, then, from
// its end down, every column left out whenever the columns still kept cannot
// be separated without it. `proof` holds the columns of a proof that all
// columns together cannot be separated. Answers that a subset cannot be
// separated rest on what `inseparable` allows.
std::vector<int> filter_conflict(FarkasProgram& program, std::vector<int> proof,
                                 FarkasProgram::Inseparable inseparable, SolveWork& work);

}  // namespace trainset
