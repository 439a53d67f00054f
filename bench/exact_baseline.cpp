/*
 * Finds a minimal set of patterns that no weights can separate, deciding each question with GLPK's
 * exact simplex. One linear program is built with a column per counted pattern, and subsets are
 * tried by switching columns on and off. A positive answer brings a proof, the columns it uses,
 * which first shortens the leading run and then spares solves while patterns are deleted one by
 * one. Columns are numbered from 1 within the counted patterns and are turned back into pattern
 * numbers at the end.
 */
#include "bench/exact_baseline.h"

#include <glpk.h>

#include <algorithm>
#include <memory>

namespace bench {
namespace {

// The Farkas program of the counted patterns: rows 1 ... n the signed sum
// of the columns 0, row n + 1 the sum of the target-1 columns at most 1,
// the objective that sum; the optimum is 1 exactly when the active columns
// cannot be separated.
class ExactProgram {
 public:
  ExactProgram(const trainers::trainset::PatternMatrix& patterns,
               std::span<const trainers::trainset::PatternValue> targets,
               const std::vector<int>& counted)
      : lp_(glp_create_prob(), &glp_delete_prob) {
    const int n = patterns.n;
    glp_set_obj_dir(lp_.get(), GLP_MAX);
    glp_add_rows(lp_.get(), n + 1);
    for (int i = 1; i <= n; ++i) {
      glp_set_row_bnds(lp_.get(), i, GLP_FX, 0.0, 0.0);
    }
    glp_set_row_bnds(lp_.get(), n + 1, GLP_UP, 0.0, 1.0);
    glp_add_cols(lp_.get(), static_cast<int>(counted.size()));
    // GLPK reads these arrays from element 1, and a column has at most n + 1 entries, hence n + 2
    // elements.
    std::vector<int> index(static_cast<std::size_t>(n) + 2);
    std::vector<double> value(static_cast<std::size_t>(n) + 2);
    for (std::size_t c = 0; c < counted.size(); ++c) {
      const int j = static_cast<int>(c) + 1;
      const bool one = targets[static_cast<std::size_t>(counted[c] - 1)] == 1;
      const auto x = patterns.pattern(counted[c]);
      int length = 0;
      for (int i = 1; i <= n; ++i) {
        if (x[static_cast<std::size_t>(i - 1)] != 0) {
          ++length;
          index[static_cast<std::size_t>(length)] = i;
          // A value 3 enters as 3 for target 1 and as -3 for target 0. Equal patterns with
          // opposite targets therefore cancel at multiplier 1 each, which gives the objective 1.
          value[static_cast<std::size_t>(length)] =
              (one ? 1.0 : -1.0) * x[static_cast<std::size_t>(i - 1)];
        }
      }
      if (one) {
        ++length;
        index[static_cast<std::size_t>(length)] = n + 1;
        value[static_cast<std::size_t>(length)] = 1.0;
      }
      glp_set_mat_col(lp_.get(), j, length, index.data(), value.data());
      glp_set_col_bnds(lp_.get(), j, GLP_LO, 0.0, 0.0);
      glp_set_obj_coef(lp_.get(), j, one ? 1.0 : 0.0);
    }
    glp_init_smcp(&parm_);
    parm_.msg_lev = GLP_MSG_OFF;
  }

  void set_active(int j, bool on) {
    // Fixing a column at 0 takes its pattern out without touching the matrix, so the basis stays
    // usable for the next solve.
    glp_set_col_bnds(lp_.get(), j, on ? GLP_LO : GLP_FX, 0.0, 0.0);
  }

  // True when the active columns cannot be separated; `proof` then holds the
  // columns of the exact solution that are above 0.
  bool inseparable(std::vector<int>& proof, int& solves) {
    ++solves;
    if (glp_exact(lp_.get(), &parm_) != 0) {
      // A failed solve is tried once more from the standard basis, and counts as a second solve.
      glp_std_basis(lp_.get());
      ++solves;
      glp_exact(lp_.get(), &parm_);
    }
    // A solution with a positive objective can be scaled up until row n + 1 stops it at 1, so the
    // optimum is 0 or 1 and 0.5 tells them apart.
    if (glp_get_obj_val(lp_.get()) < 0.5) {
      return false;
    }
    proof.clear();
    // Ascending order matters: the caller takes back() as the largest column and searches the
    // proof by bisection.
    for (int j = 1; j <= glp_get_num_cols(lp_.get()); ++j) {
      if (glp_get_col_prim(lp_.get(), j) > 0.0) {
        proof.push_back(j);
      }
    }
    return true;
  }

 private:
  std::unique_ptr<glp_prob, decltype(&glp_delete_prob)> lp_;
  glp_smcp parm_{};
};

}  // namespace

std::vector<int> exact_baseline_conflict(const trainers::trainset::PatternMatrix& patterns,
                                         std::span<const trainers::trainset::PatternValue> targets,
                                         int& solves) {
  // This setting belongs to the GLPK environment and stays off after the return.
  glp_term_out(GLP_OFF);
  std::vector<int> counted;
  for (int k = 1; k <= patterns.count; ++k) {
    const trainers::trainset::PatternValue t = targets[static_cast<std::size_t>(k - 1)];
    if (t == 0 || t == 1) {
      counted.push_back(k);
    }
  }
  const int columns = static_cast<int>(counted.size());
  // GLPK does not accept adding zero columns, so this case is answered before the program is
  // built.
  if (columns == 0) {
    return {};
  }
  ExactProgram program(patterns, targets, counted);
  std::vector<int> proof;
  if (!program.inseparable(proof, solves)) {
    return {};
  }
  int known_separable = 0;
  int end = proof.back();
  // The first known_separable columns can be separated, the first end cannot. With end 10, a proof
  // {1, 2, 4} found at middle 5 moves end to 4 at once; if 2 and 3 then prove separable, the
  // search stops at 4.
  while (end - known_separable > 1) {
    const int middle = known_separable + (end - known_separable) / 2;
    for (int j = 1; j <= columns; ++j) {
      program.set_active(j, j <= middle);
    }
    std::vector<int> found;
    if (program.inseparable(found, solves)) {
      proof = found;
      end = proof.back();
    } else {
      known_separable = middle;
    }
  }
  std::vector<bool> kept(static_cast<std::size_t>(columns) + 1, false);
  // The last solve may have left a shorter run active, so the filter starts by restoring columns 1
  // ... end.
  for (int j = 1; j <= columns; ++j) {
    kept[static_cast<std::size_t>(j)] = j <= end;
    program.set_active(j, j <= end);
  }
  // Column end needs no trial, since the run without it is separable.
  for (int j = end - 1; j >= 1; --j) {
    kept[static_cast<std::size_t>(j)] = false;
    program.set_active(j, false);
    // The proof does not use this column and still holds without it.
    if (!std::binary_search(proof.begin(), proof.end(), j)) {
      continue;
    }
    std::vector<int> found;
    if (program.inseparable(found, solves)) {
      proof = found;
    } else {
      // Without this column the rest can be separated, so it belongs to the conflict; the old
      // proof stays valid once it is active again.
      kept[static_cast<std::size_t>(j)] = true;
      program.set_active(j, true);
    }
  }
  std::vector<int> conflict;
  for (int j = 1; j <= end; ++j) {
    if (kept[static_cast<std::size_t>(j)]) {
      conflict.push_back(counted[static_cast<std::size_t>(j - 1)]);
    }
  }
  return conflict;
}

}  // namespace bench
