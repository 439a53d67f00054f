/*
 * Finds and proves conflicts by looking at the signs in one null vector of the patterns' signed
 * columns. Both entry points build the same matrix, one row per input and one column per pattern,
 * and give up when null_line does. The search then keeps the patterns with a non-zero entry, while
 * the proof demands a non-zero entry of one sign for each pattern and turns the entries into
 * positive multipliers.
 */
#include "separability/conflict_certificate.h"

#include <flint/flint.h>
#include <flint/fmpz.h>
#include <flint/fmpz_mat.h>
#include <flint/fmpz_vec.h>

#include <cstdlib>
#include <memory>

#include "separability/flint_numbers.h"
#include "separability/null_line.h"

namespace trainers::separability {
namespace {

// The signed columns s[k] * x[k] of the patterns `numbers`; false when one
// of them has a target other than 0 and 1.
bool fill_signed_columns(const trainset::PatternMatrix& patterns,
                         std::span<const trainset::PatternValue> targets,
                         std::span<const int> numbers, IntegerMatrix& signed_columns) {
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    const int pattern = numbers[k];
    const trainset::PatternValue target = targets[static_cast<std::size_t>(pattern - 1)];
    if (target != 0 && target != 1) {
      return false;
    }
    const std::span<const trainset::PatternValue> x = patterns.pattern(pattern);
    for (int i = 0; i < patterns.n; ++i) {
      const slong value = x[static_cast<std::size_t>(i)];
      fmpz_set_si(signed_columns.at(i, static_cast<slong>(k)), target == 1 ? value : -value);
    }
  }
  return true;
}

}  // namespace

std::optional<std::vector<int>> conflict_within(const trainset::PatternMatrix& patterns,
                                                std::span<const trainset::PatternValue> targets,
                                                std::span<const int> candidates) {
  // Outlives the matrices below, since locals are destroyed in reverse order of declaration.
  const FlintCaches caches;
  const auto columns = static_cast<slong>(candidates.size());
  if (columns == 0) {
    return std::nullopt;
  }
  IntegerMatrix signed_columns(patterns.n, columns);
  if (!fill_signed_columns(patterns, targets, candidates, signed_columns)) {
    return std::nullopt;
  }
  IntegerMatrix basis(columns, 1);
  if (!null_line(signed_columns, basis)) {
    return std::nullopt;
  }
  int sign = 0;
  std::vector<int> conflict;
  for (slong k = 0; k < columns; ++k) {
    const int here = fmpz_sgn(basis.at(k, 0));
    // A 0 means the conflict does not need this candidate: the vector (2, 0, 4, 2) keeps the
    // first, third and fourth.
    if (here == 0) {
      continue;
    }
    // The vector may be all negative as well as all positive, so only a change of sign rules out a
    // conflict; `sign` stays 0 until the first non-zero entry.
    if (sign != 0 && here != sign) {
      return std::nullopt;
    }
    sign = here;
    conflict.push_back(candidates[static_cast<std::size_t>(k)]);
  }
  return conflict;
}

std::optional<std::vector<std::string>> certify_conflict(
    const trainset::PatternMatrix& patterns, std::span<const trainset::PatternValue> targets,
    std::span<const int> conflict) {
  const FlintCaches caches;
  const auto rows = static_cast<slong>(patterns.n);
  const auto columns = static_cast<slong>(conflict.size());
  if (columns == 0) {
    return std::nullopt;
  }
  IntegerMatrix signed_columns(rows, columns);
  if (!fill_signed_columns(patterns, targets, conflict, signed_columns)) {
    return std::nullopt;
  }
  IntegerMatrix basis(columns, 1);
  if (!null_line(signed_columns, basis)) {
    return std::nullopt;
  }
  // The null line's vector is column 0 of the basis.
  Integer common;
  // The first entry sets the sign that the others must match. It has to be non-zero itself, or a
  // vector starting with 0 could pass with zeros throughout.
  const int sign = fmpz_sgn(basis.at(0, 0));
  if (sign == 0) {
    return std::nullopt;
  }
  for (slong k = 0; k < columns; ++k) {
    // With `sign` non-zero, this one comparison rejects both a 0 and an opposite sign.
    if (fmpz_sgn(basis.at(k, 0)) != sign) {
      return std::nullopt;
    }
    fmpz_gcd(common.get(), common.get(), basis.at(k, 0));
  }
  std::vector<std::string> multipliers;
  multipliers.reserve(static_cast<std::size_t>(columns));
  Integer multiplier;
  for (slong k = 0; k < columns; ++k) {
    // Target-1 patterns (1, 0) and (1, 2) around the target-0 pattern (1, 1) may give (-2, -4, -2)
    // in the order 1, 0, 1. The gcd 2 and the absolute value make it 1, 2, 1, and indeed (1, 0) +
    // (1, 2) = 2 times (1, 1). Dropping the sign keeps the identity because all entries share it.
    fmpz_divexact(multiplier.get(), basis.at(k, 0), common.get());
    fmpz_abs(multiplier.get(), multiplier.get());
    multipliers.push_back(decimal(multiplier.get()));
  }
  return multipliers;
}

}  // namespace trainers::separability
