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

// `patterns` patterns of `inputs` inputs, the first drawn from -32767 ...
// 32767, each later one an earlier one chosen at random with every input
// moved by -1, 0 or 1 (kept within -32767 ... 32767), with random targets:
// rows nearly parallel, whose conflicts need multipliers of many digits.
std::vector<Pattern> near_rows(std::mt19937& random, int inputs, int patterns);

// `patterns` patterns of `inputs` inputs drawn from -32767 ... 32767, with
// patterns == inputs + 2, so that the patterns with the bias value have
// one null vector; each target is 1 where its component is positive, 0
// where it is negative or 0. Generically no weights separate them and the
// conflict is every pattern, its multipliers the null vector's thousands of
// bits.
std::vector<Pattern> null_signs(std::mt19937& random, int inputs);

// A family by name, as the benchmark and family_set call it:
//   chain INPUTS OTHERS BOUND   chain_among_random with others from -BOUND ... BOUND
//   near_rows INPUTS PATTERNS
//   near_pairs INPUTS PAIRS PATTERNS
//   null_signs INPUTS
//   random INPUTS PATTERNS BOUND   random_patterns with random targets
// Nothing for an unknown name or a wrong count of sizes.
std::optional<std::vector<Pattern>> family_set(std::string_view name, const std::vector<int>& sizes,
                                               std::uint32_t seed);

}  // namespace trainers::testing_support
