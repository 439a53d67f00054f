/*
 * Turns candidate weights into whole numbers and hands them out only once exact sums show that
 * they separate the patterns asked for. Candidates come from a square linear system or from
 * mantissas with binary exponents; both fill a one-row matrix, gather the gcd of its entries,
 * divide it out, test the sums and convert the result to 64-bit or decimal form. Weights given as
 * decimal strings go straight to the same sign test, which answers yes or no. Pattern numbers are
 * 1-based, input indices 0-based.
 */
#include "separability/basis_weights.h"

#include <flint/flint.h>
#include <flint/fmpz.h>
#include <flint/fmpz_mat.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "separability/flint_numbers.h"

namespace trainers::separability {
namespace {

// f += g * a for a pattern's value a, through the unsigned forms (FLINT
// 2.9's fmpz_addmul_si gets some sums near 2^63 wrong).
void add_product(fmpz* f, const fmpz* g, slong a) {
  if (a >= 0) {
    fmpz_addmul_ui(f, g, static_cast<ulong>(a));
  } else {
    fmpz_submul_ui(f, g, static_cast<ulong>(-a));
  }
}

// True when the weights in row 0 of `w` put every counted pattern of
// `checked` on its side.
bool on_their_sides(const trainset::PatternMatrix& patterns,
                    std::span<const trainset::PatternValue> targets, const IntegerMatrix& w,
                    std::span<const int> checked) {
  Integer net;
  for (const int k : checked) {
    const trainset::PatternValue target = targets[static_cast<std::size_t>(k - 1)];
    if (target != 0 && target != 1) {
      continue;
    }
    const std::span<const trainset::PatternValue> x = patterns.pattern(k);
    fmpz_zero(net.get());
    for (int i = 0; i < patterns.n; ++i) {
      add_product(net.get(), w.at(0, i), x[static_cast<std::size_t>(i)]);
    }
    // A sum of exactly 0 belongs to the target-0 side: weights (1, -1) on x = (2, 2) give 0, which
    // passes for target 0 and fails for target 1.
    if (target == 1 ? fmpz_sgn(net.get()) <= 0 : fmpz_sgn(net.get()) > 0) {
      return false;
    }
  }
  return true;
}

// One component too large for 64 bits sends all of them to decimal, so at most one list is filled.
// The fit is therefore settled for every component before the first is stored.
ExactWeights held(const IntegerMatrix& w, int n) {
  ExactWeights weights;
  bool small = true;
  for (int i = 0; i < n; ++i) {
    small = small && fmpz_fits_si(w.at(0, i));
  }
  for (int i = 0; i < n; ++i) {
    if (small) {
      weights.small.push_back(fmpz_get_si(w.at(0, i)));
    } else {
      weights.decimal.push_back(decimal(w.at(0, i)));
    }
  }
  return weights;
}

// The weights in row 0 of `w` divided by their common factor `common`,
// when they put every counted pattern of `checked` on its side.
std::optional<ExactWeights> separating(const trainset::PatternMatrix& patterns,
                                       std::span<const trainset::PatternValue> targets,
                                       IntegerMatrix& w, const fmpz* common,
                                       std::span<const int> checked) {
  // A factor of 0 means that all weights are 0, and one of 1 leaves nothing to divide, so both
  // skip the division. Dividing by a positive factor changes no sign in the test below.
  if (fmpz_cmp_ui(common, 1) > 0) {
    for (int i = 0; i < patterns.n; ++i) {
      fmpz_divexact(w.at(0, i), w.at(0, i), common);
    }
  }
  if (!on_their_sides(patterns, targets, w, checked)) {
    return std::nullopt;
  }
  return held(w, patterns.n);
}

}  // namespace

std::optional<ExactWeights> basis_weights(const trainset::PatternMatrix& patterns,
                                          std::span<const trainset::PatternValue> targets,
                                          std::span<const int> tight,
                                          std::span<const int> free_inputs, bool limit_row,
                                          std::span<const int> checked,
                                          std::span<const int> shifts) {
  // Declared ahead of the FLINT numbers so that it is destroyed after them, on the early returns
  // too.
  const FlintCaches caches;
  const auto unknowns = static_cast<slong>(free_inputs.size()) + (limit_row ? 1 : 0);
  const auto equations = static_cast<slong>(tight.size());
  if (unknowns != equations || equations == 0) {
    return std::nullopt;
  }
  IntegerMatrix w(1, patterns.n);
  Integer common;
  {
    IntegerMatrix a(equations, unknowns);
    IntegerMatrix ones(equations, 1);
    for (slong e = 0; e < equations; ++e) {
      const int k = tight[static_cast<std::size_t>(e)];
      const trainset::PatternValue target = targets[static_cast<std::size_t>(k - 1)];
      if (target != 0 && target != 1) {
        return std::nullopt;
      }
      const std::span<const trainset::PatternValue> x = patterns.pattern(k);
      for (slong u = 0; u < static_cast<slong>(free_inputs.size()); ++u) {
        const slong value = x[static_cast<std::size_t>(free_inputs[static_cast<std::size_t>(u)])];
        fmpz_set_si(a.at(e, u), target == 1 ? value : -value);
      }
      const auto shift =
          shifts.empty() ? 0 : static_cast<ulong>(shifts[static_cast<std::size_t>(e)]);
      // The limit row's dual is the last unknown. With a shift of 3, a target-1 row holds 8 in
      // that column and 8 on the right; a target-0 row has only the 8 on the right.
      if (limit_row && target == 1) {
        fmpz_one(a.at(e, unknowns - 1));
        fmpz_mul_2exp(a.at(e, unknowns - 1), a.at(e, unknowns - 1), shift);
      }
      fmpz_one(ones.at(e, 0));
      fmpz_mul_2exp(ones.at(e, 0), ones.at(e, 0), shift);
    }
    IntegerMatrix solution(unknowns, 1);
    Integer denominator;
    // For the target-1 pattern (1, 2) and the target-0 pattern (1, -1), without limit row or
    // shifts, the rows (1, 2) and (-1, 1) both equal 1: w = (-1/3, 2/3), which ends as (-1, 2).
    if (fmpz_mat_solve(solution.get(), denominator.get(), a.get(), ones.get()) == 0) {
      return std::nullopt;
    }
    // w = solution / denominator, scaled by |denominator| and divided by the
    // common factor of its components: the same direction in whole numbers.
    for (slong u = 0; u < static_cast<slong>(free_inputs.size()); ++u) {
      // Only the weights are copied; the limit row's dual has no part in the result or its common
      // factor.
      fmpz* const component = w.at(0, free_inputs[static_cast<std::size_t>(u)]);
      fmpz_set(component, solution.at(u, 0));
      // The solver returns denominator times w, so under a negative denominator the components
      // would describe -w, with the patterns on the wrong sides.
      if (fmpz_sgn(denominator.get()) < 0) {
        fmpz_neg(component, component);
      }
      fmpz_gcd(common.get(), common.get(), component);
    }
  }
  // The system and its solution are let go before the weights are checked.
  return separating(patterns, targets, w, common.get(), checked);
}

std::optional<ExactWeights> scaled_weights(const trainset::PatternMatrix& patterns,
                                           std::span<const trainset::PatternValue> targets,
                                           std::span<const std::int64_t> mantissas,
                                           std::span<const int> exponents,
                                           std::span<const int> checked) {
  // A negative exponent would become a huge shift once cast to unsigned below.
  if (mantissas.size() != static_cast<std::size_t>(patterns.n) ||
      exponents.size() != mantissas.size() ||
      std::any_of(exponents.begin(), exponents.end(), [](int e) { return e < 0; })) {
    return std::nullopt;
  }
  const FlintCaches caches;
  IntegerMatrix w(1, patterns.n);
  Integer common;
  for (int i = 0; i < patterns.n; ++i) {
    fmpz* const component = w.at(0, i);
    fmpz_set_si(component, mantissas[static_cast<std::size_t>(i)]);
    // Mantissas (3, -6) with exponents (1, 0) give (6, -6), whose gcd 6 leaves (1, -1).
    fmpz_mul_2exp(component, component, static_cast<ulong>(exponents[static_cast<std::size_t>(i)]));
    fmpz_gcd(common.get(), common.get(), component);
  }
  // The gcd is 0 only when every component is 0. Such weights are turned down here even where all
  // checked patterns have target 0 and would pass.
  if (fmpz_is_zero(common.get())) {
    return std::nullopt;
  }
  return separating(patterns, targets, w, common.get(), checked);
}

bool separates(const trainset::PatternMatrix& patterns,
               std::span<const trainset::PatternValue> targets, std::span<const std::string> w) {
  if (w.size() != static_cast<std::size_t>(patterns.n)) {
    return false;
  }
  const FlintCaches caches;
  IntegerMatrix weights(1, patterns.n);
  for (int i = 0; i < patterns.n; ++i) {
    if (fmpz_set_str(weights.at(0, i), w[static_cast<std::size_t>(i)].c_str(), 10) != 0) {
      return false;
    }
  }
  std::vector<int> all;
  for (int k = 1; k <= patterns.count; ++k) {
    all.push_back(k);
  }
  return on_their_sides(patterns, targets, weights, all);
}

}  // namespace trainers::separability
