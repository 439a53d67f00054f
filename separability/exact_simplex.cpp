#include "separability/exact_simplex.h"

#include <flint/flint.h>
#include <flint/fmpz.h>
#include <flint/fmpz_vec.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

#include "separability/basis_weights.h"
#include "separability/exact_witness.h"
#include "separability/flint_numbers.h"
#include "separability/modular_basis.h"

namespace trainers::separability {
namespace {

// f += g * a for a pattern's coefficient a. FLINT 2.9's fmpz_addmul_si gets
// some sums near 2^63 wrong, so the product goes through the unsigned forms.
void add_product(fmpz* f, const fmpz* g, slong a) {
  if (a >= 0) {
    fmpz_addmul_ui(f, g, static_cast<ulong>(a));
  } else {
    fmpz_submul_ui(f, g, static_cast<ulong>(-a));
  }
}

// Phase I of the simplex method on the Farkas program of a subset, with one
// column y[j] >= 0 for each counted pattern j of the subset:
//
//   rows 0 ... n - 1:  sum over j of s[j] * x[j][i] * y[j] = 0   (s = +1 for target 1, -1 for 0)
//   row n:             sum over target-1 j of y[j] = 1
//
// and one artificial column a[i] >= 0 (the unit column of row i) for each of
// the m = n + 1 rows; the artificial columns form the first basis, a = b =
// (0, ..., 0, 1). Phase I minimises the sum of the artificials.
//
// At the optimum 0 the y columns alone meet every row: the subset cannot be
// separated (Farkas' lemma), and y is the proof. At an optimum above 0 the
// simplex multipliers u = c_B B^-1 (c_B the basic columns' costs: 1 for an
// artificial, 0 for a y) give every y column the reduced cost
// -u·A[j] >= 0, and u·b = u[n] is the optimum, above 0; so w = -(u[0], ...,
// u[n - 1]) has w·x >= u[n] > 0 for every target-1 pattern and w·x <= 0 for
// every target-0 one: it separates the subset.
//
// The arithmetic is exact. With adj = det(B) * B^-1 (an integer matrix,
// det(B) > 0), what the method needs is held as integers scaled by det(B):
// the basic values beta = adj * b, the multipliers det(B) * u, and for a
// pivot the entering column alpha = adj * A[s] and row r of adj, both
// solved from the basis (ModularBasis) rather than read from adj, which
// is never held. Replacing the basic column of row r by column s (alpha[r]
// > 0 for a pivot) gives det(B') = alpha[r], leaves row r of adj as it
// is, and makes every other row i (alpha[r] * adj[i] - alpha[i] * adj[r]) /
// det(B), a division without remainder (the entries are the cofactors of
// B'); the basic values and the multipliers, combinations of adj's columns
// and rows, change alike.
//
// The leaving row comes from the lexicographic ratio test: among the rows
// with alpha[i] > 0, the one whose row of B^-1 * [b | P], divided by
// alpha[i], is lexicographically smallest; no two rows tie, since B^-1 * P
// is invertible. P = [B1 * d | B1], for the run's start B1 (the identity
// from the artificial basis) and d a vector of random positive numbers,
// fixed by a seed: the rows of B^-1 * [b | P] start lexicographically
// positive (B = B1, b >= 0, d > 0) and stay so, and each pivot makes the
// row c_B * B^-1 * [b | P] strictly smaller lexicographically, whatever
// column enters with a negative reduced cost: no basis ever comes back, so
// the run ends, however degenerate the program. (It runs as the simplex
// method would on b + P * (eps, eps^2, ...) for a small enough eps > 0,
// where no basic value is ever 0.) Only the first two columns are held
// (perturb): the third and later ones are solved only where two rows tie
// in the first two, which happens only where d falls on one of finitely
// many hyperplanes. An artificial column never re-enters once it has left:
// the run is then the same rule on the program without that column.
//
// The entering column is chosen by Devex pricing (Forrest and Goldfarb's
// reference framework): of the columns with a negative reduced cost d[j],
// the one with the largest d[j]^2 / v[j], where v[j] estimates the squared
// length of the column in the current basis, relative to the columns
// nonbasic when the weights began, and grows with every pivot that moves
// the column (update_devex). Dantzig's rule (the most negative d[j]) sees
// only the multipliers' scale: on weights that grow by large ratios from
// one input to the next it keeps choosing the columns on the largest ones,
// and took 1.6 to 3.5 times the pivots on chains (docs/design.md). Which
// column enters changes only the path: any with a negative reduced cost
// makes the row above smaller, so the run ends whatever the weights, which
// are held in doubles as powers of two.
//
// Bland's rule (the smallest index entering and leaving) ends as well, but it
// stalls on these programs, every right-hand side 0 but one: it pivots on
// and on at the point y = 0. The smallest index entering with this leaving
// row ends, but after several times the pivots of Dantzig's rule
// (docs/design.md).
class FarkasPhaseOne {
 public:
  // `columns` holds the counted patterns of the subset, ascending;
  // REQUIRES: at least one of them has target 1.
  FarkasPhaseOne(const trainset::PatternMatrix& patterns,
                 std::span<const trainset::PatternValue> targets, std::vector<int> columns)
      : n_(patterns.n),
        m_(patterns.n + 1),
        pattern_of_column_(std::move(columns)),
        coefficients_(static_cast<std::size_t>(m_) * pattern_of_column_.size()),
        basic_(static_cast<std::size_t>(m_)),
        is_basic_(pattern_of_column_.size(), false),
        basis_(m_),
        beta_(m_),
        perturbed_(m_),
        multipliers_(m_),
        alpha_(m_),
        row_(m_),
        entries_(m_),
        devex_(pattern_of_column_.size(), 0.0) {
    on_.assign(pattern_of_column_.size(), true);
    fmpz_one(det_.get());
    for (int i = 0; i < m_; ++i) {
      basic_[static_cast<std::size_t>(i)] = i;
      fmpz_one(multipliers_.at(i));
    }
    fmpz_one(beta_.at(n_));
    for (std::size_t j = 0; j < pattern_of_column_.size(); ++j) {
      const int k = pattern_of_column_[j];
      const bool one = targets[static_cast<std::size_t>(k - 1)] == 1;
      const std::span<const trainset::PatternValue> x = patterns.pattern(k);
      slong* column = &coefficients_[j * static_cast<std::size_t>(m_)];
      for (int i = 0; i < n_; ++i) {
        column[i] = one ? x[static_cast<std::size_t>(i)] : -slong{x[static_cast<std::size_t>(i)]};
      }
      column[n_] = one ? 1 : 0;
    }
    lifting_.assign(static_cast<std::size_t>(m_), 0);
    perturb();
  }

