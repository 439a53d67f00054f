#pragma once

#include <glpk.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "separability/basis_weights.h"
#include "separability/exact_simplex.h"
#include "separability/solve_work.h"
#include "trainset/memory_patterns.h"
#include "trainset/training_set.h"

namespace trainers::separability {

// How far one floating-point solve may go: iterations per row and column of
// the program plus a base, and milliseconds. Tests narrow them to reach what
// comes after a solve cut off.
struct SolveBounds {
  int float_per_line = 20;
  int base = 1000;
  int float_milliseconds = 2000;
};

// Separability of a subset of the counted patterns as a linear program over
// Farkas multipliers, one column y[j] >= 0 for each counted pattern j:
//
//   rows 1 ... n:  sum over j of s[j] * x[j][i] * y[j] = 0   (s = +1 for target 1, -1 for 0)
//   row n + 1:     sum over target-1 j of y[j] <= 1
//
// A pattern left out of the subset has its column fixed at 0. The set is
// separable exactly when every feasible y has y[j] = 0 for all target-1 j
// (Farkas' lemma), so maximising the sum of the target-1 y[j] gives 0 for a
// separable set and 1 for one that is not; the y of the latter is the proof.
//
// Maximising the sum of every y[j] instead has, by duality, the row duals w
// with w·x >= 1 for target 1 and w·x <= -1 for target 0 at the optimum 0: a
// separating vector with a margin, which the floating solver finds and which
// survives rounding to integers. With the bias component 1 in every pattern
// the two questions agree (a non-negative combination of target-0 patterns
// is never 0), and the exact solver decides the first one.
class FarkasProgram {
 public:
  // Whether a separable answer must come with weights, where they can be had.
  enum class Weights { wanted, not_needed };

  // The program of the patterns `counted` (1-based, ascending, each with a
  // target of 0 or 1), every column in the subset.
  FarkasProgram(const trainset::PatternMatrix& patterns,
                std::span<const trainset::PatternValue> targets, std::vector<int> counted,
                SolveBounds bounds = {});
  // After a failure inside GLPK its problem objects are gone already.
  ~FarkasProgram();
  FarkasProgram(const FarkasProgram&) = delete;
  FarkasProgram& operator=(const FarkasProgram&) = delete;

  int columns() const { return static_cast<int>(counted_.size()); }
  int pattern_of_column(int j) const { return counted_[static_cast<std::size_t>(j - 1)]; }
  bool active(int j) const { return active_[static_cast<std::size_t>(j)]; }

  // Puts column j into the subset, or leaves it out.
  void set_active(int j, bool on);

  struct Answer {
    bool separable = false;
    std::vector<std::int64_t> weights;  // when separable and asked for; may be empty
    // When separable and asked for, and the weights found do not fit in 64
    // bits: the weights in decimal (`weights` is empty then).
    std::vector<std::string> wide_weights;
    std::vector<int> proof;  // when not: columns that hold the proof, ascending
  };

  // Decides the current subset, exactly: a separable answer by weights
  // checked in integers, an inseparable one by a proof whose null space
  // certifies it (an irreducible conflict) or by the exact simplex. Weights
  // are looked for only under Weights::wanted.
  Answer decide(Weights weights, SolveWork& work);

 private:
  // decide's work, but for keeping the proof.
  Answer decide_current(Weights weights, SolveWork& work);

  // Reads the floating solver's optimum of the margin program into
  // `answer`, exactly: a separable answer by its duals rounded
  // (rounded_duals) or by its basis solved exactly (exact_basis_weights);
  // an inseparable one by a conflict among its basic columns that their
  // null space certifies (certified_proof). False when neither holds: the
  // floating basis was wrong.
  bool answer_from_float(Answer& answer, SolveWork& work);

  // Creates the problem of the columns, each in the subset or not as
  // active_ says, with the margin objective: the sum of every y[j].
  void build_program();

  // The same problem as a new object; with `shifts` (one per column, from
  // index 1), in shifted scales: input i's row multiplied by
  // 2^row_exponent_[i] and column j divided by 2^shifts[j], which it sets
  // so that the column's largest value is about 1.
  glp_prob* fill_program(std::vector<int>* shifts) const;

  // Keeps the magnitudes of a separable answer's weights, in powers of
  // two, as the first of the vectors of scales answer_from_shifted tries.
  void note_scales(const Answer& answer);

  // Solves the program in the scales of the last exact weights, and of the
  // weights before them, each from the standard basis with tight
  // tolerances, until one yields an exact answer (answer_from_float's
  // checks); the vector that did moves to the front. On weights that grow
  // by large ratios from one input to the next, the floating solver sees
  // in such scales what it cannot see at all in the patterns' own.
  // Only the vectors first ... end - 1 of the scales kept.
  bool answer_from_shifted(std::size_t first, std::size_t end, Answer& answer, SolveWork& work);

  // The row duals of a separable optimum in shifted scales, rounded to
  // 52-bit integers and multiplied by 2^row_exponent_[i], if they separate
  // the current subset (scaled_weights).
  std::optional<ExactWeights> rounded_shifted_duals(const std::vector<double>& duals) const;

