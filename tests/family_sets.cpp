/*
 * Builds repeatable pattern sets from a seed. family_set picks a builder by name, checks how many
 * sizes came with it, and hands over one freshly seeded generator, which the builders and their
 * helpers advance by reference. The order of draws is therefore part of each set's definition:
 * adding, dropping or reordering one changes what a given seed yields. The standard distributions
 * may also differ between standard libraries, so a seed fixes a set only within one of them.
 */
#include "tests/family_sets.h"

#include <flint/flint.h>
#include <flint/fmpz.h>
#include <flint/fmpz_mat.h>

#include <algorithm>

namespace trainers::testing_support {

namespace {

constexpr int BOUND = 32767;

// A step outward at a bound is lost: 32767 + 1 comes back as 32767, so even a shape without zero
// steps can leave an input unmoved there.
int within_bounds(int v) {
  return std::clamp(v, -BOUND, BOUND);
}

}  // namespace

std::vector<Pattern> near_rows(std::mt19937& random, int inputs, int patterns,
                               NearRowsShape shape) {
  using From = NearRowsShape::From;
  std::uniform_int_distribution<int> value(-BOUND, BOUND);
  std::uniform_int_distribution<int> step(-1, 1);
  // Needs inputs >= 1 whatever the shape, since this range is set up even when every input moves.
  std::uniform_int_distribution<int> input(0, inputs - 1);
  std::bernoulli_distribution one(0.5);
  std::vector<Pattern> set;
  for (int k = 0; k < patterns; ++k) {
    Pattern p;
    if (k == 0) {
      for (int i = 0; i < inputs; ++i) {
        p.inputs.push_back(shape.first_at_bounds ? (one(random) ? BOUND : -BOUND) : value(random));
      }
    } else {
      // Row 0 stands for From::first, which has no branch of its own.
      int from = 0;
      if (shape.from == From::random_earlier) {
        from = std::uniform_int_distribution<int>(0, k - 1)(random);
      } else if (shape.from == From::previous) {
        from = k - 1;
      }
      // A copy, so the moves below leave the earlier row as it was.
      p.inputs = set[static_cast<std::size_t>(from)].inputs;
      const auto move = [&] { return shape.zero_step ? step(random) : (one(random) ? 1 : -1); };
      if (shape.every_input) {
        for (int& v : p.inputs) {
          v = within_bounds(v + move());
        }
      } else {
        int& v = p.inputs[static_cast<std::size_t>(input(random))];
        v = within_bounds(v + move());
      }
    }
    p.target = one(random) ? 1 : 0;
    set.push_back(std::move(p));
  }
  return set;
}

std::vector<Pattern> near_multiples(std::mt19937& random, int inputs, int patterns) {
  std::uniform_int_distribution<int> base(-255, 255);
  std::uniform_int_distribution<int> multiple(1, 128);
  std::uniform_int_distribution<int> step(-1, 1);
  std::bernoulli_distribution one(0.5);
  std::vector<int> v(static_cast<std::size_t>(inputs));
  for (int& b : v) {
    b = base(random);
  }
  std::vector<Pattern> set;
  for (int k = 0; k < patterns; ++k) {
    Pattern p;
    // One factor for the whole pattern keeps the row within 1 of a true multiple of v.
    const int c = multiple(random);
    for (const int b : v) {
      // The largest product is 128 * 255 = 32640, so with the step it stays inside the bounds.
      p.inputs.push_back(within_bounds(c * b + step(random)));
    }
    p.target = one(random) ? 1 : 0;
    set.push_back(std::move(p));
  }
  return set;
}

std::vector<Pattern> near_columns(std::mt19937& random, int inputs, int patterns) {
  // The same construction as near_rows, over the transposed set: a row of
  // `made` is one input's values over the patterns.
  const std::vector<Pattern> made = near_rows(random, patterns, inputs);
  std::bernoulli_distribution one(0.5);
  std::vector<Pattern> set(static_cast<std::size_t>(patterns));
  for (int k = 0; k < patterns; ++k) {
    Pattern& p = set[static_cast<std::size_t>(k)];
    for (const Pattern& column : made) {
      p.inputs.push_back(column.inputs[static_cast<std::size_t>(k)]);
    }
    p.target = one(random) ? 1 : 0;
  }
  return set;
}

std::vector<Pattern> null_signs(std::mt19937& random, int inputs) {
  std::uniform_int_distribution<int> value(-32767, 32767);
  // With 20 inputs the matrix is 21 by 22; its rank is at most 21, which leaves at least one null
  // vector.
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
    // The bias row of ones makes a null vector's components sum to 0, so a nonzero one has both
    // signs and both targets occur.
    fmpz_one(fmpz_mat_entry(columns, inputs, k));
  }
  const slong nullity = fmpz_mat_nullspace(basis, columns);
  for (int k = 0; k < patterns; ++k) {
    // Moving the negative components across gives equal positive sums over the two targets, which
    // no weights can separate. For one input with values 1, 2, 3, the vector (1, -2, 1) gives
    // targets 1, 0, 1: 1 + 3 = 2 * 2.
    set[static_cast<std::size_t>(k)].target =
        nullity > 0 && fmpz_sgn(fmpz_mat_entry(basis, k, 0)) > 0 ? 1 : 0;
  }
  fmpz_mat_clear(basis);
  fmpz_mat_clear(columns);
  flint_cleanup();
  return set;
}

