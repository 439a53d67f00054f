#include "separability/null_line.h"

#include <flint/flint.h>
#include <flint/fmpz.h>
#include <flint/fmpz_mat.h>
#include <flint/nmod_mat.h>
#include <flint/ulong_extras.h>

#include <vector>

namespace trainers::separability {
namespace {

// A matrix of residues modulo a prime, freeing itself.
class ResidueMatrix {
 public:
  ResidueMatrix(slong rows, slong columns, ulong prime) {
    nmod_mat_init(matrix_, rows, columns, prime);
  }
  ~ResidueMatrix() { nmod_mat_clear(matrix_); }
  ResidueMatrix(const ResidueMatrix&) = delete;
  ResidueMatrix& operator=(const ResidueMatrix&) = delete;

  nmod_mat_struct* get() { return matrix_; }

 private:
  nmod_mat_t matrix_;
};

// The pivot columns of a matrix in reduced row echelon form of rank `rank`.
std::vector<slong> pivot_columns(nmod_mat_struct* echelon, slong rank) {
  std::vector<slong> pivots;
  slong column = 0;
  for (slong row = 0; row < rank; ++row) {
    while (nmod_mat_entry(echelon, row, column) == 0) {
      ++column;
    }
    pivots.push_back(column);
  }
  return pivots;
}

// `to` (column 0, `count` entries) set to `from` divided by the greatest
// common divisor of its entries; `to` may be `from`.
void divide_by_content(IntegerMatrix& to, IntegerMatrix& from, slong count) {
  Integer common;
  for (slong k = 0; k < count; ++k) {
    fmpz_gcd(common.get(), common.get(), from.at(k, 0));
  }
  for (slong k = 0; k < count; ++k) {
    fmpz_divexact(to.at(k, 0), from.at(k, 0), common.get());
  }
}

// The null space by elimination over the whole matrix.
bool null_line_by_elimination(IntegerMatrix& a, IntegerMatrix& line) {
  const slong columns = fmpz_mat_ncols(a.get());
  IntegerMatrix basis(columns, columns);
  if (fmpz_mat_nullspace(basis.get(), a.get()) != 1) {
    return false;
  }
  divide_by_content(line, basis, columns);
  return true;
}

}  // namespace

bool null_line(IntegerMatrix& a, IntegerMatrix& line) {
  const slong rows = fmpz_mat_nrows(a.get());
  const slong columns = fmpz_mat_ncols(a.get());
  if (columns == 0) {
    return false;
  }
  // A prime near 2^62, the same every time.
  const ulong prime = n_nextprime(UWORD(1) << 62, 1);
  std::vector<slong> pivots;
  {
    ResidueMatrix echelon(rows, columns, prime);
    fmpz_mat_get_nmod_mat(echelon.get(), a.get());
    const slong rank = nmod_mat_rref(echelon.get());
    if (rank == columns) {
      // The true rank is at least this: no null vector but 0.
      return false;
    }
    if (rank != columns - 1) {
      return null_line_by_elimination(a, line);
    }
    pivots = pivot_columns(echelon.get(), rank);
  }
  slong free_column = 0;
  for (const slong p : pivots) {
    if (p != free_column) {
      break;
    }
    ++free_column;
  }
  const auto size = static_cast<slong>(pivots.size());
  // Rows of the pivot columns independent modulo the prime: the pivot
  // columns of their transpose's echelon form.
  std::vector<slong> chosen_rows;
  {
    ResidueMatrix transposed(size, rows, prime);
    for (slong k = 0; k < size; ++k) {
      for (slong i = 0; i < rows; ++i) {
        nmod_mat_entry(transposed.get(), k, i) =
            fmpz_fdiv_ui(a.at(i, pivots[static_cast<std::size_t>(k)]), prime);
      }
    }
    const slong rank = nmod_mat_rref(transposed.get());
    if (rank != size) {
      return null_line_by_elimination(a, line);
    }
    chosen_rows = pivot_columns(transposed.get(), rank);
  }
  // The null vector with 1 at the free column: the pivot columns' part x
  // solves the square system M x = -a[free column], as X / den.
  IntegerMatrix square(size, size);
  IntegerMatrix right(size, 1);
  for (slong r = 0; r < size; ++r) {
    const slong i = chosen_rows[static_cast<std::size_t>(r)];
    for (slong k = 0; k < size; ++k) {
      fmpz_set(square.at(r, k), a.at(i, pivots[static_cast<std::size_t>(k)]));
    }
    fmpz_neg(right.at(r, 0), a.at(i, free_column));
  }
  IntegerMatrix solution(size, 1);
  Integer den;
  if (size > 0 &&
      fmpz_mat_solve_dixon_den(solution.get(), den.get(), square.get(), right.get()) == 0) {
    return null_line_by_elimination(a, line);
  }
  if (size == 0) {
    fmpz_one(den.get());
  }
  for (slong k = 0; k < size; ++k) {
    fmpz_swap(line.at(pivots[static_cast<std::size_t>(k)], 0), solution.at(k, 0));
  }
  fmpz_swap(line.at(free_column, 0), den.get());
  divide_by_content(line, line, columns);
  // Every row, exactly: a prime that divides the wrong minors could have
  // made the rank look one lower than it is.
  Integer sum;
  for (slong i = 0; i < rows; ++i) {
    fmpz_zero(sum.get());
    for (slong k = 0; k < columns; ++k) {
      fmpz_addmul(sum.get(), a.at(i, k), line.at(k, 0));
    }
    if (!fmpz_is_zero(sum.get())) {
      return null_line_by_elimination(a, line);
    }
  }
  return true;
}

}  // namespace trainers::separability