  // Whether the last proof has lost at most one column, the one just left
  // out: the exact simplex then starts from its columns.
  bool near_last_proof() const;

  // One such solve, in the scales row_exponent_.
  bool answer_from_scales(Answer& answer, SolveWork& work);

  // The problem keeps the LU factors of its last basis for the floating
  // solver's next warm start. The exact simplex holds the basis in its own
  // numbers, so before it runs the problem is replaced by a copy that keeps
  // the basis (the statuses of rows and columns) but not those factors,
  // which the next floating solve makes anew: while the exact simplex
  // pivots, GLPK's factors are not held beside its numbers.
  void release_factors();

  // Only basic columns can be non-zero in the multipliers of a basic
  // solution; an exact zero cannot be told from a tiny value in a double.
  // Every active column if none is basic, which a solution proving the
  // subset inseparable never has.
  std::vector<int> basic_active_columns() const;

  trainset::PatternValue target_of_column(int j) const;

  // Runs the floating-point simplex on the program from its current basis,
  // counted and timed, and returns GLPK's code: a solve cut off by its
  // iteration or time limit (one that cycles) is counted as such.
  int solve_float(const glp_smcp& parm, SolveWork& work);

  // True when the solve that returned `ret` ended at an optimum.
  bool optimal(int ret) const;

  // Solves the program from the standard basis with the textbook pricing
  // and ratio test, another path through a degenerate vertex than the
  // warm solve's (an unusable basis, a numerical failure, a solve that
  // cycles): true at an optimum. Once such a solve of the program has
  // been cut off, it is not tried again: on chains of 121 links among 133
  // patterns of 16-bit values it cycled to its limit (8,560 iterations,
  // 0.9 s) on every decision that reached it, where the scaled solve after
  // it answered in 40 ms (docs/design.md).
  bool solve_fresh(SolveWork& work);

  // Solves the program scaled (rows and columns by the geometric mean of
  // their coefficients) from the standard basis, and reads an exact answer
  // from its optimum if it yields one (answer_from_float); the scale is
  // taken off again either way.
  bool answer_from_scaled(Answer& answer, SolveWork& work);

  // Where the exact simplex starts: the artificial basis, the floating
  // program's current one, the shifted program's last, or the last proof's
  // columns, with artificial ones where they are fewer than the rows.
  enum class Start { none, floating, shifted, proof };

  // Decides the current subset by the search's exact simplex (ExactSearch),
  // which always ends, for when the floating solver found no optimum or its
  // basis proved nothing: its first decision from the basis `from` (a
  // separable answer's weights then depend on it, so only where none are
  // wanted), every later one from where the last ended, steered toward the
  // last proof where `from` is that proof.
  Answer decide_by_last_resort(Start from, SolveWork& work);

  // decide_by_last_resort from the best start it has (exact_answer's
  // comment), the unscaled program's floating basis only where
  // `floating_start`, with the scales of a separable answer noted.
  Answer exact_answer(Weights weights, bool floating_start, SolveWork& work);

  // The row duals of the margin program, scaled by a power of two and
  // rounded to integers, if that separates the current subset; smaller
  // scales are tried first, and the result is divided by its common factor.
  std::optional<std::vector<std::int64_t>> rounded_duals() const;

  bool separates_active(std::span<const std::int64_t> w) const;

  // The row duals of the current basis of the margin program solved
  // exactly (basis_weights), if they separate the current subset: what the
  // floating solver's duals approximate, when its basis is right.
  std::optional<ExactWeights> exact_basis_weights() const;

  // The columns of a conflict among the basic columns of the current
  // solution (conflict_within), if there is one: then the subset cannot be
  // separated, exactly, and these columns prove it.
  // The problem is let go while the null space is computed and built again
  // after it, with the same basis.
  std::optional<std::vector<int>> certified_proof();

  std::vector<int> active_patterns() const;

  // The column of counted pattern k.
  int column_of_pattern(int k) const;

  const trainset::PatternMatrix& patterns_;
  std::span<const trainset::PatternValue> targets_;
  std::vector<int> counted_;  // column j is pattern counted_[j - 1]
  std::vector<bool> active_;  // active_[j] for column j
  glp_prob* lp_;
  glp_smcp float_parm_{};
  glp_smcp fresh_parm_{};
  glp_smcp tight_parm_{};
  glp_smcp shifted_parm_{};
  std::vector<int> row_exponent_;         // the inputs' scales of the shifted solve, in powers of 2
  std::vector<std::vector<int>> scales_;  // the last exact weights' scales, most useful first
  // The shifted program's last basis as the exact simplex's start, and
  // whether it was an optimum of this decision's subset.
  StartingBasis shifted_basis_;
  bool shifted_optimum_ = false;
  std::vector<int> last_proof_;  // the columns of the last inseparable answer's proof
  // The exact simplex, from its first decision on, kept for the next.
  std::unique_ptr<ExactSearch> exact_search_;
  // The last decision needed more than the floating solver's answers in
  // the program's own scales: the next tries the shifted program first.
  bool hard_ = false;
  // A textbook solve from the standard basis was cut off (solve_fresh).
  bool fresh_cut_off_ = false;
};

}  // namespace trainers::separability
