#include "separability/exact_simplex.h"

#include <flint/flint.h>
#include <flint/fmpz.h>
#include <flint/fmpz_mat.h>
#include <flint/fmpz_vec.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

#include "separability/basis_weights.h"
#include "separability/exact_witness.h"
#include "separability/flint_numbers.h"

namespace trainers::separability {
namespace {

// A vector of `length` FLINT integers, all 0 at first.
class IntegerVector {
 public:
  explicit IntegerVector(slong length) : length_(length), values_(_fmpz_vec_init(length)) {}
  ~IntegerVector() { _fmpz_vec_clear(values_, length_); }
  IntegerVector(const IntegerVector&) = delete;
  IntegerVector& operator=(const IntegerVector&) = delete;

  // Component i, 0 <= i < length.
  fmpz* at(slong i) { return values_ + i; }
  const fmpz* at(slong i) const { return values_ + i; }
  fmpz* data() { return values_; }

 private:
  slong length_;
  fmpz* values_;
};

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
// The arithmetic is exact and fraction-free: the basis inverse is held as
// adj = det(B) * B^-1, an integer matrix, with det(B) > 0. Replacing the
// basic column of row r by column s, with alpha = adj * A[s] (so alpha[r] >
// 0 for a pivot), gives det(B') = alpha[r], leaves row r of adj as it is, and
// makes every other row i (alpha[r] * adj[i] - alpha[i] * adj[r]) / det(B),
// a division without remainder (the entries are the cofactors of B').
//
// The leaving row comes from the lexicographic ratio test: among the rows
// with alpha[i] > 0, the one whose row of B^-1 * [b | I], divided by
// alpha[i], is lexicographically smallest; no two rows tie, since B^-1 is
// invertible. The rows of B^-1 * [b | I] start lexicographically positive
// (B = I, b >= 0) and stay so, and each pivot makes the row c_B * B^-1 *
// [b | I] (the sum of the artificials, then the multipliers) strictly
// smaller lexicographically, whatever column enters with a negative reduced
// cost: no basis ever comes back, so the run ends, however degenerate the
// program. (It runs as the simplex method would on b + (eps, eps^2, ...,
// eps^m) for a small enough eps > 0, where no basic value is ever 0.) The
// entering column is the one with the most negative reduced cost (Dantzig's
// rule), the first of them on a tie. An artificial column never re-enters
// once it has left: the run is then the same rule on the program without
// that column.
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
        adj_(m_, m_),
        multipliers_(m_),
        alpha_(m_),
        entries_(m_) {
    on_.assign(pattern_of_column_.size(), true);
    fmpz_mat_one(adj_.get());
    fmpz_one(det_.get());
    for (int i = 0; i < m_; ++i) {
      basic_[static_cast<std::size_t>(i)] = i;
    }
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
  }

