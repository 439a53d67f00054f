#include "separability/modular_basis.h"

#include <flint/fmpz_mat.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "separability/flint_numbers.h"

namespace trainers {
namespace {

using separability::Integer;
using separability::IntegerMatrix;
using separability::IntegerVector;
using separability::ModularBasis;

// True when M * out = det * v (or M^T * out, transposed), exactly.
bool solves(const IntegerMatrix& basis, int m, const std::vector<slong>& v, const fmpz* det,
            const IntegerVector& out, bool transposed) {
  Integer sum;
  Integer wanted;
  for (int i = 0; i < m; ++i) {
    fmpz_zero(sum.get());
    for (int k = 0; k < m; ++k) {
      const fmpz* entry = transposed ? basis.at(k, i) : basis.at(i, k);
      fmpz_addmul(sum.get(), entry, out.at(k));
    }
    fmpz_mul_si(wanted.get(), det, v[static_cast<std::size_t>(i)]);
    if (!fmpz_equal(sum.get(), wanted.get())) {
      return false;
    }
  }
  return true;
}

// Exchanges of random columns into the basis, as the exact simplex makes
// them: every solve after each one, direct and transposed, is checked as an
// identity against the basis in whole numbers, and the determinant kept
// from the pivots against FLINT's. The columns are 16-bit values, unit
// columns, or links of a chain (-32767 on one row, 1 on the next), whose
// determinants grow by 15 bits a link. With a prime of a few bits most
// determinants are multiples of it, so the inverse is often made anew
// modulo another. The basis starts sparse, as the identity, and fills up
// with the 16-bit columns, which are held whole: B's products with the
// digits run over its non-zero entries at first and over all of them
// later, and both are checked. A prime above 0 is the default, the largest whose products the
// sums hold, at the programs' largest size too.
TEST(ModularBasis, SolvesExactlyThroughExchanges) {
  const struct {
    int m;
    ulong prime_above;
    int exchanges;
  } cases[] = {
      {1, ulong{1} << 26, 5},
      {6, 3, 40},
      {6, ulong{1} << 26, 40},
      {40, 3, 60},
      {40, ulong{1} << 26, 80},
      {40, 0, 80},
      {257, 0, 4},
  };
  for (const auto& c : cases) {
    const std::string what =
        "m " + std::to_string(c.m) + ", prime above " + std::to_string(c.prime_above);
    std::mt19937 random(static_cast<std::uint32_t>(c.m * 7 + c.exchanges));
    std::uniform_int_distribution<int> value(-32767, 32767);
    std::uniform_int_distribution<int> row(0, c.m - 1);
    std::uniform_int_distribution<int> kind(0, 2);
    ModularBasis basis(c.m, c.prime_above);
    const ulong first_prime = basis.prime();
    IntegerMatrix reference(c.m, c.m);
    fmpz_mat_one(reference.get());
    Integer det;
    fmpz_one(det.get());
    IntegerVector alpha(c.m);
    IntegerVector out(c.m);
    int made = 0;
    for (int attempt = 0; made < c.exchanges && attempt < 10 * c.exchanges; ++attempt) {
      std::vector<slong> column(static_cast<std::size_t>(c.m), 0);
      const int at = row(random);
      switch (kind(random)) {
        case 0:
          for (slong& x : column) {
            x = value(random);
          }
          break;
        case 1:
          column[static_cast<std::size_t>(at)] = 1;
          break;
        default:
          column[static_cast<std::size_t>(at)] = -32767;
          column[static_cast<std::size_t>((at + 1) % c.m)] = 1;
      }
      basis.solve(column.data(), det.get(), alpha, false);
      ASSERT_TRUE(solves(reference, c.m, column, det.get(), alpha, false)) << what;
      const int leaving = row(random);
      if (fmpz_is_zero(alpha.at(leaving))) {
        continue;
      }
      Integer new_det;
      fmpz_set(new_det.get(), alpha.at(leaving));
      basis.replace(leaving, column.data(), alpha, det.get(), new_det.get());
      fmpz_swap(det.get(), new_det.get());
      for (int i = 0; i < c.m; ++i) {
        fmpz_set_si(reference.at(i, leaving), column[static_cast<std::size_t>(i)]);
      }
      ++made;

      Integer flint_det;
      fmpz_mat_det(flint_det.get(), reference.get());
      ASSERT_TRUE(fmpz_equal(flint_det.get(), det.get())) << what << ", exchange " << made;
      std::vector<slong> v(static_cast<std::size_t>(c.m));
      for (slong& x : v) {
        x = value(random);
      }
      for (const bool transposed : {false, true}) {
        basis.solve(v.data(), det.get(), out, transposed);
        ASSERT_TRUE(solves(reference, c.m, v, det.get(), out, transposed))
            << what << ", exchange " << made << (transposed ? ", transposed" : "");
      }
    }
    EXPECT_EQ(made, c.exchanges) << what;
    if (c.prime_above != 0 && c.prime_above < 16) {
      EXPECT_NE(basis.prime(), first_prime) << what << ": the inverse was never made anew";
    }
  }
}

}  // namespace
}  // namespace trainers
