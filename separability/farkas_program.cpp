#include "separability/farkas_program.h"

#include <algorithm>
#include <chrono>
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

// How far below a column's largest value, in powers of two, the program in
// shifted scales still holds a value.
constexpr int SHIFTED_RANGE = 80;

// How many vectors of scales answer_from_shifted keeps: the more of them,
// the fewer decisions are left to the exact simplex, at one floating solve
// a try (docs/design.md).
constexpr std::size_t SCALES_KEPT = 16;
// The scales tried before the exact simplex from the last proof: nearly
// every decision that the shifted program answers, it answers in one of the
// first three.
constexpr std::size_t FIRST_SCALES = 3;

// The bits of a weight's magnitude: 0 for 0.
int bits_of(std::int64_t w) {
  const std::uint64_t magnitude =
      w < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(w) : static_cast<std::uint64_t>(w);
  return magnitude == 0 ? 0 : 64 - __builtin_clzll(magnitude);
}
int bits_of(const std::string& w) {
  const std::size_t digits = w.size() - (w.starts_with('-') ? 1 : 0);
  return w == "0" ? 0 : static_cast<int>(static_cast<double>(digits) * 3.3219280948873623) + 1;
}

// Adds the time from its making to its end to `seconds`.
class Stopwatch {
 public:
  explicit Stopwatch(double& seconds)
      : seconds_(seconds), start_(std::chrono::steady_clock::now()) {}
  ~Stopwatch() {
    seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  Stopwatch(const Stopwatch&) = delete;
  Stopwatch& operator=(const Stopwatch&) = delete;

 private:
  double& seconds_;
  std::chrono::steady_clock::time_point start_;
};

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
  // The last try in the program's own scales: tolerances a thousand times
  // tighter than GLPK's own on the bounds and reduced costs.
  tight_parm_ = float_parm_;
  tight_parm_.tol_bnd = 1e-10;
  tight_parm_.tol_dj = 1e-10;
  tight_parm_.tol_piv = 1e-12;
  // A solve in shifted scales that answers took at most 3 iterations per
  // row and column and 101 ms on chains of up to 201 links; one that goes
  // on cycles at 0.3 to 0.7 ms an iteration and never answered (docs/design.md).
  // It is cut off after 3 iterations per row and column, or 200 ms.
  shifted_parm_ = tight_parm_;
  shifted_parm_.it_lim = 3 * (n + 1 + columns) + 500;
  shifted_parm_.tm_lim = std::min(float_parm_.tm_lim, 200);
}

void FarkasProgram::build_program() {
  lp_ = fill_program(nullptr);
}

glp_prob* FarkasProgram::fill_program(std::vector<int>* shifts) const {
  const int n = patterns_.n;
  const int columns = static_cast<int>(counted_.size());
  std::vector<int> index(static_cast<std::size_t>(n) + 2);
  std::vector<double> value(static_cast<std::size_t>(n) + 2);
  glp_prob* lp = nullptr;
  guarded_solver_call([&] {
    lp = glp_create_prob();
    glp_set_obj_dir(lp, GLP_MAX);
    glp_add_rows(lp, n + 1);
    for (int i = 1; i <= n; ++i) {
      glp_set_row_bnds(lp, i, GLP_FX, 0.0, 0.0);
    }
    glp_set_row_bnds(lp, n + 1, GLP_UP, 0.0, 1.0);
    if (columns > 0) {
      glp_add_cols(lp, columns);
    }
    for (int j = 1; j <= columns; ++j) {
      const bool one = target_of_column(j) == 1;
      const std::span<const trainset::PatternValue> x = patterns_.pattern(pattern_of_column(j));
      // In shifted scales, value i of the column is x[i] * 2^(e[i] - shift),
      // the shift making the largest about 1; values far below it are left
      // out, as a double would lose them in any sum with the largest.
      int shift = 0;
      if (shifts != nullptr) {
        bool first = true;
        for (int i = 0; i < n; ++i) {
          if (x[static_cast<std::size_t>(i)] != 0) {
            const int top = row_exponent_[static_cast<std::size_t>(i)] +
                            std::ilogb(static_cast<double>(x[static_cast<std::size_t>(i)])) + 1;
            shift = first ? top : std::max(shift, top);
            first = false;
          }
        }
        (*shifts)[static_cast<std::size_t>(j)] = std::max(shift, 0);
        shift = std::max(shift, 0);
      }
      int length = 0;
      for (int i = 1; i <= n; ++i) {
        const auto v = x[static_cast<std::size_t>(i - 1)];
        if (v == 0) {
          continue;
        }
        double entry = (one ? 1.0 : -1.0) * v;
        if (shifts != nullptr) {
          const int exponent = row_exponent_[static_cast<std::size_t>(i - 1)] - shift;
          if (exponent < -SHIFTED_RANGE) {
            continue;
          }
          entry = std::ldexp(entry, exponent);
        }
        ++length;
        index[static_cast<std::size_t>(length)] = i;
        value[static_cast<std::size_t>(length)] = entry;
      }
      if (one) {
        ++length;
        index[static_cast<std::size_t>(length)] = n + 1;
        value[static_cast<std::size_t>(length)] = 1.0;
      }
      glp_set_mat_col(lp, j, length, index.data(), value.data());
      glp_set_col_bnds(lp, j, active(j) ? GLP_LO : GLP_FX, 0.0, 0.0);
      glp_set_obj_coef(lp, j, 1.0);
    }
  });
  return lp;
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
  Answer answer = decide_current(weights, work);
  if (!answer.separable) {
    last_proof_ = answer.proof;
  }
  return answer;
}