  // Makes the current basis the run's start B1. A point that is not
  // feasible (a proof's basis without the column just left out, a floating
  // basis a pivot or two from the exact one) is made so by one more
  // artificial column g = -B * u, u the rows of negative value: entering on
  // the most negative row, it lifts all of them to 0 or above. g costs 1
  // like the others and, like them, never enters again.
  //
  // The lexicographic ratio test then compares the rows of B^-1 * [b | B1]
  // for the basis B1 reached, which start lexicographically positive as
  // those of B^-1 * [b | I] do at B1 = I; the argument that no basis comes
  // back is the same. B1's columns are small integers, so the entries of
  // adj * B1 are formed as the test needs them.
  void begin_here() {
    int lowest = -1;
    for (int i = 0; i < m_; ++i) {
      if (fmpz_sgn(beta(i)) < 0 && (lowest < 0 || fmpz_cmp(beta(i), beta(lowest)) < 0)) {
        lowest = i;
      }
    }
    // B1's columns, the current basis's, g in place of the one it replaces.
    order_columns_.assign(static_cast<std::size_t>(m_) * static_cast<std::size_t>(m_), 0);
    for (int r = 0; r < m_; ++r) {
      const int v = basic_[static_cast<std::size_t>(r)];
      for (int i = 0; i < m_; ++i) {
        order_column(r)[i] = is_artificial(v) ? (i == v ? 1 : 0) : coefficient(i, v - m_);
      }
    }
    if (lowest >= 0) {
      // B^-1 * g = -u: row `lowest` of adj changes sign, and every other
      // row i with u[i] = 1 has row `lowest` taken from it.
      std::vector<slong> g(static_cast<std::size_t>(m_), 0);
      std::vector<bool> negative(static_cast<std::size_t>(m_), false);
      for (int r = 0; r < m_; ++r) {
        negative[static_cast<std::size_t>(r)] = fmpz_sgn(beta(r)) < 0;
        if (negative[static_cast<std::size_t>(r)]) {
          for (int i = 0; i < m_; ++i) {
            g[static_cast<std::size_t>(i)] -= order_column(r)[i];
          }
        }
      }
      for (int r = 0; r < m_; ++r) {
        if (r != lowest && negative[static_cast<std::size_t>(r)]) {
          for (int k = 0; k < m_; ++k) {
            fmpz_sub(adj_.at(r, k), adj_.at(r, k), adj_.at(lowest, k));
          }
        }
      }
      for (int k = 0; k < m_; ++k) {
        fmpz_neg(adj_.at(lowest, k), adj_.at(lowest, k));
      }
      const int leaving = basic_[static_cast<std::size_t>(lowest)];
      if (!is_artificial(leaving)) {
        is_basic_[static_cast<std::size_t>(leaving - m_)] = false;
      }
      basic_[static_cast<std::size_t>(lowest)] = lifting_column();
      std::copy(g.begin(), g.end(), order_column(lowest));
      ++pivots_;
    }
    warm_ = true;
  }

  // The y columns in the program, one entry each; before the run starts.
  void switch_on(std::vector<bool> on) { on_ = std::move(on); }