  // Makes the current basis the run's start B1. A point that is not
  // feasible (a proof's basis without the column just left out, a floating
  // basis a pivot or two from the exact one) is made so by one more
  // artificial column g = -B * u, u the rows of negative value: entering on
  // the most negative row, it lifts all of them to 0 or above. g costs 1
  // like the others and, like them, never enters again.
  void begin_here() {
    int lowest = -1;
    for (int i = 0; i < m_; ++i) {
      if (fmpz_sgn(beta_.at(i)) < 0 &&
          (lowest < 0 || fmpz_cmp(beta_.at(i), beta_.at(lowest)) < 0)) {
        lowest = i;
      }
    }
    if (lowest >= 0) {
      // B^-1 * g = -u: alpha = -det(B) on the rows of negative value.
      std::vector<slong> g(static_cast<std::size_t>(m_), 0);
      std::vector<slong> column(static_cast<std::size_t>(m_));
      for (int r = 0; r < m_; ++r) {
        fmpz_zero(alpha_.at(r));
        if (fmpz_sgn(beta_.at(r)) < 0) {
          fmpz_neg(alpha_.at(r), det_.get());
          column_values(basic_[static_cast<std::size_t>(r)], column.data());
          for (int i = 0; i < m_; ++i) {
            g[static_cast<std::size_t>(i)] -= column[static_cast<std::size_t>(i)];
          }
        }
      }
      // The old g, if basic, has left already (restart).
      lifting_ = std::move(g);
      form_row(lowest);
      exchange(lowest, lifting_column());
    }
    perturb();
  }

  // The y columns in the program, one entry each; before the run starts.
  void switch_on(std::vector<bool> on) { on_ = std::move(on); }