FarkasProgram::Answer FarkasProgram::decide_current(Weights weights, SolveWork& work) {
  ++work.decisions;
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
  //
  // Where the weights grow by such ratios that no floating solve of the
  // program in its own scales finds the right basis (chains of more than
  // 68 links: nearly every decision), the program is solved in the scales of
  // earlier exact weights (answer_from_shifted); once a decision has needed
  // that, the next ones try it first.
  //
  // In the deletion filter, where the last proof has lost only the column
  // just left out, the exact simplex started from that proof's columns
  // mostly takes a pivot or a few, against a dozen floating solves that
  // fail first on the decisions that reach it (docs/design.md): once the
  // most useful scales have not answered, it decides.
  //
  // Once a decision has needed the shifted program, the program in its own
  // scales is not solved again: on chains of 71 to 201 links its solves
  // took a quarter to a half of the check and answered none of those
  // decisions, where the exact simplex after the shifted solves decides
  // each in a few pivots to a few hundred (docs/design.md).
  shifted_optimum_ = false;
  if (hard_) {
    if (answer_from_shifted(0, FIRST_SCALES, answer, work)) {
      ++work.shifted_answers;
      note_scales(answer);
      return answer;
    }
    if (weights == Weights::not_needed && near_last_proof()) {
      return exact_answer(weights, false, work);
    }
    if (answer_from_shifted(FIRST_SCALES, SCALES_KEPT, answer, work)) {
      ++work.shifted_answers;
      note_scales(answer);
      return answer;
    }
    return exact_answer(weights, false, work);
  }
  const bool warm_optimum = optimal(solve_float(float_parm_, work));
  if (warm_optimum && answer_from_float(answer, work)) {
    hard_ = false;
    return answer;
  }
  const bool fresh_optimum = solve_fresh(work);
  if (fresh_optimum && answer_from_float(answer, work)) {
    hard_ = false;
    return answer;
  }
  const bool optimum = warm_optimum || fresh_optimum;
  if (answer_from_scaled(answer, work)) {
    ++work.scaled_answers;
    hard_ = false;
    return answer;
  }
  // A floating basis that proves nothing on patterns in near pairs may be
  // right with tighter tolerances from the standard basis, far sooner than
  // the exact simplex decides (docs/design.md).
  guarded_solver_call([&] { glp_std_basis(lp_); });
  if (optimal(solve_float(tight_parm_, work)) && answer_from_float(answer, work)) {
    ++work.tight_answers;
    hard_ = false;
    return answer;
  }
  hard_ = true;
  if (!shifted_optimum_ && answer_from_shifted(0, SCALES_KEPT, answer, work)) {
    ++work.shifted_answers;
    note_scales(answer);
    return answer;
  }
  // Where the floating solver found no optimum (a solve cut off), its
  // basis is no start at all.
  return exact_answer(weights, optimum && patterns_.n + 1 >= WARM_START_ROWS, work);
}

FarkasProgram::Answer FarkasProgram::exact_answer(Weights weights, bool floating_start,
                                                  SolveWork& work) {
  // Where no weights are wanted the exact simplex starts from the last
  // proof's columns where it has lost at most the column just left out, or
  // else from a floating basis: the shifted program's optimum, nearer the
  // exact one on the programs that reach it, or else the unscaled
  // program's where it is large enough for reaching it (a pivot for each
  // of its columns) to pay: on programs of near pairs it saves most of the
  // pivots from the artificial basis, while on the smaller programs of
  // chains among random patterns it made the check slower (docs/design.md).
  Start start = Start::none;
  if (weights == Weights::not_needed) {
    if (near_last_proof()) {
      start = Start::proof;
    } else if (shifted_optimum_) {
      start = Start::shifted;
    } else if (floating_start) {
      start = Start::floating;
    }
  }
  Answer answer = decide_by_last_resort(start, work);
  note_scales(answer);
  return answer;
}

