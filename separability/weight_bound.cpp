#include "separability/weight_bound.h"

#include <glpk.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <vector>

#include "separability/exact_witness.h"
#include "separability/flint_numbers.h"
#include "separability/solver_memory.h"

namespace trainers::separability {
namespace {

// The first part of the set bounded on its own, in patterns; each next one
// twice as large. A chain needs two links beyond 16 bits and five beyond
// the delta rule's 2^53 / 10, so the first part reaches either where the
// order puts a chain's first links first.
constexpr std::size_t FIRST_PART = 8;

// GLPK's rational simplex reads its values as doubles to choose its pivots,
// and stops with an internal error (which the guard takes for a lack of
// memory) where one is beyond their range: a chain of 72 links alone has
// values near 32767^-72, below 2^-1074. Every value of a basis
// is a quotient of determinants of the program's rows, each at most the
// product of the lengths of its rows (Hadamard's bound), so a program whose
// rows' lengths multiply to at most 2^EXACT_BITS keeps them in range, with
// room for the sums of a few hundred such terms.
constexpr double EXACT_BITS = 900;

// The program of the bound, over the columns w[1 ... n] (each in -1 ... 1)
// and m (at least 0), maximising m: one row for each counted pattern,
// w·x - m >= 0 for target 1 and w·x <= 0 for target 0. Its optimum is
// 1 / t of the program in weight_bound.h, with the same duals, on a basis
// of one row a pattern instead of one more for each bound of a weight,
// which keeps GLPK's rational simplex fast enough to use. Deleted with its
// object, unless a failure inside GLPK freed it already.
class BoundProgram {
 public:
  // The program of the patterns `part` (1-based, each counted).
  BoundProgram(const trainset::PatternMatrix& patterns,
               std::span<const trainset::PatternValue> targets, std::span<const int> part)
      : patterns_(patterns), counted_(part.begin(), part.end()) {
    const int n = patterns.n;
    for (const int k : counted_) {
      one_.push_back(targets[static_cast<std::size_t>(k - 1)] == 1);
    }
    const int m = static_cast<int>(counted_.size());
    std::vector<int> index(static_cast<std::size_t>(n) + 2);
    std::vector<double> value(static_cast<std::size_t>(n) + 2);
    guarded_solver_call([&] {
      lp_ = glp_create_prob();
      glp_set_obj_dir(lp_, GLP_MAX);
      glp_add_cols(lp_, n + 1);
      for (int i = 1; i <= n; ++i) {
        glp_set_col_bnds(lp_, i, GLP_DB, -1.0, 1.0);
      }
      glp_set_col_bnds(lp_, n + 1, GLP_LO, 0.0, 0.0);
      glp_set_obj_coef(lp_, n + 1, 1.0);
      glp_add_rows(lp_, m);
      for (int r = 1; r <= m; ++r) {
        const int k = counted_[static_cast<std::size_t>(r - 1)];
        const bool one = targets[static_cast<std::size_t>(k - 1)] == 1;
        const std::span<const trainset::PatternValue> x = patterns.pattern(k);
        int length = 0;
        for (int i = 1; i <= n; ++i) {
          if (x[static_cast<std::size_t>(i - 1)] != 0) {
            ++length;
            index[static_cast<std::size_t>(length)] = i;
            value[static_cast<std::size_t>(length)] = x[static_cast<std::size_t>(i - 1)];
          }
        }
        if (one) {
          ++length;
          index[static_cast<std::size_t>(length)] = n + 1;
          value[static_cast<std::size_t>(length)] = -1.0;
        }
        glp_set_mat_row(lp_, r, length, index.data(), value.data());
        glp_set_row_bnds(lp_, r, one ? GLP_LO : GLP_UP, 0.0, 0.0);
      }
    });
  }
  ~BoundProgram() {
    if (lp_ != nullptr && !solver_state_lost()) {
      glp_delete_prob(lp_);
    }
  }
  BoundProgram(const BoundProgram&) = delete;
  BoundProgram& operator=(const BoundProgram&) = delete;