std::vector<Pattern> chain_among_dense(std::mt19937& random, int links, int inputs, int others) {
  // Capped so the chain fits: 6 links on 20 inputs take 7 of them, 30 links take all 20.
  std::vector<Pattern> set = chain_among_random(random, std::min(links + 1, inputs), 0);
  for (Pattern& p : set) {
    // Pads at the end, keeping the chain on the first inputs and matching the width of the dense
    // patterns.
    p.inputs.resize(static_cast<std::size_t>(inputs), 0);
  }
  const std::vector<Pattern> rest = random_patterns(random, inputs, others, 32767, Targets::random);
  set.insert(set.end(), rest.begin(), rest.end());
  std::shuffle(set.begin(), set.end(), random);
  return set;
}

std::optional<std::vector<Pattern>> family_set(std::string_view name, const std::vector<int>& sizes,
                                               std::uint32_t seed) {
  std::mt19937 random(seed);
  const auto count = sizes.size();
  if (name == "chain" && count == 3) {
    return chain_among_random(random, sizes[0], sizes[1], sizes[2]);
  }
  if (name == "chain_dense" && count == 3) {
    return chain_among_dense(random, sizes[0], sizes[1], sizes[2]);
  }
  using From = NearRowsShape::From;
  // Fields left out keep the NearRowsShape defaults, so changing a default changes these families
  // too.
  const struct {
    std::string_view name;
    NearRowsShape shape;
  } near[] = {
      {"near_rows", {}},
      {"near_walk", {.from = From::previous}},
      {"near_star", {.from = From::first}},
      {"near_rows_pm", {.zero_step = false}},
      {"near_rows_one", {.every_input = false, .zero_step = false}},
      {"near_walk_one", {.from = From::previous, .every_input = false, .zero_step = false}},
      {"near_bounds", {.from = From::previous, .first_at_bounds = true}},
  };
  for (const auto& n : near) {
    if (name == n.name && count == 2) {
      return near_rows(random, sizes[0], sizes[1], n.shape);
    }
  }
  if (name == "near_multiples" && count == 2) {
    return near_multiples(random, sizes[0], sizes[1]);
  }
  if (name == "near_columns" && count == 2) {
    return near_columns(random, sizes[0], sizes[1]);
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
  // A known name with the wrong count also ends here, before any size is read.
  return std::nullopt;
}

}  // namespace trainers::testing_support