  // Takes the columns that `on` leaves out (one entry per y column) out of
  // the program, for the next decision of a search: those that are basic,
  // and g, leave the basis, each for the artificial column of its row's
  // smallest non-zero entry of det(B) * B^-1; then the basis reached is the
  // run's start, lifted by a new g where its point is not feasible. From
  // the last subset's basis, a subset one column smaller, or larger, is
  // mostly a few pivots away, where a start anew takes a pivot for every
  // column of it.
  //
  // Then each y column of `toward` (the program's columns, such as the
  // last proof's) that is not basic enters, for a basic column outside
  // `toward`, where the entering column's entry on its row is not 0 (the
  // smallest such in magnitude): a start as near the subset's answer as
  // that proof is.
  //
  // True when every column of `toward` that is switched on is basic then.
  bool restart(std::vector<bool> on, const std::vector<int>& toward) {
    on_ = std::move(on);
    for (int r = 0; r < m_; ++r) {
      const int v = basic_[static_cast<std::size_t>(r)];
      if (v == lifting_column() || (!is_artificial(v) && !on_[static_cast<std::size_t>(v - m_)])) {
        swap_in_artificial(r);
      }
    }
    std::vector<bool> wanted(static_cast<std::size_t>(m_) + pattern_of_column_.size(), false);
    for (const int v : toward) {
      wanted[static_cast<std::size_t>(v)] = true;
    }
    bool reached = true;
    for (const int v : toward) {
      const int s = v - m_;
      if (is_artificial(v) || !on_[static_cast<std::size_t>(s)] ||
          is_basic_[static_cast<std::size_t>(s)]) {
        continue;
      }
      form_alpha(v);
      int r = -1;
      for (int i = 0; i < m_; ++i) {
        const int basic = basic_[static_cast<std::size_t>(i)];
        if (!wanted[static_cast<std::size_t>(basic)] && !fmpz_is_zero(alpha_.at(i)) &&
            (r < 0 || fmpz_cmpabs(alpha_.at(i), alpha_.at(r)) < 0)) {
          r = i;
        }
      }
      if (r >= 0) {
        form_row(r);
        exchange(r, v);
      } else {
        reached = false;
      }
    }
    begin_here();
    return reached;
  }

  // Runs Phase I to its end: the optimum 0, or no entering column left.
  void solve() {
    while (!optimum_zero()) {
      const int s = entering_column();
      if (s < 0) {
        return;
      }
      form_alpha(m_ + s);
      const int r = leaving_row();
      form_row(r);
      update_devex(r, s);
      exchange(r, m_ + s);
    }
  }

  int pivots() const { return pivots_; }

  // True when the y columns alone meet every row: the optimum is 0.
  bool optimum_zero() const {
    for (int i = 0; i < m_; ++i) {
      if (is_artificial(basic_[static_cast<std::size_t>(i)]) && !fmpz_is_zero(beta_.at(i))) {
        return false;
      }
    }
    return true;
  }