  // The floating simplex, scaled, from the standard basis, for at most
  // `milliseconds`; true when it left a basis to read.
  bool solve_float(int milliseconds) {
    glp_smcp parm;
    glp_init_smcp(&parm);
    parm.msg_lev = GLP_MSG_OFF;
    parm.presolve = GLP_OFF;
    parm.tm_lim = milliseconds;
    int ret = 0;
    guarded_solver_call([&] {
      glp_scale_prob(lp_, GLP_SF_AUTO);
      glp_adv_basis(lp_, 0);
      ret = glp_simplex(lp_, &parm);
      glp_unscale_prob(lp_);
    });
    return ret == 0 || ret == GLP_EITLIM || ret == GLP_ETMLIM;
  }

  // GLPK's rational simplex from the current basis, for at most
  // `milliseconds`, which ends at the optimal basis exactly where it ends in
  // time.
  bool solve_exact(int milliseconds) {
    glp_smcp parm;
    glp_init_smcp(&parm);
    parm.msg_lev = GLP_MSG_OFF;
    parm.tm_lim = milliseconds;
    int ret = 0;
    guarded_solver_call([&] { ret = glp_exact(lp_, &parm); });
    return ret == 0;
  }

  // Which rows are not basic and which columns are: the rows whose duals
  // may be other than 0, and the columns whose reduced costs are 0.
  void read_basis(std::vector<int>& rows, std::vector<int>& columns) const {
    rows.clear();
    columns.clear();
    guarded_solver_call([&] {
      for (int r = 1; r <= glp_get_num_rows(lp_); ++r) {
        if (glp_get_row_stat(lp_, r) != GLP_BS) {
          rows.push_back(r);
        }
      }
      for (int j = 1; j <= glp_get_num_cols(lp_); ++j) {
        if (glp_get_col_stat(lp_, j) == GLP_BS) {
          columns.push_back(j);
        }
      }
    });
  }

  // The pattern of row r, 1-based, when r is a pattern's row; else 0.
  int pattern_of_row(int r) const {
    return r <= static_cast<int>(counted_.size()) ? counted_[static_cast<std::size_t>(r - 1)] : 0;
  }

  // The coefficient of column j in row r.
  long coefficient(int r, int j) const {
    const int k = pattern_of_row(r);
    if (j <= patterns_.n) {
      return patterns_.pattern(k)[static_cast<std::size_t>(j - 1)];
    }
    return one_[static_cast<std::size_t>(r - 1)] ? -1 : 0;
  }