void FarkasProgram::note_scales(const Answer& answer) {
  if (!answer.separable) {
    return;
  }
  const int n = patterns_.n;
  std::vector<int> bits(static_cast<std::size_t>(n), 0);
  int least = -1;
  for (int i = 0; i < n; ++i) {
    const int b = answer.weights.empty() ? bits_of(answer.wide_weights[static_cast<std::size_t>(i)])
                                         : bits_of(answer.weights[static_cast<std::size_t>(i)]);
    bits[static_cast<std::size_t>(i)] = b;
    if (b > 0 && (least < 0 || b < least)) {
      least = b;
    }
  }
  if (least < 0) {
    return;
  }
  // A weight of 0 is given the scale of the least other one.
  for (int& b : bits) {
    b = b == 0 ? 0 : b - least;
  }
  scales_.insert(scales_.begin(), std::move(bits));
  if (scales_.size() > SCALES_KEPT) {
    scales_.resize(SCALES_KEPT);
  }
}

bool FarkasProgram::near_last_proof() const {
  int left_out = 0;
  for (const int j : last_proof_) {
    left_out += active(j) ? 0 : 1;
  }
  return !last_proof_.empty() && left_out <= 1;
}

bool FarkasProgram::answer_from_shifted(std::size_t first, std::size_t end, Answer& answer,
                                        SolveWork& work) {
  if (scales_.size() <= first) {
    return false;
  }
  // Neither GLPK's factors of the program in its own scales nor the shifted
  // program is held while the other is solved or its answer made exact.
  release_factors();
  bool any_optimum = shifted_optimum_;
  for (std::size_t t = first; t < std::min(end, scales_.size()); ++t) {
    row_exponent_ = scales_[t];
    if (answer_from_scales(answer, work)) {
      std::rotate(scales_.begin(), scales_.begin() + static_cast<std::ptrdiff_t>(t),
                  scales_.begin() + static_cast<std::ptrdiff_t>(t) + 1);
      return true;
    }
    any_optimum = any_optimum || shifted_optimum_;
  }
  shifted_optimum_ = any_optimum;
  return false;
}

bool FarkasProgram::answer_from_scales(Answer& answer, SolveWork& work) {
  const int n = patterns_.n;
  std::vector<int> shifts(static_cast<std::size_t>(columns()) + 1, 0);
  glp_prob* const lp = fill_program(&shifts);
  ++work.float_solves;
  int ret = 0;
  {
    const Stopwatch watch(work.float_seconds);
    guarded_solver_call([&] { ret = glp_simplex(lp, &shifted_parm_); });
  }
  shifted_optimum_ = ret == 0 && glp_get_status(lp) == GLP_OPT;
  const bool separable = glp_get_obj_val(lp) < 0.5;
  if (!shifted_optimum_) {
    guarded_solver_call([&] { glp_delete_prob(lp); });
    return false;
  }
  // The row duals of a separable optimum: weights in shifted scales.
  std::vector<double> duals;
  if (separable) {
    for (int i = 1; i <= n; ++i) {
      duals.push_back(glp_get_row_dual(lp, i));
    }
  }
  // The basis, right or not, is the exact simplex's start where this
  // solve proves nothing (docs/design.md).
  shifted_basis_.rows.clear();
  shifted_basis_.patterns.clear();
  std::vector<int> tight_shifts;
  for (int i = 1; i <= n + 1; ++i) {
    if (glp_get_row_stat(lp, i) == GLP_BS) {
      shifted_basis_.rows.push_back(i - 1);
    }
  }
  for (int j = 1; j <= columns(); ++j) {
    if (glp_get_col_stat(lp, j) == GLP_BS) {
      shifted_basis_.patterns.push_back(pattern_of_column(j));
      tight_shifts.push_back(shifts[static_cast<std::size_t>(j)]);
    }
  }
  guarded_solver_call([&] { glp_delete_prob(lp); });
  if (!shifted_optimum_) {
    return false;
  }

  const Stopwatch watch(work.exact_reading_seconds);
  try {
    if (separable) {
      // The duals rounded to a double's precision and scaled back
      // (w[i] = dual[i] * 2^e[i]) mostly separate already, checked at a
      // fraction of the cost of the basis solved exactly (docs/design.md).
      if (std::optional<ExactWeights> w = rounded_shifted_duals(duals)) {
        answer.separable = true;
        answer.weights = std::move(w->small);
        answer.wide_weights = std::move(w->decimal);
        return true;
      }
      // The inputs whose rows are not basic are free; the limit row's dual
      // is free where its row is not basic.
      std::vector<int> free_inputs;
      bool limit_row = true;
      std::size_t basic_row = 0;
      for (int i = 0; i <= n; ++i) {
        const bool basic =
            basic_row < shifted_basis_.rows.size() && shifted_basis_.rows[basic_row] == i;
        basic_row += basic ? 1 : 0;
        if (i < n && !basic) {
          free_inputs.push_back(i);
        }
        if (i == n) {
          limit_row = !basic;
        }
      }
      std::optional<ExactWeights> w =
          basis_weights(patterns_, targets_, shifted_basis_.patterns, free_inputs, limit_row,
                        active_patterns(), tight_shifts);
      if (!w) {
        return false;
      }
      answer.separable = true;
      answer.weights = std::move(w->small);
      answer.wide_weights = std::move(w->decimal);
      return true;
    }
    std::vector<int> candidates;
    for (const int k : shifted_basis_.patterns) {
      if (active(column_of_pattern(k))) {
        candidates.push_back(k);
      }
    }
    const std::optional<std::vector<int>> conflict =
        conflict_within(patterns_, targets_, candidates);
    if (!conflict) {
      return false;
    }
    for (const int k : *conflict) {
      answer.proof.push_back(column_of_pattern(k));
    }
    return true;
  } catch (const std::bad_alloc&) {
    throw system::out_of_memory(system::where::memory_solver);
  }
}

