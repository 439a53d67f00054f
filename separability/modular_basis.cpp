#include "separability/modular_basis.h"

#include <flint/nmod_mat.h>
#include <flint/ulong_extras.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace trainers::separability {
namespace {

// out = M * x (or M^T * x) for the size x size matrix M, row by row, whose
// entries and x are below 2^32, the products summed in 64 bits: the exact
// solves' time. Built also for AVX2, which multiplies four such products
// at once where SSE2 multiplies two, and chosen by the processor at load.
__attribute__((target_clones("avx2", "default"))) void multiply_square(const std::uint32_t* matrix,
                                                                       std::size_t size,
                                                                       const std::uint32_t* x,
                                                                       std::uint64_t* out,
                                                                       bool transposed) {
  if (transposed) {
    std::fill(out, out + size, 0);
    for (std::size_t i = 0; i < size; ++i) {
      const std::uint64_t factor = x[i];
      const std::uint32_t* row = matrix + i * size;
      for (std::size_t k = 0; k < size; ++k) {
        out[k] += static_cast<std::uint64_t>(row[k]) * factor;
      }
    }
    return;
  }
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint32_t* row = matrix + i * size;
    std::uint64_t sum = 0;
    for (std::size_t k = 0; k < size; ++k) {
      sum += static_cast<std::uint64_t>(row[k]) * x[k];
    }
    out[i] = sum;
  }
}

// sum of values[i] * x[i], and out[i] += values[i] * factor, for a column
// of B held whole: signed 32-bit products summed in 64 bits (x and factor
// are residues, below 2^31), four at a time with AVX2.
__attribute__((target_clones("avx2", "default"))) std::int64_t dot_column(
    const std::int32_t* values, const std::uint32_t* x, std::size_t size) {
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < size; ++i) {
    sum += std::int64_t{values[i]} * std::int64_t{static_cast<std::int32_t>(x[i])};
  }
  return sum;
}
__attribute__((target_clones("avx2", "default"))) void add_column(std::int64_t* out,
                                                                  const std::int32_t* values,
                                                                  std::int32_t factor,
                                                                  std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    out[i] += std::int64_t{values[i]} * std::int64_t{factor};
  }
}

// a modulo p, for any 64-bit a, from barrett = floor(2^64 / p): the
// quotient's estimate a * barrett / 2^64 is a / p or one less, so at most
// one subtraction is left (Barrett's reduction), inline where FLINT's
// n_mod2_preinv is a call.
std::uint64_t modulo(std::uint64_t a, std::uint64_t p, std::uint64_t barrett) {
  mp_limb_t high = 0;
  mp_limb_t low = 0;
  umul_ppmm(high, low, a, barrett);
  const std::uint64_t r = a - high * p;
  return r >= p ? r - p : r;
}

// row[k] = (row[k] + factor * pivot_row[k]) modulo p, or row[k] = factor *
// pivot_row[k] modulo p where `add` is false, for residues below p < 2^31:
// the product by Shoup's method, with shoup = floor(factor * 2^32 / p),
// whose quotient's estimate is again the quotient or one less, in 64-bit
// lanes that vector instructions multiply four at a time with AVX2.
__attribute__((target_clones("avx2", "default"))) void eta_row(std::uint32_t* row,
                                                               const std::uint32_t* pivot_row,
                                                               std::uint64_t factor,
                                                               std::uint64_t shoup, std::uint64_t p,
                                                               std::size_t size, bool add) {
  for (std::size_t k = 0; k < size; ++k) {
    const std::uint64_t x = pivot_row[k];
    const std::uint64_t q = (x * shoup) >> 32;
    std::uint64_t r = x * factor - q * p;  // below 2p
    r = r >= p ? r - p : r;
    if (add) {
      r += row[k];
      r = r >= p ? r - p : r;
    }
    row[k] = static_cast<std::uint32_t>(r);
  }
}

// Below 2^32 / sqrt(m), less the room of a million for the primes that
// refactor moves to after it.
ulong largest_prime_start(int m) {
  const double bound = std::ldexp(1.0, 32) / std::sqrt(static_cast<double>(std::max(m, 1)));
  return static_cast<ulong>(std::min(bound, std::ldexp(1.0, 31))) - (ulong{1} << 20);
}

}  // namespace

ModularBasis::ModularBasis(int m, ulong prime_above)
    : m_(m),
      inverse_(static_cast<std::size_t>(m) * static_cast<std::size_t>(m), 0),
      squared_norms_(static_cast<std::size_t>(m), 1.0),
      entries_(static_cast<std::size_t>(m) * static_cast<std::size_t>(m), 0),
      entry_rows_(static_cast<std::size_t>(m) * static_cast<std::size_t>(m), 0),
      entry_counts_(static_cast<std::size_t>(m), 1),
      whole_columns_(static_cast<std::size_t>(m), false) {
  choose_prime(prime_above == 0 ? largest_prime_start(m) : prime_above);
  for (int i = 0; i < m_; ++i) {
    inverse_[index(i, i)] = 1;
    entries_[index(i, 0)] = 1;
    entry_rows_[index(i, 0)] = static_cast<std::uint16_t>(i);
  }
}