 private:
  const trainset::PatternMatrix& patterns_;
  std::vector<int> counted_;  // row r is pattern counted_[r - 1]
  std::vector<bool> one_;     // whether row r's pattern has target 1
  glp_prob* lp_ = nullptr;
};

// The duals of the basis `rows`, `columns` of `program` solved exactly, as
// whole-number multipliers y >= 0 of the patterns (those of the wrong sign
// left at 0), and the bound they prove, compared as WeightBound says.
// Nothing when the basis is singular or proves no bound above 0.
std::optional<WeightBound> bound_of_basis(const trainset::PatternMatrix& patterns,
                                          std::span<const trainset::PatternValue> targets,
                                          const BoundProgram& program, std::span<const int> rows,
                                          std::span<const int> columns, long scale, long limit,
                                          long step) {
  const int n = patterns.n;
  const auto size = static_cast<slong>(rows.size());
  if (size == 0 || size != static_cast<slong>(columns.size())) {
    return std::nullopt;
  }
  const FlintCaches caches;
  // The duals π of the rows solve, for every basic column j, the sum over
  // the rows of π[r] * a[r][j] = c[j]: 1 for m, 0 for a weight.
  IntegerMatrix duals(size, 1);
  Integer denominator;
  {
    IntegerMatrix a(size, size);
    IntegerMatrix costs(size, 1);
    for (slong e = 0; e < size; ++e) {
      const int j = columns[static_cast<std::size_t>(e)];
      if (j == n + 1) {
        fmpz_one(costs.at(e, 0));
      }
      for (slong u = 0; u < size; ++u) {
        fmpz_set_si(a.at(e, u), program.coefficient(rows[static_cast<std::size_t>(u)], j));
      }
    }
    if (fmpz_mat_solve(duals.get(), denominator.get(), a.get(), costs.get()) == 0) {
      return std::nullopt;
    }
  }
  // y[k] = -π[r] for a target-1 row (w·x - m >= 0), π[r] for a target-0
  // one, in units of 1 / |denominator|, which cancels from the bound.
  Integer ones;  // the sum of the target-1 y
  IntegerMatrix g(1, n);
  Integer y;
  for (slong u = 0; u < size; ++u) {
    const int k = program.pattern_of_row(rows[static_cast<std::size_t>(u)]);
    if (k == 0) {
      continue;
    }
    const bool one = targets[static_cast<std::size_t>(k - 1)] == 1;
    fmpz_set(y.get(), duals.at(u, 0));
    if ((fmpz_sgn(denominator.get()) < 0) != one) {
      fmpz_neg(y.get(), y.get());
    }
    if (fmpz_sgn(y.get()) <= 0) {
      continue;
    }
    if (one) {
      fmpz_add(ones.get(), ones.get(), y.get());
    }
    const std::span<const trainset::PatternValue> x = patterns.pattern(k);
    for (int i = 0; i < n; ++i) {
      const slong value = one ? x[static_cast<std::size_t>(i)] : -x[static_cast<std::size_t>(i)];
      if (value > 0) {
        fmpz_addmul_ui(g.at(0, i), y.get(), static_cast<ulong>(value));
      } else if (value < 0) {
        fmpz_submul_ui(g.at(0, i), y.get(), static_cast<ulong>(-value));
      }
    }
  }
  Integer spread;  // the sum of |g[i]|
  Integer magnitude;
  for (int i = 0; i < n; ++i) {
    fmpz_abs(magnitude.get(), g.at(0, i));
    fmpz_add(spread.get(), spread.get(), magnitude.get());
  }
  if (fmpz_sgn(ones.get()) <= 0 || fmpz_is_zero(spread.get())) {
    return std::nullopt;
  }
  // bound = ones / spread
  WeightBound bound;
  Integer scaled;
  Integer reach;
  fmpz_mul_si(scaled.get(), ones.get(), scale);
  fmpz_mul_si(reach.get(), spread.get(), limit);
  bound.beyond = fmpz_cmp(scaled.get(), reach.get()) > 0;
  Integer quotient;
  fmpz_fdiv_q(quotient.get(), scaled.get(), spread.get());
  bound.log2_bound =
      fmpz_is_zero(quotient.get()) ? 0 : static_cast<int>(fmpz_bits(quotient.get())) - 1;
  fmpz_mul_si(reach.get(), spread.get(), step);
  fmpz_fdiv_q(quotient.get(), ones.get(), reach.get());
  bound.log2_steps =
      fmpz_is_zero(quotient.get()) ? 0 : static_cast<int>(fmpz_bits(quotient.get())) - 1;
  return bound;
}

// Whether GLPK's rational simplex may be run on the program of `part`: its
// rows' lengths, m's coefficient included, multiply to at most 2^EXACT_BITS.
bool exact_in_range(const trainset::PatternMatrix& patterns, std::span<const int> part) {
  double bits = 0;
  for (const int k : part) {
    double squares = 1;
    for (const trainset::PatternValue v : patterns.pattern(k)) {
      squares += static_cast<double>(v) * v;
    }
    bits += 0.5 * std::log2(squares);
  }
  return bits <= EXACT_BITS;
}

// The counted patterns in the order in which the parts grow: by the largest
// rank, among the inputs it does not hold at 0, of an input's weight in
// `found` (ranked from the smallest magnitude), then by number. An input that
// every counted pattern holds at the same value (the bias) ranks no pattern,
// since it would rank every one alike. For a chain, whose weights grow link
// by link in any weights that separate it, that is its anchor first and then
// link after link, ahead of dense patterns, which hold the largest weight.
std::vector<int> growing_order(const trainset::PatternMatrix& patterns,
                               std::span<const int> counted, std::span<const long double> found) {
  const int n = patterns.n;
  std::vector<int> inputs(static_cast<std::size_t>(n));
  std::iota(inputs.begin(), inputs.end(), 0);
  const auto magnitude = [&](int i) {
    return static_cast<std::size_t>(i) < found.size()
               ? std::fabs(found[static_cast<std::size_t>(i)])
               : 0.0L;
  };
  std::stable_sort(inputs.begin(), inputs.end(),
                   [&](int a, int b) { return magnitude(a) < magnitude(b); });
  std::vector<int> rank(static_cast<std::size_t>(n));
  for (int r = 0; r < n; ++r) {
    rank[static_cast<std::size_t>(inputs[static_cast<std::size_t>(r)])] = r;
  }
  std::vector<bool> constant(static_cast<std::size_t>(n), !counted.empty());
  if (!counted.empty()) {
    const std::span<const trainset::PatternValue> first = patterns.pattern(counted.front());
    for (const int k : counted) {
      const std::span<const trainset::PatternValue> x = patterns.pattern(k);
      for (std::size_t i = 0; i < x.size(); ++i) {
        constant[i] = constant[i] && x[i] == first[i] && x[i] != 0;
      }
    }
  }
  std::vector<std::pair<int, int>> keyed;  // (largest rank, pattern)
  for (const int k : counted) {
    int largest = -1;
    const std::span<const trainset::PatternValue> x = patterns.pattern(k);
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (x[i] != 0 && !constant[i]) {
        largest = std::max(largest, rank[i]);
      }
    }
    keyed.emplace_back(largest, k);
  }
  std::sort(keyed.begin(), keyed.end());
  std::vector<int> order;
  for (const auto& [largest, k] : keyed) {
    order.push_back(k);
  }
  return order;
}

}  // namespace

