#include "separability/exact_simplex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "separability/basis_weights.h"
#include "separability/exact_witness.h"
#include "separability/separability.h"
#include "tests/test_sets.h"

namespace trainers {

namespace {

using testing_support::with_bias;
using trainset::PatternMatrix;
using trainset::PatternValue;

std::vector<int> all_of(const PatternMatrix& patterns) {
  std::vector<int> numbers(static_cast<std::size_t>(patterns.count));
  std::iota(numbers.begin(), numbers.end(), 1);
  return numbers;
}

// The targets of `subset`'s patterns; every other pattern gets target 2, which
// does not count.
std::vector<PatternValue> masked(const std::vector<PatternValue>& targets,
                                 const std::vector<int>& subset) {
  std::vector<PatternValue> result(targets.size(), 2);
  for (const int k : subset) {
    result[static_cast<std::size_t>(k - 1)] = targets[static_cast<std::size_t>(k - 1)];
  }
  return result;
}

// What every decision must satisfy: separable ones carry n weights that
// separate the subset (in decimal where `weights_may_be_wide`); a proof holds
// counted patterns of the subset, ascending, and cannot be separated itself
// (the proof found for it lies within it).
void expect_decision_holds(const PatternMatrix& patterns, const std::vector<PatternValue>& targets,
                           const std::vector<int>& subset,
                           const separability::ExactDecision& decision, const char* what,
                           bool weights_may_be_wide = false) {
  const std::vector<PatternValue> subset_targets = masked(targets, subset);
  if (decision.separable) {
    EXPECT_TRUE(decision.proof.empty()) << what;
    if (decision.weights.empty() && weights_may_be_wide) {
      ASSERT_EQ(decision.wide_weights.size(), static_cast<std::size_t>(patterns.n)) << what;
      EXPECT_TRUE(separability::separates(patterns, subset_targets, decision.wide_weights)) << what;
      return;
    }
    EXPECT_TRUE(decision.wide_weights.empty()) << what;
    ASSERT_EQ(decision.weights.size(), static_cast<std::size_t>(patterns.n)) << what;
    EXPECT_TRUE(separability::separates(patterns, subset_targets, decision.weights)) << what;
    return;
  }
  EXPECT_TRUE(decision.weights.empty()) << what;
  ASSERT_FALSE(decision.proof.empty()) << what;
  EXPECT_TRUE(std::is_sorted(decision.proof.begin(), decision.proof.end())) << what;
  for (const int k : decision.proof) {
    EXPECT_NE(std::find(subset.begin(), subset.end(), k), subset.end()) << what << ": " << k;
    const PatternValue target = subset_targets[static_cast<std::size_t>(k - 1)];
    EXPECT_TRUE(target == 0 || target == 1) << what << ": pattern " << k;
  }
  const separability::ExactDecision again =
      separability::decide_exactly(patterns, targets, decision.proof);
  EXPECT_FALSE(again.separable) << what << ": the proof alone";
  EXPECT_TRUE(std::includes(decision.proof.begin(), decision.proof.end(), again.proof.begin(),
                            again.proof.end()))
      << what << ": the proof alone";
}

TEST(DecideExactly, SmallSetsWithKnownAnswers) {
  const testing_support::PatternRows cycling_a = testing_support::cycling_inseparable_set();
  const testing_support::PatternRows cycling_b = testing_support::cycling_separable_set();
  const std::vector<std::vector<int>> xor_and_more = {{0, 0}, {0, 1}, {1, 0},
                                                      {1, 1}, {0, 0}, {5, 5}};
  const std::vector<PatternValue> xor_and_more_targets = {0, 1, 1, 0, 1, 0};
  const struct {
    const char* what;
    std::vector<std::vector<int>> inputs;
    std::vector<PatternValue> targets;
    std::optional<std::vector<int>> subset = std::nullopt;  // all patterns when not given
    bool separable = false;
    std::optional<std::vector<int>> proof = std::nullopt;  // when the only one there is
  } cases[] = {
      {.what = "XOR",
       .inputs = {{0, 0}, {0, 1}, {1, 0}, {1, 1}},
       .targets = {0, 1, 1, 0},
       .proof = std::vector<int>{1, 2, 3, 4}},
      {.what = "AND",
       .inputs = {{0, 0}, {0, 1}, {1, 0}, {1, 1}},
       .targets = {0, 0, 0, 1},
       .separable = true},
      {.what = "patterns 2 and 4 have the same inputs and different targets",
       .inputs = {{0, 0}, {1, 1}, {1, 0}, {1, 1}},
       .targets = {0, 1, 1, 0},
       .proof = std::vector<int>{2, 4}},
      {.what = "n = 1: the bias alone, targets 0, 0, 1",
       .inputs = {{}, {}, {}},
       .targets = {0, 0, 1}},
      {.what = "n = 1: the bias alone, every target 1",
       .inputs = {{}, {}},
       .targets = {1, 1},
       .separable = true},
      {.what = "targets other than 0 and 1 do not count",
       .inputs = {{1}, {1}, {1}, {0}, {1}},
       .targets = {2, 1, -1, 7, 0},
       .proof = std::vector<int>{2, 5}},
      {.what = "only uncounted targets",
       .inputs = {{1}, {1}},
       .targets = {2, 3},
       .separable = true},
      {.what = "every target 0", .inputs = {{3, -4}, {0, 0}}, .targets = {0, 0}, .separable = true},
      {.what = "XOR inside a larger set",
       .inputs = xor_and_more,
       .targets = xor_and_more_targets,
       .subset = std::vector<int>{1, 2, 3, 4},
       .proof = std::vector<int>{1, 2, 3, 4}},
      {.what = "XOR less a pattern",
       .inputs = xor_and_more,
       .targets = xor_and_more_targets,
       .subset = std::vector<int>{1, 2, 3},
       .separable = true},
      {.what = "two patterns of a larger set with the same inputs",
       .inputs = xor_and_more,
       .targets = xor_and_more_targets,
       .subset = std::vector<int>{1, 5},
       .proof = std::vector<int>{1, 5}},
      {.what = "a separable part of a larger set",
       .inputs = xor_and_more,
       .targets = xor_and_more_targets,
       .subset = std::vector<int>{2, 3, 4, 6},
       .separable = true},
      {.what = "numbers in any order, repeated",
       .inputs = xor_and_more,
       .targets = xor_and_more_targets,
       .subset = std::vector<int>{4, 3, 3, 2, 1, 4},
       .proof = std::vector<int>{1, 2, 3, 4}},
      {.what = "the empty subset",
       .inputs = xor_and_more,
       .targets = xor_and_more_targets,
       .subset = std::vector<int>{},
       .separable = true},
      {.what = "a narrow gap",
       .inputs = {{30000}, {29999}, {0}, {32767}},
       .targets = {1, 0, 0, 1},
       .separable = true},
      // Sets on which a floating-point simplex cycles.
      {.what = "degenerate set A", .inputs = cycling_a.inputs, .targets = cycling_a.targets},
      {.what = "degenerate set B",
       .inputs = cycling_b.inputs,
       .targets = cycling_b.targets,
       .separable = true},
      {.what = "degenerate set A, its conflict",
       .inputs = cycling_a.inputs,
       .targets = cycling_a.targets,
       .subset = std::vector<int>{1, 2, 3, 5, 6, 7}},
  };
  for (const auto& c : cases) {
    const PatternMatrix patterns = with_bias(c.inputs);
    const std::vector<int> subset = c.subset ? *c.subset : all_of(patterns);
    const separability::ExactDecision decision =
        separability::decide_exactly(patterns, c.targets, subset);
    EXPECT_EQ(decision.separable, c.separable) << c.what;
    if (c.proof) {
      EXPECT_EQ(decision.proof, *c.proof) << c.what;
    }
    expect_decision_holds(patterns, c.targets, subset, decision, c.what);
  }
}

// Patterns 1, 2, 3, 5, 6 and 7 of set A cannot be separated, and leaving out
// any one of them makes the rest separable.
TEST(DecideExactly, DegenerateSetAHasAnIrreducibleConflict) {
  const testing_support::PatternRows set = testing_support::cycling_inseparable_set();
  const PatternMatrix patterns = with_bias(set.inputs);
  const std::vector<PatternValue>& targets = set.targets;
  const std::vector<int> conflict = {1, 2, 3, 5, 6, 7};
  for (std::size_t left_out = 0; left_out < conflict.size(); ++left_out) {
    std::vector<int> rest = conflict;
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(left_out));
    const separability::ExactDecision decision =
        separability::decide_exactly(patterns, targets, rest);
    EXPECT_TRUE(decision.separable) << "without pattern " << conflict[left_out];
    expect_decision_holds(patterns, targets, rest, decision, "set A's conflict less one");
  }
}

// Inputs that force weights growing by a factor of 32767 from one input to
// the next (w[i+1] > 32767 * w[i] > 0): separable, but by no weights in 64
// bits; they come in decimal.
TEST(DecideExactly, WeightsBeyond64BitsComeInDecimal) {
  const auto [patterns, targets] = testing_support::matrix_set(testing_support::chain_patterns(6));
  const separability::ExactDecision whole =
      separability::decide_exactly(patterns, targets, all_of(patterns));
  EXPECT_TRUE(whole.separable);
  EXPECT_TRUE(whole.weights.empty());
  expect_decision_holds(patterns, targets, all_of(patterns), whole, "the whole chain", true);

  // Two links of the chain need weights up to about 2^30, which fit.
  const std::vector<int> short_chain = {1, 2, 3, 4};
  const separability::ExactDecision part =
      separability::decide_exactly(patterns, targets, short_chain);
  EXPECT_TRUE(part.separable);
  expect_decision_holds(patterns, targets, short_chain, part, "two links");
}

TEST(DecideExactly, RefusesNumbersOutsideTheSet) {
  const PatternMatrix patterns = with_bias({{0}, {1}});
  const std::vector<PatternValue> targets = {0, 1};
  for (const std::vector<int>& subset : {std::vector<int>{0, 1}, std::vector<int>{1, 3}}) {
    EXPECT_THROW(separability::decide_exactly(patterns, targets, subset), std::invalid_argument);
  }
}

// A highly degenerate program: many copies of the same few patterns, many of
// them with all inputs 0, so that nearly every pivot leaves the basic values
// as they are.
TEST(DecideExactly, EndsOnManyRepeatedPatterns) {
  constexpr int INPUTS = 8;
  std::vector<int> v(INPUTS, 0);
  v[0] = 1;
  v[1] = 1;
  std::vector<int> twice = v;
  for (int& c : twice) {
    c *= 2;
  }
  const std::vector<int> zero(INPUTS, 0);
  std::vector<std::vector<int>> rows;
  std::vector<PatternValue> targets;
  // 100 copies each of v (target 1) and 0 (target 0), with 2v (target 0)
  // among them now and then: v, 0 and 2v cannot be separated (w·v > -b >= 0
  // and 2 w·v <= -b).
  for (int k = 0; k < 250; ++k) {
    if (k % 5 == 4) {
      rows.push_back(twice);
      targets.push_back(0);
    } else if (k % 2 == 0) {
      rows.push_back(v);
      targets.push_back(1);
    } else {
      rows.push_back(zero);
      targets.push_back(0);
    }
  }
  const PatternMatrix patterns = with_bias(rows, INPUTS);
  const std::vector<int> every = all_of(patterns);
  const separability::ExactDecision whole = separability::decide_exactly(patterns, targets, every);
  EXPECT_FALSE(whole.separable);
  expect_decision_holds(patterns, targets, every, whole, "v, 0 and 2v repeated");

  std::vector<int> without_twice;
  for (const int k : every) {
    if (k % 5 != 0) {
      without_twice.push_back(k);
    }
  }
  const separability::ExactDecision part =
      separability::decide_exactly(patterns, targets, without_twice);
  EXPECT_TRUE(part.separable);
  expect_decision_holds(patterns, targets, without_twice, part, "v and 0 repeated");
}

// A random small set: 1 to 4 inputs of -3 ... 3 (`wide`: any 16-bit
// value), 3 to 12 patterns, targets 0 or 1 (`some_2`: one in 16 is 2,
// which no output reaches).
std::pair<PatternMatrix, std::vector<PatternValue>> random_small_set(std::mt19937& random,
                                                                     bool wide, bool some_2) {
  const int inputs = 1 + static_cast<int>(random() % 4);
  const int count = 3 + static_cast<int>(random() % 10);
  std::vector<std::vector<int>> rows;
  std::vector<PatternValue> targets;
  for (int k = 0; k < count; ++k) {
    std::vector<int> row;
    for (int i = 0; i < inputs; ++i) {
      row.push_back(wide ? static_cast<int>(random() % 65536) - 32768
                         : static_cast<int>(random() % 7) - 3);
    }
    rows.push_back(row);
    if (some_2) {
      const unsigned draw = random() % 16;
      targets.push_back(static_cast<PatternValue>(draw == 0 ? 2 : draw % 2));
    } else {
      targets.push_back(static_cast<PatternValue>(random() % 2));
    }
  }
  return {with_bias(rows, inputs), targets};
}

// Random small sets and random subsets of them, decided both here and by the
// separability check on the subset's patterns alone: the answers agree.
TEST(DecideExactly, AgreesWithTheSeparabilityCheck) {
  std::mt19937 random(24);
  int inseparable = 0;
  for (int round = 0; round < 300; ++round) {
    const bool wide = round % 4 == 3;  // 16-bit values
    const auto [patterns, targets] = random_small_set(random, wide, true);
    const int count = patterns.count;
    std::vector<int> subset;
    for (int k = 1; k <= count; ++k) {
      if (round % 3 != 0 || random() % 4 != 0) {
        subset.push_back(k);
      }
    }

    const auto [part, part_targets] = testing_support::only(patterns, targets, subset);
    const separability::SeparabilityVerdict verdict =
        separability::decide_separability(part, part_targets);
    const separability::ExactDecision decision =
        separability::decide_exactly(patterns, targets, subset);
    ASSERT_EQ(decision.separable, verdict.separable()) << "round " << round;
    expect_decision_holds(patterns, targets, subset, decision, "random set", wide);
    inseparable += decision.separable ? 0 : 1;
  }
  // Both answers are common among these sets.
  EXPECT_GT(inseparable, 50);
  EXPECT_LT(inseparable, 250);
}

// A starting basis changes the path, never the answer: random bases of
// random sets, feasible or not (the one extra artificial column lifts
// them), dependent (as much of them as can enter, not `warm`), or not a
// basis of the subset's program at all (a pattern outside it, a column too
// few).
TEST(DecideExactly, AnyStartingBasisGivesTheSameAnswer) {
  std::mt19937 random(2323);
  int warm = 0;
  int cold = 0;
  for (int round = 0; round < 400; ++round) {
    const bool wide = round % 4 == 3;  // 16-bit values
    auto [patterns, targets] = random_small_set(random, wide, false);
    const int count = patterns.count;
    targets[random() % targets.size()] = 1;
    std::vector<int> subset = all_of(patterns);
    if (round % 5 == 4) {
      subset.erase(subset.begin() + static_cast<long>(random() % subset.size()));
    }
    // Rows 0 ... n as -1 ... -(n + 1), patterns as their numbers; the first
    // n + 1 of them shuffled are the basis.
    std::vector<int> variables;
    for (int i = 0; i <= patterns.n; ++i) {
      variables.push_back(-1 - i);
    }
    for (int k = 1; k <= count; ++k) {
      variables.push_back(k);
    }
    std::shuffle(variables.begin(), variables.end(), random);
    separability::StartingBasis start;
    for (int v = 0; v < patterns.n + 1 - (round % 7 == 6 ? 1 : 0); ++v) {
      const int variable = variables[static_cast<std::size_t>(v)];
      if (variable < 0) {
        start.rows.push_back(-1 - variable);
      } else {
        start.patterns.push_back(variable);
      }
    }
    const separability::ExactDecision plain =
        separability::decide_exactly(patterns, targets, subset);
    const separability::ExactDecision decision =
        separability::decide_exactly(patterns, targets, subset, &start);
    ASSERT_EQ(decision.separable, plain.separable) << "round " << round;
    expect_decision_holds(patterns, targets, subset, decision, "from a basis", true);
    EXPECT_FALSE(plain.warm);
    (decision.warm ? warm : cold) += 1;
  }
  EXPECT_GT(warm, 100);
  EXPECT_GT(cold, 50);
}

// One search's decisions, each from where the last ended: subsets that
// lose and regain a column or several at a time, as the deletion filter's
// and the search for the leading run's do, each steered or not toward a proof of an
// earlier subset. Every answer is decide_exactly's and holds, on a thread of
// its own, as the search runs.
TEST(ExactSearch, EachDecisionFromTheLastAgreesWithAFreshOne) {
  std::mt19937 random(4242);
  int steered = 0;
  int inseparable = 0;
  for (int round = 0; round < 120; ++round) {
    const bool wide = round % 3 == 2;  // 16-bit values
    const auto [patterns, targets] = random_small_set(random, wide, true);
    std::vector<int> counted;
    for (int k = 1; k <= patterns.count; ++k) {
      if (targets[static_cast<std::size_t>(k - 1)] != 2) {
        counted.push_back(k);
      }
    }
    std::thread worker([&] {
      separability::ExactSearch search(patterns, targets, counted);
      std::vector<bool> on(counted.size(), true);
      std::vector<int> last_proof;
      for (int step = 0; step < 12; ++step) {
        const std::string what = "round " + std::to_string(round) + " step " + std::to_string(step);
        if (step > 0 && !on.empty()) {
          // One column or, now and then, several change.
          const int changes = step % 4 == 3 ? 3 : 1;
          for (int c = 0; c < changes; ++c) {
            const std::size_t j = random() % on.size();
            on[j] = !on[j];
          }
        }
        std::vector<int> subset;
        for (std::size_t j = 0; j < counted.size(); ++j) {
          if (on[j]) {
            subset.push_back(counted[j]);
          }
        }
        separability::StartingBasis toward;
        toward.patterns = last_proof;
        const bool steer = !last_proof.empty() && step % 2 == 0;
        steered += steer ? 1 : 0;
        const separability::ExactDecision decision = search.decide(on, steer ? &toward : nullptr);
        const separability::ExactDecision fresh =
            separability::decide_exactly(patterns, targets, subset);
        ASSERT_EQ(decision.separable, fresh.separable) << what;
        expect_decision_holds(patterns, targets, subset, decision, what.c_str(), true);
        if (!decision.separable) {
          last_proof = decision.proof;
          ++inseparable;
        }
      }
    });
    worker.join();
  }
  EXPECT_GT(steered, 100);
  EXPECT_GT(inseparable, 100);
}

// The separability check decides on a thread of its own. FLINT keeps caches
// of big integers per thread, which would be lost with the thread unless
// decide_exactly frees them: the leak check of the sanitizer build finds
// them here.
TEST(DecideExactly, RunsOnAThreadOfItsOwn) {
  const testing_support::PatternRows set = testing_support::cycling_inseparable_set();
  const PatternMatrix patterns = with_bias(set.inputs);
  const std::vector<PatternValue>& targets = set.targets;
  separability::ExactDecision decision;
  std::thread worker(
      [&] { decision = separability::decide_exactly(patterns, targets, all_of(patterns)); });
  worker.join();
  EXPECT_FALSE(decision.separable);
  expect_decision_holds(patterns, targets, all_of(patterns), decision, "set A on a thread");
}

// Sets of 255 patterns with random targets, from fixed seeds: the answer
// agrees with the separability check's, and a proof holds.
TEST(DecideExactly, RandomSetsOf255Patterns) {
  const struct {
    const char* what;
    int inputs;
    int bound;  // inputs from -bound ... bound; 0 or 1 for bound 1
  } cases[] = {
      {.what = "255 x 30 of 0 or 1", .inputs = 30, .bound = 1},
      {.what = "255 x 20 of 16 bits", .inputs = 20, .bound = 32767},
  };
  for (const auto& c : cases) {
    std::mt19937 random(static_cast<unsigned>(c.inputs));
    std::vector<std::vector<int>> rows;
    std::vector<PatternValue> targets;
    for (testing_support::Pattern& p : testing_support::random_patterns(
             random, c.inputs, 255, c.bound, testing_support::Targets::random)) {
      if (c.bound == 1) {
        for (int& v : p.inputs) {
          v = v > 0 ? 1 : 0;
        }
      }
      rows.push_back(p.inputs);
      targets.push_back(static_cast<PatternValue>(p.target));
    }
    const PatternMatrix patterns = with_bias(rows, c.inputs);
    const std::vector<int> every = all_of(patterns);
    const separability::ExactDecision decision =
        separability::decide_exactly(patterns, targets, every);
    EXPECT_EQ(decision.separable, separability::decide_separability(patterns, targets).separable())
        << c.what;
    expect_decision_holds(patterns, targets, every, decision, c.what);
  }
}

}  // namespace

}  // namespace trainers
