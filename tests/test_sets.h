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

// A matrix of `rows`, each a pattern's inputs (`inputs` of them, or as many
// as the first row has); the bias value 1 is appended to every one, as the
// conversion does.
trainset::PatternMatrix with_bias(const std::vector<std::vector<int>>& rows, int inputs);
trainset::PatternMatrix with_bias(const std::vector<std::vector<int>>& rows);

// Patterns given by their inputs, with their targets.
struct PatternRows {
  std::vector<std::vector<int>> inputs;
  std::vector<trainset::PatternValue> targets;
};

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
