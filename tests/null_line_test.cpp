#include "separability/null_line.h"

#include <flint/ulong_extras.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trainers {

namespace {

using separability::IntegerMatrix;

// A null space of one line is found with its vector, without common factor;
// none, or one of two dimensions, is told as no line. The residue prime is
// near 2^62: a matrix whose rank it lowers (a lone entry of that prime, or a
// column that is the prime times another) still gets the exact answer.
TEST(NullLine, TellsExactlyWhetherTheNullSpaceIsOneLine) {
  const std::string prime = std::to_string(n_nextprime(UWORD(1) << 62, 1));
  const struct {
    const char* what;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> line;  // its first component made positive; empty: no line
  } cases[] = {
      {"one line", {{"1", "2", "3"}, {"2", "0", "-2"}}, {"1", "-2", "1"}},
      {"a line through a common factor", {{"2", "4"}}, {"2", "-1"}},
      {"full column rank", {{"1", "0"}, {"0", "1"}, {"1", "1"}}, {}},
      {"two dimensions", {{"1", "1", "1"}}, {}},
      {"a zero column", {{"0", "5"}, {"0", "7"}}, {"1", "0"}},
      {"the residue prime alone", {{prime}}, {}},
      {"a column the prime times another", {{"1", prime}, {"1", "0"}}, {}},
      {"more rows than the rank", {{"1", "-1"}, {"2", "-2"}, {"3", "-3"}}, {"1", "1"}},
  };
  for (const auto& c : cases) {
    const auto rows = static_cast<slong>(c.rows.size());
    const auto columns = static_cast<slong>(c.rows.front().size());
    IntegerMatrix a(rows, columns);
    for (slong i = 0; i < rows; ++i) {
      for (slong k = 0; k < columns; ++k) {
        fmpz_set_str(a.at(i, k),
                     c.rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)].c_str(), 10);
      }
    }
    IntegerMatrix line(columns, 1);
    const bool found = separability::null_line(a, line);
    ASSERT_EQ(found, !c.line.empty()) << c.what;
    if (!found) {
      continue;
    }
    const int sign = fmpz_sgn(line.at(0, 0)) != 0 ? fmpz_sgn(line.at(0, 0)) : 1;
    for (slong k = 0; k < columns; ++k) {
      fmpz_mul_si(line.at(k, 0), line.at(k, 0), sign);
      EXPECT_EQ(separability::decimal(line.at(k, 0)), c.line[static_cast<std::size_t>(k)])
          << c.what << ", component " << k;
    }
  }
}

}  // namespace

}  // namespace trainers
