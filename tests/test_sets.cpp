/*
 * Builds training sets for tests, some drawn at random and some fixed, and converts them to the
 * forms that tests feed in. The builders give patterns without a bias; training_text writes these
 * as text, while matrix_set and with_bias lay them end to end in a matrix and append the bias
 * there. The random builders advance the caller's generator, so a seed repeats a set only while
 * calls and draws keep their order.
 */
#include "tests/test_sets.h"

#include <algorithm>

namespace trainers {

namespace testing_support {

std::string training_text(const std::vector<Pattern>& patterns) {
  std::string text;
  for (std::size_t k = 0; k < patterns.size(); ++k) {
    text += 'P';
    text += std::to_string(k + 1);
    for (const int v : patterns[k].inputs) {
      text += ' ';
      text += std::to_string(v);
    }
    text += ' ';
    text += std::to_string(patterns[k].target);
    text += "\r\n";
  }
  return text;
}

std::string text_of_size(int values, int patterns) {
  // The label is not counted, so values must be at least 1: a value of 3 gives lines such as "P1 1
  // 1 0".
  const Pattern ones{std::vector<int>(static_cast<std::size_t>(values - 1), 1), 0};
  return training_text(std::vector<Pattern>(static_cast<std::size_t>(patterns), ones));
}

std::vector<Pattern> random_patterns(std::mt19937& random, int inputs, int patterns, int bound,
                                     Targets targets) {
  std::uniform_int_distribution<int> input(-bound, bound);
  std::vector<int> hidden;  // the separating weights, bias last
  if (targets == Targets::separable) {
    std::uniform_int_distribution<int> coefficient(-5, 5);
    hidden.resize(static_cast<std::size_t>(inputs + 1));
    for (int& c : hidden) {
      c = coefficient(random);
    }
  }
  std::bernoulli_distribution one(0.5);
  std::vector<Pattern> set;
  for (int k = 0; k < patterns; ++k) {
    Pattern p;
    for (int i = 0; i < inputs; ++i) {
      p.inputs.push_back(input(random));
    }
    if (targets == Targets::separable) {
      // Weights {2, -3} with bias 1 turn inputs {4, 2} into 1 + 8 - 6 = 3, hence target 1. A sum
      // of exactly 0 gets target 0.
      int s = hidden.back();
      for (int i = 0; i < inputs; ++i) {
        s += p.inputs[static_cast<std::size_t>(i)] * hidden[static_cast<std::size_t>(i)];
      }
      p.target = s > 0 ? 1 : 0;
    } else {
      p.target = one(random) ? 1 : 0;
    }
    set.push_back(p);
  }
  return set;
}

std::vector<Pattern> one_signed_patterns(std::mt19937& random, int inputs, int patterns) {
  std::uniform_int_distribution<int> input(0, 32767);
  std::bernoulli_distribution one(0.5);
  std::vector<Pattern> set;
  for (int k = 0; k < patterns; ++k) {
    Pattern p;
    for (int i = 0; i < inputs; ++i) {
      p.inputs.push_back(input(random));
    }
    p.target = one(random) ? 1 : 0;
    set.push_back(p);
  }
  return set;
}

std::vector<Pattern> chain_patterns(int inputs, bool closed) {
  const auto width = static_cast<std::size_t>(inputs);
  std::vector<Pattern> set;
  set.push_back({std::vector<int>(width, 0), 0});
  set.push_back({std::vector<int>(width, 0), 1});
  set.back().inputs[0] = 1;
  for (std::size_t i = 0; i + 1 < width; ++i) {
    Pattern p{std::vector<int>(width, 0), 1};
    p.inputs[i] = -32767;
    p.inputs[i + 1] = 1;
    set.push_back(p);
  }
  // Why no weights fit the closed chain of two or more inputs, with b the bias: the origin needs b
  // <= 0 and the unit vector w[0] > -b. The last weight must then exceed 32767 * w[0], but this
  // pattern holds it to 32766 * w[0] - b, which is less.
  if (closed) {
    Pattern p{std::vector<int>(width, 0), 0};
    p.inputs[0] = -32766;
    // With a single input this overwrites the -32766, leaving the unit vector with target 0
    // against the same vector with target 1 above.
    p.inputs[width - 1] = 1;
    set.push_back(p);
  }
  return set;
}

PatternRows rows_of(const std::vector<Pattern>& patterns) {
  PatternRows rows;
  for (const Pattern& p : patterns) {
    rows.inputs.push_back(p.inputs);
    rows.targets.push_back(static_cast<trainset::PatternValue>(p.target));
  }
  return rows;
}

std::vector<Pattern> chain_among_random(std::mt19937& random, int inputs, int others, int bound) {
  std::vector<Pattern> set = chain_patterns(inputs);
  std::vector<Pattern> rest = random_patterns(random, inputs, others, bound, Targets::random);
  set.insert(set.end(), rest.begin(), rest.end());
  std::shuffle(set.begin(), set.end(), random);
  return set;
}

std::vector<Pattern> near_pairs(std::mt19937& random, int inputs, int pairs, int patterns,
                                int step) {
  // Each input's steps: random ones, the last making the sum 0, drawn again
  // until that one is within the bound too.
  std::uniform_int_distribution<int> draw_step(-step, step);
  // For any weights the differences within the pairs add up to 0, yet separating them would need
  // every difference to be positive. With step 20 and three pairs, draws 15 and 12 would need a
  // last step of -27 and are drawn again; 15 and -4 are completed by -11.
  std::vector<std::vector<int>> steps(static_cast<std::size_t>(inputs));
  for (std::vector<int>& column : steps) {
    int last = 0;
    do {
      column.clear();
      int sum = 0;
      for (int p = 0; p + 1 < pairs; ++p) {
        column.push_back(draw_step(random));
        sum += column.back();
      }
      last = -sum;
    } while (last < -step || last > step);
    column.push_back(last);
  }
  // The margin keeps the stepped inputs within 0 ... 32767 too: with step 20 the highest draw,
  // 32747, reaches at most 32767.
  std::uniform_int_distribution<int> input(step, 32767 - step);
  std::vector<Pattern> set;
  for (int p = 0; p < pairs; ++p) {
    Pattern one{{}, 1};
    Pattern zero{{}, 0};
    for (int i = 0; i < inputs; ++i) {
      one.inputs.push_back(input(random));
      zero.inputs.push_back(one.inputs.back() +
                            steps[static_cast<std::size_t>(i)][static_cast<std::size_t>(p)]);
    }
    set.push_back(one);
    set.push_back(zero);
  }
  // The pairs already take 2 * pairs places. If patterns is smaller than that, the count is
  // negative and nothing is added.
  const std::vector<Pattern> rest =
      one_signed_patterns(random, inputs, patterns - static_cast<int>(set.size()));
  set.insert(set.end(), rest.begin(), rest.end());
  std::shuffle(set.begin(), set.end(), random);
  return set;
}

std::pair<trainset::PatternMatrix, std::vector<trainset::PatternValue>> only(
    const trainset::PatternMatrix& patterns, std::span<const trainset::PatternValue> targets,
    std::span<const int> numbers) {
  trainset::PatternMatrix part;
  part.n = patterns.n;
  std::vector<trainset::PatternValue> part_targets;
  for (const int k : numbers) {
    // pattern() gets the 1-based number itself while targets is indexed from 0, so number 3 reads
    // pattern(3) and targets[2]. A repeated number is copied again.
    const auto x = patterns.pattern(k);
    part.values.insert(part.values.end(), x.begin(), x.end());
    part_targets.push_back(targets[static_cast<std::size_t>(k - 1)]);
    ++part.count;
  }
  return {part, part_targets};
}

// Each row must hold exactly `inputs` values, because the rows are stored without separators: {5,
// 6} and {7, 8} become 5 6 1 7 8 1 with n = 3.
trainset::PatternMatrix with_bias(const std::vector<std::vector<int>>& rows, int inputs) {
  trainset::PatternMatrix patterns;
  patterns.n = inputs + 1;
  for (const std::vector<int>& row : rows) {
    for (const int v : row) {
      patterns.values.push_back(static_cast<trainset::PatternValue>(v));
    }
    patterns.values.push_back(1);
    ++patterns.count;
  }
  return patterns;
}

MatrixSet matrix_set(const std::vector<Pattern>& set) {
  MatrixSet matrix;
  // An empty set still counts the bias, hence n = 1.
  matrix.patterns.n = set.empty() ? 1 : static_cast<int>(set.front().inputs.size()) + 1;
  for (const Pattern& p : set) {
    for (const int v : p.inputs) {
      matrix.patterns.values.push_back(static_cast<trainset::PatternValue>(v));
    }
    matrix.patterns.values.push_back(1);
    ++matrix.patterns.count;
    matrix.targets.push_back(static_cast<trainset::PatternValue>(p.target));
  }
  return matrix;
}

trainset::PatternMatrix with_bias(const std::vector<std::vector<int>>& rows) {
  return with_bias(rows, rows.empty() ? 0 : static_cast<int>(rows.front().size()));
}

PatternRows cycling_inseparable_set() {
  return {.inputs = {{0, 2, 0, 0},
                     {32736, 0, 0, 0},
                     {0, 0, 32, 1},
                     {32736, 0, 0, 0},
                     {1, 0, 7, 0},
                     {1, 1, 1, -32768},
                     {1, 0, 7, 1},
                     {0, 1, 0, 0}},
          .targets = {1, 1, 0, 1, 1, 0, 0, 1}};
}

// Weights 1, 0, -1, -32737 with bias 32737 separate this set: pattern 4 sums to 1 - 1 - 32737 +
// 32737 = 0, target 0, and pattern 7 to 1 - 32737 + 32737 = 1, target 1.
PatternRows cycling_separable_set() {
  return {.inputs = {{0, 1, 68, 0},
                     {32736, 0, 1, 1},
                     {0, 0, 32736, 0},
                     {1, 0, 1, 1},
                     {0, 1, 32, 1},
                     {32736, 0, 1, 1},
                     {1, 0, 0, 1},
                     {0, 0, 0, 0}},
          .targets = {1, 1, 1, 0, 0, 1, 1, 1}};
}

}  // namespace testing_support

}  // namespace trainers
