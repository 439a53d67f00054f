#include "tests/family_sets.h"

#include <flint/flint.h>
#include <flint/fmpz.h>
#include <flint/fmpz_mat.h>

#include <algorithm>

namespace trainers::testing_support {

std::vector<Pattern> near_rows(std::mt19937& random, int inputs, int patterns) {
  std::uniform_int_distribution<int> value(-32767, 32767);
  std::uniform_int_distribution<int> step(-1, 1);
  std::bernoulli_distribution one(0.5);
  std::vector<Pattern> set;
  for (int k = 0; k < patterns; ++k) {
    Pattern p;
    if (k == 0) {
      for (int i = 0; i < inputs; ++i) {
        p.inputs.push_back(value(random));
      }
    } else {
      std::uniform_int_distribution<int> earlier(0, k - 1);
      p.inputs = set[static_cast<std::size_t>(earlier(random))].inputs;
      for (int& v : p.inputs) {
        v = std::clamp(v + step(random), -32767, 32767);
      }
    }
    p.target = one(random) ? 1 : 0;
    set.push_back(std::move(p));
  }
  return set;
}

std::vector<Pattern> null_signs(std::mt19937& random, int inputs) {
  std::uniform_int_distribution<int> value(-32767, 32767);
  const int patterns = inputs + 2;
  std::vector<Pattern> set(static_cast<std::size_t>(patterns));
  fmpz_mat_t columns;
  fmpz_mat_t basis;
  fmpz_mat_init(columns, inputs + 1, patterns);
  fmpz_mat_init(basis, patterns, patterns);
  for (int k = 0; k < patterns; ++k) {
    for (int i = 0; i < inputs; ++i) {
      set[static_cast<std::size_t>(k)].inputs.push_back(value(random));
      fmpz_set_si(fmpz_mat_entry(columns, i, k), set[static_cast<std::size_t>(k)].inputs.back());
    }
    fmpz_one(fmpz_mat_entry(columns, inputs, k));
  }
  const slong nullity = fmpz_mat_nullspace(basis, columns);
  for (int k = 0; k < patterns; ++k) {
    set[static_cast<std::size_t>(k)].target =
        nullity > 0 && fmpz_sgn(fmpz_mat_entry(basis, k, 0)) > 0 ? 1 : 0;
  }
  fmpz_mat_clear(basis);
  fmpz_mat_clear(columns);
  flint_cleanup();
  return set;
}

std::optional<std::vector<Pattern>> family_set(std::string_view name, const std::vector<int>& sizes,
                                               std::uint32_t seed) {
  std::mt19937 random(seed);
  const auto count = sizes.size();
  if (name == "chain" && count == 3) {
    return chain_among_random(random, sizes[0], sizes[1], sizes[2]);
  }
  if (name == "near_rows" && count == 2) {
    return near_rows(random, sizes[0], sizes[1]);
  }
  if (name == "near_pairs" && count == 3) {
    return near_pairs(random, sizes[0], sizes[1], sizes[2]);
  }
  if (name == "null_signs" && count == 1) {
    return null_signs(random, sizes[0]);
  }
  if (name == "random" && count == 3) {
    return random_patterns(random, sizes[0], sizes[1], sizes[2], Targets::random);
  }
  return std::nullopt;
}

}  // namespace trainers::testing_support
