#include "separability/farkas_program.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numeric>
#include <string>

#include "separability/conflict_certificate.h"
#include "separability/exact_simplex.h"
#include "separability/exact_witness.h"
#include "separability/solver_memory.h"

namespace trainers::separability {
namespace {

// Rows of the program from which the exact simplex starts from the floating
// basis (see decide).
constexpr int WARM_START_ROWS = 100;

}  // namespace

FarkasProgram::FarkasProgram(const trainset::PatternMatrix& patterns,
                             std::span<const trainset::PatternValue> targets,
                             std::vector<int> counted, SolveBounds bounds)
    : patterns_(patterns),
      targets_(targets),
      counted_(std::move(counted)),
      active_(counted_.size() + 1, true),
      lp_(nullptr) {
  build_program();
  const int n = patterns.n;
  const int columns = static_cast<int>(counted_.size());
  // A floating solve of a degenerate program can cycle for ever; it is cut
  // off well beyond what an honest solve of this size takes (a few hundred
  // iterations from the standard basis, a few from a warm one), and in time.
  glp_init_smcp(&float_parm_);
  float_parm_.msg_lev = GLP_MSG_OFF;
  float_parm_.presolve = GLP_OFF;
  float_parm_.it_lim = bounds.float_per_line * (n + 1 + columns) + bounds.base;
  float_parm_.tm_lim = bounds.float_milliseconds;
  // The second try takes another path through a degenerate vertex: the
  // textbook pricing and ratio test instead of the steepest edge and Harris'.
  fresh_parm_ = float_parm_;
  fresh_parm_.pricing = GLP_PT_STD;
  fresh_parm_.r_test = GLP_RT_STD;
}

void FarkasProgram::build_program() {
  const int n = patterns_.n;
  const int columns = static_cast<int>(counted_.size());
  std::vector<int> index(static_cast<std::size_t>(n) + 2);
  std::vector<double> value(static_cast<std::size_t>(n) + 2);
  guarded_solver_call([&] {
    lp_ = glp_create_prob();
    glp_set_obj_dir(lp_, GLP_MAX);
    glp_add_rows(lp_, n + 1);
    for (int i = 1; i <= n; ++i) {
      glp_set_row_bnds(lp_, i, GLP_FX, 0.0, 0.0);
    }
    glp_set_row_bnds(lp_, n + 1, GLP_UP, 0.0, 1.0);
    if (columns > 0) {
      glp_add_cols(lp_, columns);
    }
    for (int j = 1; j <= columns; ++j) {
      const bool one = target_of_column(j) == 1;
      const std::span<const trainset::PatternValue> x = patterns_.pattern(pattern_of_column(j));
      int length = 0;
      for (int i = 1; i <= n; ++i) {
        if (x[static_cast<std::size_t>(i - 1)] != 0) {
          ++length;
          index[static_cast<std::size_t>(length)] = i;
          value[static_cast<std::size_t>(length)] = (one ? 1.0 : -1.0) * x[i - 1];
        }
      }
      if (one) {
        ++length;
        index[static_cast<std::size_t>(length)] = n + 1;
        value[static_cast<std::size_t>(length)] = 1.0;
      }
      glp_set_mat_col(lp_, j, length, index.data(), value.data());
      glp_set_col_bnds(lp_, j, active(j) ? GLP_LO : GLP_FX, 0.0, 0.0);
      glp_set_obj_coef(lp_, j, 1.0);
    }
  });
}

FarkasProgram::~FarkasProgram() {
  if (lp_ != nullptr && !solver_state_lost()) {
    glp_delete_prob(lp_);
  }
}

void FarkasProgram::set_active(int j, bool on) {
  if (active_[static_cast<std::size_t>(j)] == on) {
    return;
  }
  active_[static_cast<std::size_t>(j)] = on;
  glp_set_col_bnds(lp_, j, on ? GLP_LO : GLP_FX, 0.0, 0.0);
}

FarkasProgram::Answer FarkasProgram::decide(Weights weights, SolveWork& work) {
  Answer answer;
  bool any_one = false;
  for (int j = 1; j <= columns(); ++j) {
    any_one = any_one || (active(j) && target_of_column(j) == 1);
  }
  if (!any_one) {
    // Nothing has to fire: the zero weights separate.
    answer.separable = true;
    answer.weights.assign(static_cast<std::size_t>(patterns_.n), 0);
    return answer;
  }

  // The floating solver's answer, made exact where that is cheap (see
  // answer_from_float). A floating basis that proves nothing exactly may
  // still be one solve from one that does, so the floating solver tries
  // once more from the standard basis, by the other pricing and ratio test,
  // and then on the program scaled, which on patterns in near pairs finds
  // the right basis where the unscaled program does not. Where its optimum
  // still proves nothing, or it found none (a solve that cycles, cut off),
  // the program is one the floating solver gets wrong (weights that grow by
  // large ratios): the exact simplex decides it, which on such programs
  // takes a fraction of GLPK's rational simplex's time (docs/design.md).
  const bool optimum = solve_float(work);
  if (optimum && answer_from_float(answer, work)) {
    return answer;
  }
  ++work.float_solves;
  int ret = 0;
  guarded_solver_call([&] {
    glp_std_basis(lp_);
    ret = glp_simplex(lp_, &fresh_parm_);
  });
  if (ret == 0 && glp_get_status(lp_) == GLP_OPT && answer_from_float(answer, work)) {
    return answer;
  }
  if (answer_from_scaled(answer, work)) {
    ++work.scaled_answers;
    return answer;
  }
  // The floating basis is a start for the exact simplex where no weights
  // are wanted and the program is large enough for its factorisation (m
  // pivots) to pay: on programs of near pairs it saves most of the pivots
  // from the artificial basis, while on the smaller programs of chains
  // among random patterns it made the check slower (docs/design.md). Where
  // the floating solver found no optimum (a solve cut off), its basis is no
  // start at all.
  return decide_by_last_resort(
      optimum && weights == Weights::not_needed && patterns_.n + 1 >= WARM_START_ROWS, work);
}

bool FarkasProgram::answer_from_float(Answer& answer, SolveWork& work) {
  if (glp_get_obj_val(lp_) < 0.5) {
    if (std::optional<std::vector<std::int64_t>> w = rounded_duals()) {
      answer.separable = true;
      answer.weights = std::move(*w);
      return true;
    }
    if (std::optional<ExactWeights> w = exact_basis_weights()) {
      ++work.basis_weights;
      answer.separable = true;
      answer.weights = std::move(w->small);
      answer.wide_weights = std::move(w->decimal);
      return true;
    }
    ++work.basis_misses;
    return false;
  }
  if (std::optional<std::vector<int>> proof = certified_proof()) {
    ++work.proof_certificates;
    answer.proof = std::move(*proof);
    return true;
  }
  ++work.proof_misses;
  return false;
}

void FarkasProgram::release_factors() {
  guarded_solver_call([&] {
    glp_prob* const copy = glp_create_prob();
    glp_copy_prob(copy, lp_, GLP_OFF);
    glp_delete_prob(lp_);
    lp_ = copy;
  });
}

std::vector<int> FarkasProgram::basic_active_columns() const {
  std::vector<int> basic;
  std::vector<int> all;
  for (int j = 1; j <= columns(); ++j) {
    if (active(j)) {
      all.push_back(j);
      if (glp_get_col_stat(lp_, j) == GLP_BS) {
        basic.push_back(j);
      }
    }
  }
  return basic.empty() ? all : basic;
}

trainset::PatternValue FarkasProgram::target_of_column(int j) const {
  return targets_[static_cast<std::size_t>(pattern_of_column(j) - 1)];
}

bool FarkasProgram::solve_float(SolveWork& work) {
  for (const glp_smcp* parm : {&float_parm_, &fresh_parm_}) {
    ++work.float_solves;
    int ret = 0;
    guarded_solver_call([&] { ret = glp_simplex(lp_, parm); });
    if (ret == 0 && glp_get_status(lp_) == GLP_OPT) {
      return true;
    }
    if (ret == GLP_EITLIM || ret == GLP_ETMLIM) {
      ++work.float_limits;
    }
    guarded_solver_call([&] { glp_std_basis(lp_); });
  }
  return false;
}

bool FarkasProgram::answer_from_scaled(Answer& answer, SolveWork& work) {
  ++work.float_solves;
  int ret = 0;
  guarded_solver_call([&] {
    glp_scale_prob(lp_, GLP_SF_GM);
    glp_std_basis(lp_);
    ret = glp_simplex(lp_, &float_parm_);
  });
  const bool found = ret == 0 && glp_get_status(lp_) == GLP_OPT && answer_from_float(answer, work);
  guarded_solver_call([&] { glp_unscale_prob(lp_); });
  return found;
}

FarkasProgram::Answer FarkasProgram::decide_by_last_resort(bool from_basis, SolveWork& work) {
  ++work.last_resorts;
  const std::vector<int> subset = active_patterns();
  StartingBasis start;
  if (from_basis) {
    // The rows and columns of the floating basis are those of the exact
    // simplex's program: the slack of the limit row is its artificial.
    for (int i = 1; i <= patterns_.n + 1; ++i) {
      if (glp_get_row_stat(lp_, i) == GLP_BS) {
        start.rows.push_back(i - 1);
      }
    }
    for (int j = 1; j <= columns(); ++j) {
      if (glp_get_col_stat(lp_, j) == GLP_BS) {
        start.patterns.push_back(pattern_of_column(j));
      }
    }
  }
  // The exact simplex's numbers and GLPK's factors are not held together
  // either.
  release_factors();
  ExactDecision decision;
  try {
    decision = decide_exactly(patterns_, targets_, subset, from_basis ? &start : nullptr);
  } catch (const std::bad_alloc&) {
    throw system::out_of_memory(system::where::memory_solver);
  }
  if (decision.warm) {
    ++work.warm_starts;
  }
  Answer answer;
  answer.separable = decision.separable;
  answer.weights = std::move(decision.weights);
  answer.wide_weights = std::move(decision.wide_weights);
  for (const int k : decision.proof) {
    answer.proof.push_back(column_of_pattern(k));
  }
  return answer;
}

std::optional<std::vector<std::int64_t>> FarkasProgram::rounded_duals() const {
  const int n = patterns_.n;
  std::vector<double> dual(static_cast<std::size_t>(n));
  double largest = 0.0;
  for (int i = 1; i <= n; ++i) {
    dual[static_cast<std::size_t>(i - 1)] = glp_get_row_dual(lp_, i);
    largest = std::max(largest, std::fabs(dual[static_cast<std::size_t>(i - 1)]));
  }
  if (!(largest > 0.0) || !std::isfinite(largest)) {
    return std::nullopt;
  }
  std::vector<std::int64_t> w(static_cast<std::size_t>(n));
  for (const int bits : {24, 40, 56, 62}) {
    // The largest component becomes about 2^bits, below 2^63.
    const int scale = bits - 1 - std::ilogb(largest);
    for (const double sign : {1.0, -1.0}) {
      for (int i = 0; i < n; ++i) {
        w[static_cast<std::size_t>(i)] =
            std::llround(sign * std::ldexp(dual[static_cast<std::size_t>(i)], scale));
      }
      if (separates_active(w)) {
        std::int64_t common = 0;
        for (const std::int64_t c : w) {
          common = std::gcd(common, c);
        }
        if (common > 1) {
          for (std::int64_t& c : w) {
            c /= common;
          }
        }
        return w;
      }
    }
  }
  return std::nullopt;
}

bool FarkasProgram::separates_active(std::span<const std::int64_t> w) const {
  for (int j = 1; j <= columns(); ++j) {
    if (active(j) &&
        !on_its_side(exact_dot(patterns_.pattern(pattern_of_column(j)), w), target_of_column(j))) {
      return false;
    }
  }
  return true;
}

std::optional<ExactWeights> FarkasProgram::exact_basis_weights() const {
  const int n = patterns_.n;
  std::vector<int> tight;
  for (int j = 1; j <= columns(); ++j) {
    if (glp_get_col_stat(lp_, j) == GLP_BS) {
      tight.push_back(pattern_of_column(j));
    }
  }
  std::vector<int> free_inputs;
  for (int i = 1; i <= n; ++i) {
    if (glp_get_row_stat(lp_, i) != GLP_BS) {
      free_inputs.push_back(i - 1);
    }
  }
  const bool limit_row = glp_get_row_stat(lp_, n + 1) != GLP_BS;
  try {
    return basis_weights(patterns_, targets_, tight, free_inputs, limit_row, active_patterns());
  } catch (const std::bad_alloc&) {
    throw system::out_of_memory(system::where::memory_solver);
  }
}

std::optional<std::vector<int>> FarkasProgram::certified_proof() {
  std::vector<int> candidates;
  for (const int j : basic_active_columns()) {
    candidates.push_back(pattern_of_column(j));
  }
  // The null space is computed without GLPK's program held beside it: on
  // the whole program of a large set the two together were the check's
  // peak (19 MiB on 255 patterns of 254 values). What is kept is the basis,
  // and the program is built again from the patterns once it is known.
  std::vector<int> row_status(static_cast<std::size_t>(patterns_.n) + 2);
  std::vector<int> column_status(static_cast<std::size_t>(columns()) + 1);
  for (int i = 1; i <= patterns_.n + 1; ++i) {
    row_status[static_cast<std::size_t>(i)] = glp_get_row_stat(lp_, i);
  }
  for (int j = 1; j <= columns(); ++j) {
    column_status[static_cast<std::size_t>(j)] = glp_get_col_stat(lp_, j);
  }
  guarded_solver_call([&] { glp_delete_prob(lp_); });
  lp_ = nullptr;
  std::optional<std::vector<int>> conflict;
  try {
    conflict = conflict_within(patterns_, targets_, candidates);
  } catch (const std::bad_alloc&) {
    throw system::out_of_memory(system::where::memory_solver);
  }
  build_program();
  guarded_solver_call([&] {
    for (int i = 1; i <= patterns_.n + 1; ++i) {
      glp_set_row_stat(lp_, i, row_status[static_cast<std::size_t>(i)]);
    }
    for (int j = 1; j <= columns(); ++j) {
      glp_set_col_stat(lp_, j, column_status[static_cast<std::size_t>(j)]);
    }
  });
  if (!conflict) {
    return std::nullopt;
  }
  std::vector<int> proof;
  for (const int k : *conflict) {
    proof.push_back(column_of_pattern(k));
  }
  return proof;
}

int FarkasProgram::column_of_pattern(int k) const {
  // Columns are numbered in the ascending order of their patterns.
  return static_cast<int>(std::lower_bound(counted_.begin(), counted_.end(), k) -
                          counted_.begin()) +
         1;
}

std::vector<int> FarkasProgram::active_patterns() const {
  std::vector<int> subset;
  for (int j = 1; j <= columns(); ++j) {
    if (active(j)) {
      subset.push_back(pattern_of_column(j));
    }
  }
  return subset;
}

}  // namespace trainers::separability