std::optional<WeightBound> smallest_weights_bound(const trainset::PatternMatrix& patterns,
                                                  std::span<const trainset::PatternValue> targets,
                                                  long scale, long limit, long step,
                                                  std::span<const long double> found,
                                                  BoundBudget budget) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(budget.exact_milliseconds);
  const auto milliseconds_left = [&] {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
  };
  std::vector<int> counted;
  for (int k = 1; k <= patterns.count; ++k) {
    if (is_counted(targets[static_cast<std::size_t>(k - 1)])) {
      counted.push_back(k);
    }
  }
  std::optional<WeightBound> best;
  // Keeps the largest bound proved; true once one lies beyond.
  const auto proved = [&](const std::optional<WeightBound>& bound) {
    if (bound &&
        (!best || bound->log2_bound > best->log2_bound || (bound->beyond && !best->beyond))) {
      best = bound;
    }
    return best && best->beyond;
  };
  std::vector<int> rows;
  std::vector<int> columns;
  const auto proved_by_basis = [&](const BoundProgram& program) {
    program.read_basis(rows, columns);
    return proved(bound_of_basis(patterns, targets, program, rows, columns, scale, limit, step));
  };
  // The floating optimum lies within GLPK's tolerance of 0, so the whole
  // set's basis proves bounds up to about 2^29 and rarely more: enough for
  // 16 bits.
  BoundProgram whole(patterns, targets, counted);
  if (whole.solve_float(budget.float_milliseconds) && proved_by_basis(whole)) {
    return best;
  }
  // Beyond that GLPK's rational simplex finds the optimal basis, which on
  // the whole set of a long chain among 255 dense patterns takes longer than
  // its budget, or has values beyond a double's range. A few links of the
  // chain prove enough: the parts in growing order, each twice the last,
  // each within range, until one is beyond.
  const std::vector<int> order = growing_order(patterns, counted, found);
  for (std::size_t size = FIRST_PART; size < order.size() && milliseconds_left() > 0; size *= 2) {
    const std::span<const int> part = std::span(order).first(size);
    if (!exact_in_range(patterns, part)) {
      break;
    }
    BoundProgram program(patterns, targets, part);
    if (program.solve_float(std::min(budget.float_milliseconds, milliseconds_left())) &&
        (proved_by_basis(program) ||
         (milliseconds_left() > 0 && program.solve_exact(milliseconds_left()) &&
          proved_by_basis(program)))) {
      break;
    }
  }
  // The whole set, from its floating basis, in what time is left; where a
  // part is beyond already, only briefly, for the larger bound it may prove
  // (a chain of 20 links alone: 2^303 in 3 ms, where its first 8 patterns
  // prove 2^93).
  const int left = best && best->beyond ? std::min(milliseconds_left(), budget.refine_milliseconds)
                                        : milliseconds_left();
  if (left > 0 && exact_in_range(patterns, counted) && whole.solve_exact(left)) {
    proved_by_basis(whole);
  }
  return best;
}

}  // namespace trainers::separability
