#pragma once

#include <flint/flint.h>
#include <flint/fmpz.h>

#include <cstdint>
#include <vector>

#include "separability/flint_numbers.h"

namespace trainers::separability {

// The basis inverse modulo a prime below 2^28, and exact solves with the
// basis by p-adic lifting (Dixon's method) from it: what the exact simplex
// holds of the basis, m² words, where the basis inverse in integers would
// hold m² numbers of as many bits as det(B) (a few thousand on chains of
// large ratios: tens of MiB).
//
// The prime is below 2^32 / sqrt(m), so that m products of two residues
// sum to less than 2^64 and a row of the inverse times a vector is reduced
// once: at the 257 rows of the largest programs, 28 bits of each lifting
// step's digits, where a prime below 2^27 gave 26.
class ModularBasis {
 public:
  // The identity basis of m rows, modulo the first prime above
  // `prime_above`, which is below that bound (tests choose small ones,
  // which many determinants are multiples of); by default as large as the
  // bound allows.
  explicit ModularBasis(int m, ulong prime_above = 0);

  // Column c of the basis becomes `column` (m values), whose solve
  // B^-1 * column is `alpha` / det, det the old basis's determinant and
  // `new_det` the new one's (alpha[c]).
  void replace(int c, const slong* column, const IntegerVector& alpha, const fmpz* det,
               const fmpz* new_det);

  // out = det * B^-1 * v (or det * B^-T * v, transposed), exactly, for m
  // small integers v: the p-adic digits of B^-1 * v, lifted until p^K
  // exceeds twice Hadamard's bound on the result, and taken symmetrically
  // modulo p^K once multiplied by det. By Cramer's rule each entry is the
  // determinant of B (or B^T) with a column replaced by v: at most the
  // product of B's column lengths and |v|, or of the lengths of B's
  // columns each with v's entry beside it.
  void solve(const slong* v, const fmpz* det, IntegerVector& out, bool transposed) const;

  // The prime of the inverse now, for tests.
  ulong prime() const { return prime_; }

 private:
  std::size_t index(int i, int k) const {
    return static_cast<std::size_t>(i) * static_cast<std::size_t>(m_) + static_cast<std::size_t>(k);
  }

  // The next prime above `above`, its preinverse and its inverse modulo
  // 2^64.
  void choose_prime(ulong above);

  // The inverse modulo the next prime that does not divide det(B), by
  // FLINT's elimination modulo it.
  void refactor(const fmpz* det);

  // out = B * x (or B^T * x) column by column: over the non-zero entries
  // of a sparse column (the links of a chain have two or three), and four
  // products at a time over a column held whole.
  void multiply_basis(const std::uint32_t* x, std::vector<std::int64_t>& out,
                      bool transposed) const;

  int m_;
  ulong prime_ = 0;
  ulong prime_inverse_ = 0;               // FLINT's preinverse of p
  std::uint64_t barrett_ = 0;             // floor(2^64 / p)
  std::uint64_t prime_inverse_2_64_ = 0;  // p * this = 1 modulo 2^64
  std::vector<std::uint32_t> inverse_;    // B^-1 modulo the prime, row by row
  std::vector<double> squared_norms_;     // each basic column's squared length
  // Column c's non-zero entries and their rows, from c * m on, and how
  // many each has, and all of them; or, for a column of mostly non-zero
  // entries, all m of its entries in order.
  std::vector<std::int32_t> entries_;
  std::vector<std::uint16_t> entry_rows_;  // m <= 65536
  std::vector<int> entry_counts_;
  std::vector<bool> whole_columns_;
};

}  // namespace trainers::separability
