// Training sets made up for tests and benchmarks: texts written from
// patterns, texts of a given size, random sets from a seeded generator, and
// parts of sets.
// Needs no test framework, so the benchmark can use it too.
#pragma once

#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "trainset/memory_patterns.h"
#include "trainset/training_set.h"

namespace trainers {

namespace testing_support {

// One labelled pattern of a training text.
struct Pattern {
  std::vector<int> inputs;
  int target;
};

// The training text of `patterns`, one per line with CR LF, labels P1, P2, ...
std::string training_text(const std::vector<Pattern>& patterns);

// A training text of `patterns` patterns whose lines hold `values` values
// each: values - 1 inputs of 1 and a target of 0, so that it converts to
// n = values and trains in one epoch once every pattern can be loaded.
std::string text_of_size(int values, int patterns);

// How random_patterns chooses the targets.
enum class Targets {
  // 1 where a hidden weight vector, drawn first with components -5 ... 5 (its
  // last one the bias), gives a positive sum, else 0: a set that some weight
  // vector separates.
  separable,
  // 0 or 1 at random, drawn after each pattern's inputs: separable or not.
  random,
};

// `patterns` patterns of `inputs` inputs each, every input drawn from
// -bound ... bound by `random`.
std::vector<Pattern> random_patterns(std::mt19937& random, int inputs, int patterns, int bound,
                                     Targets targets);

// `patterns` patterns of `inputs` inputs each drawn from 0 ... 32767 (values
// of one sign, as counts and measurements are), with random targets.
std::vector<Pattern> one_signed_patterns(std::mt19937& random, int inputs, int patterns);

// A chain of `inputs` inputs that forces weights growing 32767-fold from
// one input to the next: the origin with target 0, the first unit vector
// with target 1, and for each input i but the last a target-1 pattern of
// -32767 at input i and 1 at input i + 1 (w[i+1] > 32767 * w[i] > 0), in
// that order. `closed` adds a target-0 pattern of -32766 at the first input
// and 1 at the last, which bounds the last weight by 32766 * w[0]: then no
// weights separate them.
std::vector<Pattern> chain_patterns(int inputs, bool closed = false);

// The chain_patterns(inputs), and `others` patterns of inputs drawn from
// -bound ... bound with random targets, shuffled together. Separable or not, the
// floating-point simplex is not to be trusted on it.
std::vector<Pattern> chain_among_random(std::mt19937& random, int inputs, int others,
                                        int bound = 99);

// `pairs` pairs of a target-1 pattern and a target-0 one a small step apart
// (each input's steps of at most 20 either way adding up to 0 over the
// pairs, so that no weights separate the pairs), hidden among random
// one-signed 16-bit patterns with random targets up to `patterns` in all,
// shuffled. `step` bounds the steps; ill-conditioned for a floating-point
// simplex where it is small.
std::vector<Pattern> near_pairs(std::mt19937& random, int inputs, int pairs, int patterns,
                                int step = 20);

// A matrix of `rows`, each a pattern's inputs (`inputs` of them, or as many
// as the first row has); the bias value 1 is appended to every one, as the
// conversion does.
trainset::PatternMatrix with_bias(const std::vector<std::vector<int>>& rows, int inputs);
trainset::PatternMatrix with_bias(const std::vector<std::vector<int>>& rows);

// Patterns as the check takes them: the matrix of their inputs with the bias
// value 1 appended, as the conversion does, and their targets.
struct MatrixSet {
  trainset::PatternMatrix patterns;
  std::vector<trainset::PatternValue> targets;
};
MatrixSet matrix_set(const std::vector<Pattern>& set);

// Patterns given by their inputs, with their targets.
struct PatternRows {
  std::vector<std::vector<int>> inputs;
  std::vector<trainset::PatternValue> targets;
};

// The inputs and targets of `patterns`, in their order.
PatternRows rows_of(const std::vector<Pattern>& patterns);

// Two degenerate sets on which the floating-point simplex cycles from the
// basis the conflict search leaves it: the first cannot be separated (its
// conflict is patterns 1, 2, 3, 5, 6 and 7), the second can.
PatternRows cycling_inseparable_set();
PatternRows cycling_separable_set();

// The patterns `numbers` (1-based) of `patterns` alone, in that order, with
// their targets.
std::pair<trainset::PatternMatrix, std::vector<trainset::PatternValue>> only(
    const trainset::PatternMatrix& patterns, std::span<const trainset::PatternValue> targets,
    std::span<const int> numbers);

}  // namespace testing_support

}  // namespace trainers