void ModularBasis::replace(int c, const slong* column, const IntegerVector& alpha, const fmpz* det,
                           const fmpz* new_det) {
  double sum = 0.0;
  const int nonzero =
      static_cast<int>(std::count_if(column, column + m_, [](slong v) { return v != 0; }));
  // A column of more than half non-zero entries is held whole, where the
  // products run four at a time.
  const bool whole = 2 * nonzero > m_;
  int count = 0;
  for (int i = 0; i < m_; ++i) {
    sum += static_cast<double>(column[i]) * static_cast<double>(column[i]);
    if (whole || column[i] != 0) {
      entries_[index(c, count)] = static_cast<std::int32_t>(column[i]);
      entry_rows_[index(c, count)] = static_cast<std::uint16_t>(i);
      ++count;
    }
  }
  entry_counts_[static_cast<std::size_t>(c)] = count;
  whole_columns_[static_cast<std::size_t>(c)] = whole;
  squared_norms_[static_cast<std::size_t>(c)] = sum;
  if (fmpz_fdiv_ui(new_det, prime_) == 0) {
    // The new basis is singular modulo this prime: its inverse is made
    // anew modulo one that does not divide its determinant.
    refactor(new_det);
    return;
  }
  // a = B^-1 * column modulo the prime; the eta matrix of the exchange
  // then brings the inverse to the new basis.
  const ulong det_inverse = n_invmod(fmpz_fdiv_ui(det, prime_), prime_);
  std::vector<ulong> a(static_cast<std::size_t>(m_));
  for (int i = 0; i < m_; ++i) {
    a[static_cast<std::size_t>(i)] =
        n_mulmod2_preinv(fmpz_fdiv_ui(alpha.at(i), prime_), det_inverse, prime_, prime_inverse_);
  }
  const auto size = static_cast<std::size_t>(m_);
  const ulong pivot_inverse = n_invmod(a[static_cast<std::size_t>(c)], prime_);
  std::uint32_t* row_c = &inverse_[index(c, 0)];
  eta_row(row_c, row_c, pivot_inverse, (pivot_inverse << 32) / prime_, prime_, size, false);
  for (int i = 0; i < m_; ++i) {
    const ulong factor = a[static_cast<std::size_t>(i)];
    if (i == c || factor == 0) {
      continue;
    }
    const ulong negated = prime_ - factor;
    eta_row(&inverse_[index(i, 0)], row_c, negated, (negated << 32) / prime_, prime_, size, true);
  }
}

void ModularBasis::solve(const slong* v, const fmpz* det, IntegerVector& out,
                         bool transposed) const {
  double bits = 2.0;
  double v_sum = 0.0;
  for (int i = 0; i < m_; ++i) {
    const double squared = static_cast<double>(v[i]) * static_cast<double>(v[i]);
    v_sum += squared;
    const double norm = squared_norms_[static_cast<std::size_t>(i)];
    bits += 0.5 * std::log2(transposed ? norm + squared : norm);
  }
  if (!transposed) {
    bits += 0.5 * std::log2(std::max(v_sum, 1.0));
  }
  const int steps = static_cast<int>(std::ceil(bits / std::log2(static_cast<double>(prime_)))) + 1;

  const auto size = static_cast<std::size_t>(m_);
  std::vector<std::int64_t> residual(v, v + m_);
  std::vector<std::uint32_t> reduced(size);
  std::vector<std::uint64_t> sums(size);
  std::vector<std::int64_t> product(size);
  // The digits of B^-1 * v, step by step.
  std::vector<std::uint32_t> digits(static_cast<std::size_t>(steps) * size);
  for (int step = 0; step < steps; ++step) {
    for (std::size_t i = 0; i < size; ++i) {
      const std::int64_t r = residual[i];
      const ulong magnitude = modulo(static_cast<std::uint64_t>(r < 0 ? -r : r), prime_, barrett_);
      reduced[i] =
          static_cast<std::uint32_t>(r < 0 && magnitude != 0 ? prime_ - magnitude : magnitude);
    }
    // digit = B^-1 * residual (or B^-T) modulo p.
    std::uint32_t* digit = &digits[static_cast<std::size_t>(step) * size];
    multiply_square(inverse_.data(), size, reduced.data(), sums.data(), transposed);
    for (std::size_t i = 0; i < size; ++i) {
      digit[i] = static_cast<std::uint32_t>(modulo(sums[i], prime_, barrett_));
    }
    // residual = (residual - B * digit) / p, a division without
    // remainder, by p's inverse modulo 2^64.
    multiply_basis(digit, product, transposed);
    for (std::size_t i = 0; i < size; ++i) {
      const std::uint64_t exact =
          static_cast<std::uint64_t>(residual[i]) - static_cast<std::uint64_t>(product[i]);
      residual[i] = static_cast<std::int64_t>(exact * prime_inverse_2_64_);
    }
  }
  // B^-1 * v modulo p^K from its digits, two at a time (p^2 < 2^64), then
  // det * that, symmetrically modulo p^K.
  Integer power;
  fmpz_set_ui(power.get(), prime_);
  fmpz_pow_ui(power.get(), power.get(), static_cast<ulong>(steps));
  const ulong square = prime_ * prime_;
  for (std::size_t i = 0; i < size; ++i) {
    fmpz* x = out.at(static_cast<slong>(i));
    fmpz_zero(x);
    int step = steps - 1;
    if (steps % 2 == 1) {
      fmpz_set_ui(x, digits[static_cast<std::size_t>(step) * size + i]);
      --step;
    }
    for (; step > 0; step -= 2) {
      const ulong pair = digits[static_cast<std::size_t>(step) * size + i] * prime_ +
                         digits[static_cast<std::size_t>(step - 1) * size + i];
      fmpz_mul_ui(x, x, square);
      fmpz_add_ui(x, x, pair);
    }
    fmpz_mul(x, x, det);
    fmpz_smod(x, x, power.get());
  }
}