  // Takes the columns that `on` leaves out (one entry per y column) out of
  // the program, for the next decision of a search: those that are basic,
  // and g, leave the basis, each for the artificial column of its row's
  // smallest non-zero entry of adj; then the basis reached is the run's
  // start, lifted by a new g where its point is not feasible. From the
  // last subset's basis, a subset one column smaller, or larger, is
  // mostly a few pivots away, where a start anew takes a pivot for every
  // column of it.
  //
  // Then each y column of `toward` (the program's columns, such as the
  // last proof's) that is not basic enters, for a basic column outside
  // `toward`, where the entering column's entry on its row is not 0 (the
  // smallest such in magnitude): a start as near the subset's answer as
  // that proof is, without an exact inverse.
  //
  // True when every column of `toward` that is switched on is basic then.
  // From the artificial basis, that is a start at `toward` (a floating
  // solver's basis, say) reached by a pivot for each of its y columns,
  // where FLINT's exact inverse would hold numbers of the Hadamard bound's
  // size for all m² entries at once (47 MiB at 123 rows of 16-bit values;
  // docs/design.md).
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
      form_alpha(s);
      int r = -1;
      for (int i = 0; i < m_; ++i) {
        const int basic = basic_[static_cast<std::size_t>(i)];
        if (!wanted[static_cast<std::size_t>(basic)] && !fmpz_is_zero(alpha_.at(i)) &&
            (r < 0 || fmpz_cmpabs(alpha_.at(i), alpha_.at(r)) < 0)) {
          r = i;
        }
      }
      if (r >= 0) {
        exchange(r, v);
      } else {
        reached = false;
      }
    }
    begin_here();
    return reached;
  }

  // The basic column of row r leaves for the artificial column i whose
  // entry adj[r][i] is the smallest in magnitude that is not 0 (there is
  // one: row r of B^-1 is not 0, and its entries on the basic artificial
  // columns' rows are), keeping det(B') = |adj[r][i]| small. The point
  // reached need not be feasible.
  void swap_in_artificial(int r) {
    std::vector<bool> basic_artificial(static_cast<std::size_t>(m_), false);
    for (const int v : basic_) {
      if (v < m_) {
        basic_artificial[static_cast<std::size_t>(v)] = true;
      }
    }
    int best = -1;
    for (int i = 0; i < m_; ++i) {
      if (!basic_artificial[static_cast<std::size_t>(i)] && !fmpz_is_zero(adj_.at(r, i)) &&
          (best < 0 || fmpz_cmpabs(adj_.at(r, i), adj_.at(r, best)) < 0)) {
        best = i;
      }
    }
    if (best < 0) {
      throw std::logic_error("exact simplex: a row of the basis inverse is 0");
    }
    for (int k = 0; k < m_; ++k) {
      fmpz_set(alpha_.at(k), adj_.at(k, best));
    }
    exchange(r, best);
  }

  // Column v (artificial i < m_, y column j as m_ + j), whose alpha is
  // formed and not 0 on row r, replaces row r's basic column, whatever the
  // sign of alpha[r]: adj and det(B) change sign together where it is
  // negative, so that det(B) stays above 0.
  void exchange(int r, int v) {
    eliminate(adj_, r);
    fmpz_set(det_.get(), alpha_.at(r));
    if (fmpz_sgn(det_.get()) < 0) {
      fmpz_neg(det_.get(), det_.get());
      for (int i = 0; i < m_; ++i) {
        for (int k = 0; k < m_; ++k) {
          fmpz_neg(adj_.at(i, k), adj_.at(i, k));
        }
      }
    }
    const int leaving = basic_[static_cast<std::size_t>(r)];
    if (leaving >= m_ && leaving != lifting_column()) {
      is_basic_[static_cast<std::size_t>(leaving - m_)] = false;
    }
    basic_[static_cast<std::size_t>(r)] = v;
    if (v >= m_) {
      is_basic_[static_cast<std::size_t>(v - m_)] = true;
    }
    ++pivots_;
  }

  // Runs Phase I to its end: the optimum 0, or no entering column left.
  void solve() {
    while (!optimum_zero()) {
      price();
      const int s = entering_column();
      if (s < 0) {
        return;
      }
      form_alpha(s);
      pivot(leaving_row(), s);
    }
  }

  int pivots() const { return pivots_; }

  // True when the y columns alone meet every row: the optimum is 0.
  bool optimum_zero() const {
    for (int i = 0; i < m_; ++i) {
      if (is_artificial(basic_[static_cast<std::size_t>(i)]) && !fmpz_is_zero(beta(i))) {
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
      if (!is_artificial(v) && fmpz_sgn(beta(i)) > 0) {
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
          add_product(sum.get(), beta(row), coefficient(i, v - m_));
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
  // 64 bits where each fits, else in decimal.
  ExactWeights weights() {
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

  // Column r of B1 (begin_here), m_ coefficients.
  slong* order_column(int r) {
    return &order_columns_[static_cast<std::size_t>(r) * static_cast<std::size_t>(m_)];
  }

  // Coefficient of y column j (0-based) in row i.
  slong coefficient(int i, int j) const {
    return coefficients_[static_cast<std::size_t>(j) * static_cast<std::size_t>(m_) +
                         static_cast<std::size_t>(i)];
  }

  // det(B) times the value of the basic column of row i: adj * b, with b the
  // unit vector of row n, is adj's last column.
  const fmpz* beta(int i) const { return adj_.at(i, n_); }

  // The multipliers scaled by det(B): the sum of the rows of adj whose basic
  // column is artificial (cost 1).
  void price() {
    _fmpz_vec_zero(multipliers_.data(), m_);
    for (int i = 0; i < m_; ++i) {
      if (is_artificial(basic_[static_cast<std::size_t>(i)])) {
        for (int k = 0; k < m_; ++k) {
          fmpz_add(multipliers_.at(k), multipliers_.at(k), adj_.at(i, k));
        }
      }
    }
  }

  // The nonbasic y column with the most negative reduced cost -u·A[j], the
  // first of them on a tie, as an index 0 ... columns - 1; -1 when none is
  // negative (the optimum).
  int entering_column() {
    Integer product;       // det(B) * u·A[j]
    Integer best_product;  // the same for the column chosen so far
    int best = -1;
    for (std::size_t j = 0; j < pattern_of_column_.size(); ++j) {
      if (is_basic_[j] || !on_[j]) {
        continue;
      }
      fmpz_zero(product.get());
      for (int i = 0; i < m_; ++i) {
        const slong a = coefficient(i, static_cast<int>(j));
        if (a != 0) {
          add_product(product.get(), multipliers_.at(i), a);
        }
      }
      if (fmpz_sgn(product.get()) > 0 &&
          (best < 0 || fmpz_cmp(product.get(), best_product.get()) > 0)) {
        best = static_cast<int>(j);
        fmpz_swap(best_product.get(), product.get());
      }
    }
    return best;
  }

  // alpha = adj * A[s]: det(B) times the entering column in the current basis.
  void form_alpha(int s) {
    for (int i = 0; i < m_; ++i) {
      fmpz_zero(alpha_.at(i));
      for (int k = 0; k < m_; ++k) {
        const slong a = coefficient(k, s);
        if (a != 0) {
          add_product(alpha_.at(i), adj_.at(i, k), a);
        }
      }
    }
  }

  // The lexicographic ratio test: among the rows with alpha[i] > 0, the one
  // whose row of adj * [b | I] = (beta, adj), divided by alpha[i], is
  // lexicographically smallest.
  int leaving_row() {
    if (warm_) {
      return leaving_row_from_start();
    }
    int best = -1;
    for (int i = 0; i < m_; ++i) {
      if (fmpz_sgn(alpha_.at(i)) > 0 && (best < 0 || lexicographically_before(i, best))) {
        best = i;
      }
    }
    if (best < 0) {
      // The sum of the artificials is bounded below by 0, so an entering
      // column always meets a row.
      throw std::logic_error("exact simplex: Phase I unbounded");
    }
    return best;
  }

  // The same test after begin_here, on the rows of (beta, adj * B1): column
  // by column, each entry formed once for the rows still tied, until one
  // row is left.
  int leaving_row_from_start() {
    std::vector<int> tied;
    for (int i = 0; i < m_; ++i) {
      if (fmpz_sgn(alpha_.at(i)) > 0) {
        tied.push_back(i);
      }
    }
    if (tied.empty()) {
      throw std::logic_error("exact simplex: Phase I unbounded");
    }
    Integer left;
    Integer right;
    for (int c = -1; c < m_ && tied.size() > 1; ++c) {
      for (const int i : tied) {
        fmpz* entry = entries_.at(i);
        if (c < 0) {
          fmpz_set(entry, beta(i));
          continue;
        }
        const slong* column = order_column(c);
        fmpz_zero(entry);
        for (int q = 0; q < m_; ++q) {
          if (column[q] != 0) {
            add_product(entry, adj_.at(i, q), column[q]);
          }
        }
      }
      // The rows whose entry / alpha is the least.
      std::vector<int> least{tied.front()};
      for (std::size_t t = 1; t < tied.size(); ++t) {
        const int i = tied[t];
        const int k = least.front();
        fmpz_mul(left.get(), entries_.at(i), alpha_.at(k));
        fmpz_mul(right.get(), entries_.at(k), alpha_.at(i));
        const int order = fmpz_cmp(left.get(), right.get());
        if (order < 0) {
          least.assign(1, i);
        } else if (order == 0) {
          least.push_back(i);
        }
      }
      tied = std::move(least);
    }
    if (tied.size() > 1) {
      throw std::logic_error("exact simplex: two rows of the basis inverse tie");
    }
    return tied.front();
  }

  // True when row i of (beta, adj) / alpha[i] comes before row k's divided
  // by alpha[k]; both alphas positive. Compared entry by entry as
  // adj[i][c] * alpha[k] against adj[k][c] * alpha[i], beta (adj's column n)
  // first.
  bool lexicographically_before(int i, int k) const {
    Integer left;
    Integer right;
    for (int c = -1; c < m_; ++c) {
      const int column = c < 0 ? n_ : c;
      if (c == n_ || (fmpz_is_zero(adj_.at(i, column)) && fmpz_is_zero(adj_.at(k, column)))) {
        continue;
      }
      fmpz_mul(left.get(), adj_.at(i, column), alpha_.at(k));
      fmpz_mul(right.get(), adj_.at(k, column), alpha_.at(i));
      const int order = fmpz_cmp(left.get(), right.get());
      if (order != 0) {
        return order < 0;
      }
    }
    // Two rows of an invertible matrix are never proportional.
    throw std::logic_error("exact simplex: two rows of the basis inverse tie");
  }

  // Column s (0-based y column) replaces the basic column of row r.
  void pivot(int r, int s) {
    eliminate(adj_, r);
    fmpz_set(det_.get(), alpha_.at(r));
    const int leaving = basic_[static_cast<std::size_t>(r)];
    if (!is_artificial(leaving)) {
      is_basic_[static_cast<std::size_t>(leaving - m_)] = false;
    }
    basic_[static_cast<std::size_t>(r)] = m_ + s;
    is_basic_[static_cast<std::size_t>(s)] = true;
    ++pivots_;
  }

  // The row operations of a pivot on row r, on adj: every
  // row i but r becomes (alpha[r] * row i - alpha[i] * row r) / det(B).
  void eliminate(IntegerMatrix& matrix, int r) {
    const fmpz* pivot = alpha_.at(r);
    Integer scaled;
    const bool same_det = fmpz_equal(pivot, det_.get());
    for (int i = 0; i < m_; ++i) {
      if (i == r) {
        continue;
      }
      const fmpz* factor = alpha_.at(i);
      if (fmpz_is_zero(factor)) {
        if (!same_det) {
          for (int k = 0; k < m_; ++k) {
            fmpz_mul(scaled.get(), matrix.at(i, k), pivot);
            fmpz_divexact(matrix.at(i, k), scaled.get(), det_.get());
          }
        }
        continue;
      }
      for (int k = 0; k < m_; ++k) {
        fmpz_mul(scaled.get(), matrix.at(i, k), pivot);
        fmpz_submul(scaled.get(), factor, matrix.at(r, k));
        fmpz_divexact(matrix.at(i, k), scaled.get(), det_.get());
      }
    }
  }

  int n_;                               // components per pattern
  int m_;                               // rows: n_ + 1
  std::vector<int> pattern_of_column_;  // y column j is this pattern
  std::vector<slong> coefficients_;     // y column j's m_ coefficients from j * m_ on
  std::vector<int> basic_;              // basic column of row i: artificial i < m_, y m_ + j
  std::vector<bool> is_basic_;          // for each y column
  IntegerMatrix adj_;                   // det(B) * B^-1
  Integer det_;                         // det(B) > 0
  IntegerVector multipliers_;           // det(B) * u, as price() left it
  IntegerVector alpha_;                 // det(B) * B^-1 * A[s], as form_alpha(s) left it
  std::vector<slong> order_columns_;    // B1's columns from begin_here, m_ each
  IntegerVector entries_;               // leaving_row_from_start's entries, by row
  std::vector<bool> on_;                // for each y column: in the program
  bool warm_ = false;                   // started from B1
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
