#include "separability/conflict_search.h"

#include <algorithm>
#include <utility>

namespace trainers::separability {
namespace {

bool contains(const std::vector<int>& sorted, int j) {
  return std::binary_search(sorted.begin(), sorted.end(), j);
}

}  // namespace

std::vector<int> filter_conflict(FarkasProgram& program, std::vector<int> proof, SolveWork& work) {
  // The shortest leading run of columns that cannot be separated ends at
  // `end`: columns 1 ... known_separable can be, columns 1 ... end cannot,
  // and `proof` lies within 1 ... end and holds end.
  int known_separable = 0;
  int end = proof.back();
  // From the top down first, by steps of 1, 2, 4, ... below the last
  // proof's end, until a run can be separated; then by halving between.
  // The first proof mostly ends a few columns beyond the run's end, and
  // at its end on chains of large ratios, where the halving alone decided
  // half a dozen runs that can be separated, each of the dearest kind:
  // separable runs reach the exact simplex, and take a hundred pivots or
  // more from a proof's basis (docs/design.md).
  //
  // Decides the leading run 1 ... last: true where it can be separated,
  // and then so can every shorter one; where it cannot, its proof moves
  // the end.
  const auto separable_run = [&](int last) {
    for (int j = 1; j <= program.columns(); ++j) {
      program.set_active(j, j <= last);
    }
    FarkasProgram::Answer answer = program.decide(FarkasProgram::Weights::not_needed, work);
    if (answer.separable) {
      known_separable = last;
      return true;
    }
    proof = std::move(answer.proof);
    end = proof.back();
    return false;
  };
  for (int step = 1; end - known_separable > 1; step *= 2) {
    if (separable_run(std::max(end - step, known_separable + 1))) {
      break;
    }
  }
  while (end - known_separable > 1) {
    separable_run(known_separable + (end - known_separable) / 2);
  }

  // Deletion filter inside the run, from its end down: column j goes
  // whenever the columns still kept cannot be separated without it. A
  // column outside the current proof goes without a solve, since the proof
  // stays among the kept ones. Column `end` stays: columns 1 ... end - 1 can
  // be separated.
  for (int j = 1; j <= program.columns(); ++j) {
    program.set_active(j, j <= end);
  }
  for (int j = end - 1; j >= 1; --j) {
    if (static_cast<int>(proof.size()) >= j && proof[static_cast<std::size_t>(j - 1)] == j) {
      // Every column 1 ... j is in the proof, and so is every column kept
      // above j (any conflict among the kept columns holds those), so the
      // kept columns are the proof's own: an irreducible conflict, from
      // which no column can go.
      ++work.irreducible_stops;
      break;
    }
    program.set_active(j, false);
    if (!contains(proof, j)) {
      continue;
    }
    FarkasProgram::Answer answer = program.decide(FarkasProgram::Weights::not_needed, work);
    if (answer.separable) {
      program.set_active(j, true);
    } else {
      proof = std::move(answer.proof);
    }
  }
  std::vector<int> conflict;
  for (int j = 1; j <= end; ++j) {
    if (program.active(j)) {
      conflict.push_back(j);
    }
  }
  return conflict;
}

}  // namespace trainers::separability
