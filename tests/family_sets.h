// The kinds of set on which the separability check works hardest, made
// afresh from a seed and a size: chains of large ratios among random
// patterns, near-parallel rows, near pairs, and random patterns whose
// targets are the signs of their exact null vector. For the tests, the
// benchmark and the generator of training texts (bench/family_set).
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/test_sets.h"

namespace trainers::testing_support {

// How each row of a set of near rows is made from the rows before it: which
// earlier row it starts from, which of its inputs move and by how much, and
// what the first row is.
struct NearRowsShape {
  enum class From { random_earlier, previous, first };
  From from = From::random_earlier;
  bool every_input = true;       // every input moves; otherwise one chosen at random
  bool zero_step = true;         // a move of -1, 0 or 1; otherwise of -1 or 1
  bool first_at_bounds = false;  // the first row's values are -32767 or 32767 only
};

// `patterns` patterns of `inputs` inputs, the first drawn from -32767 ...
// 32767, each later one an earlier row (by default one chosen at random)
// with its inputs moved as `shape` says (by default every input by -1, 0 or
// 1), kept within -32767 ... 32767, with random targets: rows nearly
// parallel, whose conflicts need multipliers of many digits.
std::vector<Pattern> near_rows(std::mt19937& random, int inputs, int patterns,
                               NearRowsShape shape = {});

// `patterns` patterns of `inputs` inputs, each c * v plus -1, 0 or 1 on every
// input, v drawn once from -255 ... 255 and c for each pattern from 1 ... 128,
// with random targets: rows nearly multiples of one another.
std::vector<Pattern> near_multiples(std::mt19937& random, int inputs, int patterns);

// `patterns` patterns of `inputs` inputs whose inputs, not patterns, are
// near: the first input's values drawn from -32767 ... 32767, each later
// input's values an earlier input's chosen at random, each moved by -1, 0 or
// 1, with random targets: the rows of the check's program (one an input)
// nearly parallel.
std::vector<Pattern> near_columns(std::mt19937& random, int inputs, int patterns);

// `patterns` patterns of `inputs` inputs drawn from -32767 ... 32767, with
// patterns == inputs + 2, so that the patterns with the bias value have
// one null vector; each target is 1 where its component is positive, 0
// where it is negative or 0. Generically no weights separate them and the
// conflict is every pattern, its multipliers the null vector's thousands of
// bits.
std::vector<Pattern> null_signs(std::mt19937& random, int inputs);

// A chain of `links` links (the origin with target 0, the first unit vector
// with target 1, and for each link i a target-1 pattern of -32767 at input i
// and 1 at input i + 1) on the first links + 1 of `inputs` inputs, the others
// 0, among `others` patterns of random values from -32767 ... 32767 on every
// input with random targets, shuffled: separable where the patterns are no
// more than inputs + 1, and beyond 16 bits from 2 links, beyond the delta
// rule's exact doubles from 5.
std::vector<Pattern> chain_among_dense(std::mt19937& random, int links, int inputs, int others);

// A family by name, as the benchmark and family_set call it:
//   chain INPUTS OTHERS BOUND   chain_among_random with others from -BOUND ... BOUND
//   chain_dense LINKS INPUTS OTHERS  chain_among_dense
//   near_rows INPUTS PATTERNS        each row a step of every input from a random earlier row
//   near_walk INPUTS PATTERNS        ... from the row before it
//   near_star INPUTS PATTERNS        ... from the first row
//   near_rows_pm INPUTS PATTERNS     near_rows with steps of -1 or 1, never 0
//   near_rows_one INPUTS PATTERNS    a step of one input from a random earlier row
//   near_walk_one INPUTS PATTERNS    ... from the row before it
//   near_bounds INPUTS PATTERNS      near_walk from a first row of -32767 and 32767
//   near_multiples INPUTS PATTERNS
//   near_columns INPUTS PATTERNS
//   near_pairs INPUTS PAIRS PATTERNS
//   null_signs INPUTS
//   random INPUTS PATTERNS BOUND   random_patterns with random targets
// Nothing for an unknown name or a wrong count of sizes.
std::optional<std::vector<Pattern>> family_set(std::string_view name, const std::vector<int>& sizes,
                                               std::uint32_t seed);

}  // namespace trainers::testing_support