std::optional<ExactWeights> FarkasProgram::rounded_shifted_duals(
    const std::vector<double>& duals) const {
  double largest = 0.0;
  for (const double d : duals) {
    largest = std::max(largest, std::fabs(d));
  }
  if (!(largest > 0.0) || !std::isfinite(largest)) {
    return std::nullopt;
  }
  // The largest dual becomes about 2^52.
  const int scale = 51 - std::ilogb(largest);
  std::vector<std::int64_t> mantissas(duals.size());
  for (const double sign : {1.0, -1.0}) {
    for (std::size_t i = 0; i < duals.size(); ++i) {
      mantissas[i] = std::llround(sign * std::ldexp(duals[i], scale));
    }
    if (std::optional<ExactWeights> w =
            scaled_weights(patterns_, targets_, mantissas, row_exponent_, active_patterns())) {
      return w;
    }
  }
  return std::nullopt;
}

bool FarkasProgram::answer_from_float(Answer& answer, SolveWork& work) {
  const Stopwatch watch(work.exact_reading_seconds);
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

int FarkasProgram::solve_float(const glp_smcp& parm, SolveWork& work) {
  ++work.float_solves;
  int ret = 0;
  {
    const Stopwatch watch(work.float_seconds);
    guarded_solver_call([&] { ret = glp_simplex(lp_, &parm); });
  }
  if (ret == GLP_EITLIM || ret == GLP_ETMLIM) {
    ++work.float_limits;
  }
  return ret;
}

bool FarkasProgram::optimal(int ret) const {
  return ret == 0 && glp_get_status(lp_) == GLP_OPT;
}

bool FarkasProgram::solve_fresh(SolveWork& work) {
  if (fresh_cut_off_) {
    return false;
  }
  guarded_solver_call([&] { glp_std_basis(lp_); });
  const int ret = solve_float(fresh_parm_, work);
  fresh_cut_off_ = ret == GLP_EITLIM || ret == GLP_ETMLIM;
  return optimal(ret);
}

bool FarkasProgram::answer_from_scaled(Answer& answer, SolveWork& work) {
  guarded_solver_call([&] {
    glp_scale_prob(lp_, GLP_SF_GM);
    glp_std_basis(lp_);
  });
  const bool found = optimal(solve_float(float_parm_, work)) && answer_from_float(answer, work);
  guarded_solver_call([&] { glp_unscale_prob(lp_); });
  return found;
}

FarkasProgram::Answer FarkasProgram::decide_by_last_resort(Start from, SolveWork& work) {
  ++work.last_resorts;
  const Stopwatch watch(work.exact_simplex_seconds);
  const bool from_basis = from != Start::none;
  StartingBasis start;
  if (from == Start::proof) {
    for (const int j : last_proof_) {
      start.patterns.push_back(pattern_of_column(j));
    }
  } else if (from == Start::shifted) {
    start = shifted_basis_;
  } else if (from == Start::floating) {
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
  // GLPK's factors are let go while the exact simplex pivots.
  release_factors();
  ExactDecision decision;
  try {
    const bool first = !exact_search_;
    if (first) {
      exact_search_ = std::make_unique<ExactSearch>(patterns_, targets_, counted_);
    }
    std::vector<bool> on(static_cast<std::size_t>(columns()));
    for (int j = 1; j <= columns(); ++j) {
      on[static_cast<std::size_t>(j - 1)] = active(j);
    }
    // Once the search has its exact simplex, only a proof is worth steering
    // it toward: the other starts are farther than where it is.
    const bool steer = first || from == Start::proof;
    decision = exact_search_->decide(on, from_basis && steer ? &start : nullptr);
  } catch (const std::bad_alloc&) {
    throw system::out_of_memory(system::where::memory_solver);
  }
  work.exact_pivots += decision.pivots;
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