void ModularBasis::multiply_basis(const std::uint32_t* x, std::vector<std::int64_t>& out,
                                  bool transposed) const {
  // Each product is below 2^23 * 2^32 / sqrt(m) in magnitude, a sum of m
  // of them below 2^63.
  std::int64_t* const result = out.data();
  const auto size = static_cast<std::size_t>(m_);
  if (!transposed) {
    std::fill(result, result + size, 0);
  }
  for (std::size_t c = 0; c < size; ++c) {
    const std::int32_t* const values = &entries_[c * size];
    const std::uint16_t* const rows = &entry_rows_[c * size];
    const int count = entry_counts_[c];
    if (whole_columns_[c]) {
      if (transposed) {
        result[c] = dot_column(values, x, size);
      } else {
        add_column(result, values, static_cast<std::int32_t>(x[c]), size);
      }
    } else if (transposed) {
      std::int64_t sum = 0;
      for (int t = 0; t < count; ++t) {
        sum += std::int64_t{values[t]} * std::int64_t{x[rows[t]]};
      }
      result[c] = sum;
    } else {
      const std::int64_t factor = x[c];
      for (int t = 0; t < count; ++t) {
        result[rows[t]] += std::int64_t{values[t]} * factor;
      }
    }
  }
}

void ModularBasis::choose_prime(ulong above) {
  prime_ = n_nextprime(above, 1);
  prime_inverse_ = n_preinvert_limb(prime_);
  barrett_ = UINT64_MAX / prime_;
  // p's inverse modulo 2^64 by Newton's iteration, each step doubling
  // the bits that are right (p * p = 1 modulo 8 for odd p).
  std::uint64_t inverse = prime_;
  for (int i = 0; i < 5; ++i) {
    inverse *= 2 - prime_ * inverse;
  }
  prime_inverse_2_64_ = inverse;
}

void ModularBasis::refactor(const fmpz* det) {
  do {
    choose_prime(prime_);
  } while (fmpz_fdiv_ui(det, prime_) == 0);
  nmod_mat_t basis;
  nmod_mat_t inverse;
  nmod_mat_init(basis, m_, m_, prime_);
  nmod_mat_init(inverse, m_, m_, prime_);
  for (int k = 0; k < m_; ++k) {
    const std::size_t c = static_cast<std::size_t>(k);
    for (int t = 0; t < entry_counts_[c]; ++t) {
      const std::int64_t residue = entries_[index(k, t)] % static_cast<std::int64_t>(prime_);
      nmod_mat_entry(basis, entry_rows_[index(k, t)], k) =
          static_cast<ulong>(residue < 0 ? residue + static_cast<std::int64_t>(prime_) : residue);
    }
  }
  const int invertible = nmod_mat_inv(inverse, basis);
  for (int i = 0; i < m_; ++i) {
    for (int k = 0; k < m_; ++k) {
      inverse_[index(i, k)] = static_cast<std::uint32_t>(nmod_mat_entry(inverse, i, k));
    }
  }
  nmod_mat_clear(inverse);
  nmod_mat_clear(basis);
  if (invertible == 0) {
    throw std::logic_error(
        "exact simplex: the basis is singular modulo a prime not dividing its determinant");
  }
}

}  // namespace trainers::separability