  // After solve() with the optimum 0: the patterns whose multiplier y[j] is
  // positive, ascending.
  std::vector<int> proof() const {
    std::vector<int> numbers;
    for (int i = 0; i < m_; ++i) {
      const int v = basic_[static_cast<std::size_t>(i)];
      if (!is_artificial(v) && fmpz_sgn(beta_.at(i)) > 0) {
        numbers.push_back(pattern_of_column_[static_cast<std::size_t>(v - m_)]);
      }
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
  }

  // True when the multipliers in proof() meet every row exactly: the sum of
  // s[j] * y[j] * x[j] is 0 and the target-1 multipliers sum to 1. Scaled by
  // det(B), as the basic values are held.
  bool proof_holds() const {
    Integer sum;
    for (int i = 0; i < m_; ++i) {
      fmpz_zero(sum.get());
      for (int row = 0; row < m_; ++row) {
        const int v = basic_[static_cast<std::size_t>(row)];
        if (!is_artificial(v)) {
          add_product(sum.get(), beta_.at(row), coefficient(i, v - m_));
        }
      }
      if (i < n_ ? !fmpz_is_zero(sum.get()) : !fmpz_equal(sum.get(), det_.get())) {
        return false;
      }
    }
    return true;
  }

  // After solve() with an optimum above 0: the separating weights -u[0],
  // ..., -u[n - 1] scaled by det(B) and divided by their common factor, in
  // 64 bits where each fits, else in decimal. The multipliers are solved
  // anew from the basis for them, not taken from the pivots' updates.
  ExactWeights weights() {
    solve_multipliers();
    IntegerVector w(n_);
    for (int i = 0; i < n_; ++i) {
      fmpz_neg(w.at(i), multipliers_.at(i));
    }
    Integer common;
    _fmpz_vec_content(common.get(), w.data(), n_);
    if (!fmpz_is_zero(common.get())) {
      _fmpz_vec_scalar_divexact_fmpz(w.data(), w.data(), n_, common.get());
    }
    bool small = true;
    for (int i = 0; i < n_; ++i) {
      small = small && fmpz_fits_si(w.at(i));
    }
    ExactWeights result;
    for (int i = 0; i < n_; ++i) {
      if (small) {
        result.small.push_back(fmpz_get_si(w.at(i)));
      } else {
        result.decimal.push_back(decimal(w.at(i)));
      }
    }
    return result;
  }

 private:
  // The artificial columns: one per row, and g of begin_here.
  bool is_artificial(int v) const { return v < m_ || v == lifting_column(); }
  int lifting_column() const { return m_ + static_cast<int>(pattern_of_column_.size()); }

  // Coefficient of y column j (0-based) in row i.
  slong coefficient(int i, int j) const {
    return coefficients_[static_cast<std::size_t>(j) * static_cast<std::size_t>(m_) +
                         static_cast<std::size_t>(i)];
  }

  // The m values of column v: artificial i < m_, y column m_ + j, or g.
  void column_values(int v, slong* out) const {
    if (v == lifting_column()) {
      std::copy(lifting_.begin(), lifting_.end(), out);
    } else if (v < m_) {
      std::fill(out, out + m_, 0);
      out[v] = 1;
    } else {
      const slong* column =
          &coefficients_[static_cast<std::size_t>(v - m_) * static_cast<std::size_t>(m_)];
      std::copy(column, column + m_, out);
    }
  }

  // alpha = det(B) * B^-1 * A[v]: the entering column in the current basis.
  void form_alpha(int v) {
    std::vector<slong> column(static_cast<std::size_t>(m_));
    column_values(v, column.data());
    basis_.solve(column.data(), det_.get(), alpha_, false);
  }

  // row_ = row r of det(B) * B^-1.
  void form_row(int r) {
    std::vector<slong> unit(static_cast<std::size_t>(m_), 0);
    unit[static_cast<std::size_t>(r)] = 1;
    basis_.solve(unit.data(), det_.get(), row_, true);
  }

  // The multipliers det(B) * u, u = c_B * B^-1 (c_B = 1 on the rows whose
  // basic column is artificial), solved from the basis.
  void solve_multipliers() {
    std::vector<slong> costs(static_cast<std::size_t>(m_), 0);
    for (int i = 0; i < m_; ++i) {
      costs[static_cast<std::size_t>(i)] =
          is_artificial(basic_[static_cast<std::size_t>(i)]) ? 1 : 0;
    }
    basis_.solve(costs.data(), det_.get(), multipliers_, true);
  }

  // The tie-breaking column of the leaving row's test: det(B) * B^-1 * B1 * d
  // for a vector d of random positive 62-bit numbers, B1 the run's start,
  // which at the start is det(B) * d: every row of B^-1 * [b | B1 * d] then
  // starts lexicographically positive (b >= 0, d > 0), as the rows of
  // B^-1 * [b | B1] do, and two rows tie in it only where d falls on one of
  // finitely many hyperplanes. The multipliers are solved anew too.
  void perturb() {
    start_basic_ = basic_;
    for (int i = 0; i < m_; ++i) {
      fmpz_set_ui(perturbed_.at(i), (random_() >> 2) | 1);
      fmpz_mul(perturbed_.at(i), perturbed_.at(i), det_.get());
    }
    solve_multipliers();
  }

  // The basic column of row r leaves for the artificial column i whose
  // entry adj[r][i] (adj = det(B) * B^-1) is the smallest in magnitude that
  // is not 0 (there is one: row r of B^-1 is not 0, and its entries on the
  // basic artificial columns' rows are), keeping det(B') = |adj[r][i]|
  // small. The point reached need not be feasible.
  void swap_in_artificial(int r) {
    std::vector<bool> basic_artificial(static_cast<std::size_t>(m_), false);
    for (const int v : basic_) {
      if (v < m_) {
        basic_artificial[static_cast<std::size_t>(v)] = true;
      }
    }
    form_row(r);
    int best = -1;
    for (int i = 0; i < m_; ++i) {
      if (!basic_artificial[static_cast<std::size_t>(i)] && !fmpz_is_zero(row_.at(i)) &&
          (best < 0 || fmpz_cmpabs(row_.at(i), row_.at(best)) < 0)) {
        best = i;
      }
    }
    if (best < 0) {
      throw std::logic_error("exact simplex: a row of the basis inverse is 0");
    }
    form_alpha(best);
    exchange(r, best);
  }

  // Column v, whose alpha is formed and not 0 on row r, replaces row r's
  // basic column, whatever the sign of alpha[r]; row_ holds row r of
  // adj = det(B) * B^-1. Every other row i of adj becomes
  // (alpha[r] * adj[i] - alpha[i] * adj[r]) / det(B), a division without
  // remainder, and row r stays, with det(B') = alpha[r]; the basic values,
  // the tie-breaking column and the multipliers (sums of adj's rows) are
  // combinations of adj's columns or rows and change alike. Where alpha[r]
  // is negative, all of them and det(B') change sign, so that det(B)
  // stays above 0.
  void exchange(int r, int v) {
    const fmpz* pivot = alpha_.at(r);
    Integer scaled;
    for (IntegerVector* values : {&beta_, &perturbed_}) {
      for (int i = 0; i < m_; ++i) {
        if (i == r) {
          continue;
        }
        fmpz_mul(scaled.get(), values->at(i), pivot);
        fmpz_submul(scaled.get(), alpha_.at(i), values->at(r));
        fmpz_divexact(values->at(i), scaled.get(), det_.get());
      }
    }
    // multipliers = the sum of adj's rows i in A (basic artificial): the
    // new sum over A less r, plus row r where v is artificial.
    const bool leaving_artificial = is_artificial(basic_[static_cast<std::size_t>(r)]);
    Integer others;  // the sum of alpha[i] over A less r
    for (int i = 0; i < m_; ++i) {
      if (i != r && is_artificial(basic_[static_cast<std::size_t>(i)])) {
        fmpz_add(others.get(), others.get(), alpha_.at(i));
      }
    }
    for (int k = 0; k < m_; ++k) {
      fmpz* u = multipliers_.at(k);
      if (leaving_artificial) {
        fmpz_sub(u, u, row_.at(k));
      }
      fmpz_mul(u, u, pivot);
      fmpz_submul(u, others.get(), row_.at(k));
      fmpz_divexact(u, u, det_.get());
      if (is_artificial(v)) {
        fmpz_add(u, u, row_.at(k));
      }
    }
    std::vector<slong> column(static_cast<std::size_t>(m_));
    column_values(v, column.data());
    Integer new_det;
    fmpz_set(new_det.get(), pivot);
    basis_.replace(r, column.data(), alpha_, det_.get(), new_det.get());
    fmpz_swap(det_.get(), new_det.get());
    if (fmpz_sgn(det_.get()) < 0) {
      fmpz_neg(det_.get(), det_.get());
      for (IntegerVector* values : {&beta_, &perturbed_, &multipliers_}) {
        for (int i = 0; i < m_; ++i) {
          fmpz_neg(values->at(i), values->at(i));
        }
      }
    }
    const int leaving = basic_[static_cast<std::size_t>(r)];
    if (!is_artificial(leaving)) {
      is_basic_[static_cast<std::size_t>(leaving - m_)] = false;
    }
    basic_[static_cast<std::size_t>(r)] = v;
    if (!is_artificial(v)) {
      is_basic_[static_cast<std::size_t>(v - m_)] = true;
    }
    ++pivots_;
  }

  // Of the nonbasic y columns with a negative reduced cost -u·A[j], the
  // one with the largest d[j]^2 / v[j] (Devex pricing), the first of them on
  // a tie, as an index 0 ... columns - 1; -1 when none is negative (the
  // optimum). Each u·A[j] is summed first in long doubles from the
  // multipliers rounded to doubles: where the sum is more than 2^-40 of
  // the sum of its terms' magnitudes, its sign is the exact one (each term
  // is within 2^-52 of its value, and the sum of m of them within m * 2^-64
  // of theirs), and so is its size to the score's precision; otherwise,
  // where the terms nearly cancel, as on the links of a chain, it is summed
  // exactly. The exact sums of every column took a tenth of the exact
  // simplex on chains.
  int entering_column() {
    std::vector<long double> u(static_cast<std::size_t>(m_));
    for (int i = 0; i < m_; ++i) {
      u[static_cast<std::size_t>(i)] = approximately(multipliers_.at(i));
    }
    Integer product;  // det(B) * u·A[j] = -det(B) * d[j]
    double best_score = 0.0;
    int best = -1;
    for (std::size_t j = 0; j < pattern_of_column_.size(); ++j) {
      if (is_basic_[j] || !on_[j]) {
        continue;
      }
      long double sum = 0;
      long double magnitudes = 0;
      for (int i = 0; i < m_; ++i) {
        const slong a = coefficient(i, static_cast<int>(j));
        if (a != 0) {
          const long double term = u[static_cast<std::size_t>(i)] * static_cast<long double>(a);
          sum += term;
          magnitudes += std::fabs(term);
        }
      }
      double log2_product = 0.0;
      if (std::fabs(sum) > std::ldexp(magnitudes, -40)) {
        if (sum < 0) {
          continue;
        }
        log2_product = static_cast<double>(std::log2(sum));
      } else {
        fmpz_zero(product.get());
        for (int i = 0; i < m_; ++i) {
          const slong a = coefficient(i, static_cast<int>(j));
          if (a != 0) {
            add_product(product.get(), multipliers_.at(i), a);
          }
        }
        if (fmpz_sgn(product.get()) <= 0) {
          continue;
        }
        log2_product = log2_magnitude(product.get());
      }
      const double score = 2.0 * log2_product - devex_[j];
      if (best < 0 || score > best_score) {
        best = static_cast<int>(j);
        best_score = score;
      }
    }
    return best;
  }

  // log2 |f| for f != 0, of a number of any size.
  static double log2_magnitude(const fmpz* f) {
    slong exponent = 0;
    const double mantissa = fmpz_get_d_2exp(&exponent, f);
    return std::log2(std::fabs(mantissa)) + static_cast<double>(exponent);
  }

  // f as a long double, whose exponent holds the values of these programs
  // (below 2^16384).
  static long double approximately(const fmpz* f) {
    slong exponent = 0;
    const double mantissa = fmpz_get_d_2exp(&exponent, f);
    return std::ldexp(static_cast<long double>(mantissa), static_cast<int>(exponent));
  }

  // Devex's weights after column s enters on row r, in powers of two
  // (devex_[j] = log2 v[j]): every other nonbasic column j whose entry on
  // the pivot row, a[r][j] = (row r of B^-1) * A[j], is not 0 gets v[j] =
  // max(v[j], (a[r][j] / a[r][s])^2 * v[s]), and the leaving y column
  // max(v[s] / a[r][s]^2, 1). Only the weights' sizes matter, so the pivot
  // row is formed in long doubles from adj's row r (row_); the ratio's
  // det(B) cancels.
  void update_devex(int r, int s) {
    std::vector<long double> row(static_cast<std::size_t>(m_));
    for (int k = 0; k < m_; ++k) {
      row[static_cast<std::size_t>(k)] = approximately(row_.at(k));
    }
    const double log2_pivot = log2_magnitude(alpha_.at(r));
    const double weight_s = devex_[static_cast<std::size_t>(s)];
    for (std::size_t j = 0; j < pattern_of_column_.size(); ++j) {
      if (is_basic_[j] || !on_[j] || static_cast<int>(j) == s) {
        continue;
      }
      long double entry = 0;
      for (int i = 0; i < m_; ++i) {
        const slong a = coefficient(i, static_cast<int>(j));
        if (a != 0) {
          entry += row[static_cast<std::size_t>(i)] * static_cast<long double>(a);
        }
      }
      if (entry != 0) {
        const double moved =
            2.0 * (static_cast<double>(std::log2(std::fabs(entry))) - log2_pivot) + weight_s;
        devex_[j] = std::max(devex_[j], moved);
      }
    }
    const int leaving = basic_[static_cast<std::size_t>(r)];
    if (!is_artificial(leaving)) {
      const double log2_true_pivot = log2_pivot - log2_magnitude(det_.get());
      devex_[static_cast<std::size_t>(leaving - m_)] =
          std::max(weight_s - 2.0 * log2_true_pivot, 0.0);
    }
  }

  // The lexicographic ratio test on the rows of B^-1 * [b | B1 * d | B1]:
  // among the rows with alpha[i] > 0, the one whose row, divided by
  // alpha[i], is lexicographically smallest. The first two columns are
  // held (beta_, perturbed_); a tie in both, where d falls on a hyperplane,
  // is broken by the columns of B1, each solved as the test needs it.
  int leaving_row() {
    std::vector<int> tied;
    for (int i = 0; i < m_; ++i) {
      if (fmpz_sgn(alpha_.at(i)) > 0) {
        tied.push_back(i);
      }
    }
    if (tied.empty()) {
      // The sum of the artificials is bounded below by 0, so an entering
      // column always meets a row.
      throw std::logic_error("exact simplex: Phase I unbounded");
    }
    std::vector<slong> column(static_cast<std::size_t>(m_));
    for (int c = -2; c < m_ && tied.size() > 1; ++c) {
      const IntegerVector* values = c == -2 ? &beta_ : c == -1 ? &perturbed_ : &entries_;
      if (c >= 0) {
        column_values(start_basic_[static_cast<std::size_t>(c)], column.data());
        basis_.solve(column.data(), det_.get(), entries_, false);
      }
      tied = least_ratios(tied, *values);
    }
    if (tied.size() > 1) {
      throw std::logic_error("exact simplex: two rows of the basis inverse tie");
    }
    return tied.front();
  }

  // The rows of `tied` whose entry of `values` divided by alpha is the least.
  std::vector<int> least_ratios(const std::vector<int>& tied, const IntegerVector& values) const {
    Integer left;
    Integer right;
    std::vector<int> least{tied.front()};
    for (std::size_t t = 1; t < tied.size(); ++t) {
      const int i = tied[t];
      const int k = least.front();
      fmpz_mul(left.get(), values.at(i), alpha_.at(k));
      fmpz_mul(right.get(), values.at(k), alpha_.at(i));
      const int order = fmpz_cmp(left.get(), right.get());
      if (order < 0) {
        least.assign(1, i);
      } else if (order == 0) {
        least.push_back(i);
      }
    }
    return least;
  }

  int n_;                               // components per pattern
  int m_;                               // rows: n_ + 1
  std::vector<int> pattern_of_column_;  // y column j is this pattern
  std::vector<slong> coefficients_;     // y column j's m_ coefficients from j * m_ on
  std::vector<int> basic_;              // basic column of row i: artificial i < m_, y m_ + j
  std::vector<bool> is_basic_;          // for each y column
  std::vector<slong> lifting_;          // g's coefficients
  ModularBasis basis_;                  // B^-1 modulo a prime, and exact solves
  Integer det_;                         // det(B) > 0
  IntegerVector beta_;                  // det(B) * B^-1 * b: the basic values
  IntegerVector perturbed_;             // det(B) * B^-1 * B1 * d (perturb)
  IntegerVector multipliers_;           // det(B) * u
  IntegerVector alpha_;                 // det(B) * B^-1 * A[v], as form_alpha(v) left it
  IntegerVector row_;                   // row r of det(B) * B^-1, as form_row(r) left it
  IntegerVector entries_;               // a column of det(B) * B^-1 * B1, for a tie
  std::vector<int> start_basic_;        // B1's columns
  std::vector<double> devex_;           // log2 of each y column's Devex weight
  std::mt19937_64 random_{20240901};    // d, the same on every run
  std::vector<bool> on_;                // for each y column: in the program
  int pivots_ = 0;
};

// What the program's run found: its proof, checked to meet every row, or
// its weights, not yet checked.
ExactDecision read_decision(FarkasPhaseOne& program) {
  ExactDecision decision;
  if (program.optimum_zero()) {
    if (!program.proof_holds()) {
      throw std::logic_error("exact simplex: the multipliers do not meet the rows");
    }
    decision.proof = program.proof();
    return decision;
  }
  decision.separable = true;
  ExactWeights weights = program.weights();
  decision.weights = std::move(weights.small);
  decision.wide_weights = std::move(weights.decimal);
  return decision;
}

// Throws unless a separable decision's weights separate the patterns
// `numbers` (ascending).
void check_weights(const trainset::PatternMatrix& patterns,
                   std::span<const trainset::PatternValue> targets, const std::vector<int>& numbers,
                   const ExactDecision& decision) {
  if (!decision.separable) {
    return;
  }
  // The subset's own targets, every other pattern uncounted.
  std::vector<trainset::PatternValue> subset_targets(static_cast<std::size_t>(patterns.count), 2);
  for (const int k : numbers) {
    subset_targets[static_cast<std::size_t>(k - 1)] = targets[static_cast<std::size_t>(k - 1)];
  }
  if (decision.weights.empty() ? !separates(patterns, subset_targets, decision.wide_weights)
                               : !separates(patterns, subset_targets, decision.weights)) {
    throw std::logic_error("exact simplex: the weights found do not separate");
  }
}

// The basis `start` as the program's columns (artificial i < n + 1, y
// column j as n + 1 + j, j the index in `columns`), without the patterns
// that are not among the columns switched on.
std::vector<int> basic_columns(const StartingBasis& start, int n, const std::vector<int>& columns,
                               const std::vector<bool>& on) {
  std::vector<int> basic(start.rows.begin(), start.rows.end());
  for (const int k : start.patterns) {
    const auto at = std::lower_bound(columns.begin(), columns.end(), k);
    const auto j = static_cast<std::size_t>(at - columns.begin());
    // A pattern outside the subset leaves its place to an artificial
    // column.
    if (at != columns.end() && *at == k && on[j]) {
      basic.push_back(n + 1 + static_cast<int>(j));
    }
  }
  return basic;
}

}  // namespace

ExactDecision decide_exactly(const trainset::PatternMatrix& patterns,
                             std::span<const trainset::PatternValue> targets,
                             std::span<const int> subset, const StartingBasis* start) {
  std::vector<int> numbers(subset.begin(), subset.end());
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  if (!numbers.empty() && (numbers.front() < 1 || numbers.back() > patterns.count)) {
    throw std::invalid_argument("decide_exactly: pattern number outside 1 ... " +
                                std::to_string(patterns.count));
  }
  std::vector<int> columns;
  for (const int k : numbers) {
    if (is_counted(targets[static_cast<std::size_t>(k - 1)])) {
      columns.push_back(k);
    }
  }
  // One decision of a search of its own, whose numbers and FLINT's caches
  // are gone when it returns.
  ExactSearch search(patterns, targets, columns);
  return search.decide(std::vector<bool>(columns.size(), true), start);
}

struct ExactSearch::State {
  const trainset::PatternMatrix& patterns;
  std::span<const trainset::PatternValue> targets;
  std::vector<int> columns;
  // The caches go after the program's numbers.
  FlintCaches caches;
  std::optional<FarkasPhaseOne> program;
};

ExactSearch::ExactSearch(const trainset::PatternMatrix& patterns,
                         std::span<const trainset::PatternValue> targets, std::vector<int> counted)
    : state_(new State{patterns, targets, std::move(counted), {}, std::nullopt}) {}

ExactSearch::~ExactSearch() = default;

ExactDecision ExactSearch::decide(const std::vector<bool>& on, const StartingBasis* start) {
  State& s = *state_;
  std::vector<int> numbers;
  bool any_one = false;
  for (std::size_t j = 0; j < s.columns.size(); ++j) {
    if (on[j]) {
      numbers.push_back(s.columns[j]);
      any_one = any_one || s.targets[static_cast<std::size_t>(s.columns[j] - 1)] == 1;
    }
  }
  ExactDecision decision;
  if (!any_one) {
    decision.separable = true;
    decision.weights.assign(static_cast<std::size_t>(s.patterns.n), 0);
    return decision;
  }
  const bool first = !s.program;
  if (first) {
    s.program.emplace(s.patterns, s.targets, s.columns);
  }
  const int before = s.program->pivots();
  bool warm = false;
  if (first && start == nullptr) {
    // From the artificial basis, as a run on its own.
    s.program->switch_on(on);
  } else {
    std::vector<int> toward;
    if (start != nullptr) {
      toward = basic_columns(*start, s.patterns.n, s.columns, on);
    }
    warm = s.program->restart(on, toward);
  }
  s.program->solve();
  decision = read_decision(*s.program);
  decision.pivots = s.program->pivots() - before;
  decision.warm = warm;
  check_weights(s.patterns, s.targets, numbers, decision);
  return decision;
}

}  // namespace trainers::separability
