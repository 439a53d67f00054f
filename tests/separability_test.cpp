#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "delta/delta_training.h"
#include "separability/basis_weights.h"
#include "separability/exact_witness.h"
#include "separability/farkas_program.h"
#include "separability/solver_memory.h"
#include "separability/weight_bound.h"
#include "tests/test_sets.h"
#include "tests/test_support.h"
#include "training/check_before_training.h"

namespace trainers {

namespace {

using testing_support::only;
using testing_support::TempDir;
using testing_support::with_bias;
using trainset::PatternMatrix;
using trainset::PatternValue;

// What every verdict must satisfy: a separable one's weights separate the set
// in exact arithmetic; a conflict holds counted patterns in ascending order,
// cannot be separated, and without any one of them can.
void expect_verdict_holds(const PatternMatrix& patterns, const std::vector<PatternValue>& targets,
                          const separability::SeparabilityVerdict& verdict, const char* what) {
  if (verdict.separable()) {
    EXPECT_TRUE(verdict.weights.empty()
                    ? separability::separates(patterns, targets, verdict.wide_weights)
                    : separability::separates(patterns, targets, verdict.weights))
        << what;
    return;
  }
  ASSERT_GE(verdict.conflict.size(), 2u) << what;
  EXPECT_TRUE(std::is_sorted(verdict.conflict.begin(), verdict.conflict.end())) << what;
  for (const int k : verdict.conflict) {
    const PatternValue target = targets[static_cast<std::size_t>(k - 1)];
    EXPECT_TRUE(target == 0 || target == 1) << what << ": pattern " << k;
  }
  const auto [part, part_targets] = only(patterns, targets, verdict.conflict);
  const separability::SeparabilityVerdict whole =
      separability::decide_separability(part, part_targets);
  EXPECT_EQ(whole.conflict.size(), verdict.conflict.size()) << what;
  for (std::size_t left_out = 0; left_out < verdict.conflict.size(); ++left_out) {
    std::vector<int> rest = verdict.conflict;
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(left_out));
    const auto [smaller, smaller_targets] = only(patterns, targets, rest);
    const separability::SeparabilityVerdict without =
        separability::decide_separability(smaller, smaller_targets);
    ASSERT_TRUE(without.separable()) << what << ": without pattern " << verdict.conflict[left_out];
    EXPECT_TRUE(separability::separates(smaller, smaller_targets, without.weights))
        << what << ": without pattern " << verdict.conflict[left_out];
  }
}

// Inputs that force weights growing by a factor of 32767 from one input to
// the next: pattern 1 (all 0, target 0) makes the bias weight b <= 0,
// pattern 2 makes w1 > 0, and pattern i + 2 (-32767 at input i, 1 at input
// i + 1, target 1) makes w[i+1] > 32767 * w[i]. `closed` adds a target-0
// pattern that bounds the last weight by 32766 * w1, which no weights meet.
std::pair<std::vector<std::vector<int>>, std::vector<PatternValue>> chain(int inputs, bool closed) {
  testing_support::PatternRows rows =
      testing_support::rows_of(testing_support::chain_patterns(inputs, closed));
  return {std::move(rows.inputs), std::move(rows.targets)};
}

TEST(Separability, SmallSetsAndTheirConflicts) {
  const auto [closed_rows, closed_targets] = chain(4, true);
  const auto [open_rows, open_targets] = chain(4, false);
  const struct {
    const char* what;
    std::vector<std::vector<int>> inputs;
    std::vector<PatternValue> targets;
    std::vector<int> conflict = {};  // empty: separable
  } cases[] = {
      {.what = "XOR",
       .inputs = {{0, 0}, {0, 1}, {1, 0}, {1, 1}},
       .targets = {0, 1, 1, 0},
       .conflict = {1, 2, 3, 4}},
      {.what = "patterns 2 and 4 have the same inputs and different targets",
       .inputs = {{0, 0}, {1, 1}, {1, 0}, {1, 1}},
       .targets = {0, 1, 1, 0},
       .conflict = {2, 4}},
      // 2 a 3 a 4 (0, 1, 2 with targets 1, 0, 1) conflict as well, but the
      // filter leaves pattern 2 out first.
      {.what = "single inputs 5, 0, 1, 2 with targets 0, 1, 0, 1",
       .inputs = {{5}, {0}, {1}, {2}},
       .targets = {0, 1, 0, 1},
       .conflict = {1, 3, 4}},
      {.what = "n = 1: the bias alone, targets 0, 0, 1",
       .inputs = {{}, {}, {}},
       .targets = {0, 0, 1},
       .conflict = {1, 3}},
      {.what = "targets other than 0 and 1 do not count",
       .inputs = {{1}, {1}, {1}, {0}, {1}},
       .targets = {2, 1, -1, 7, 0},
       .conflict = {2, 5}},
      {.what = "the conflict inside the shortest leading run, later patterns ignored",
       .inputs = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 0}, {5, 5}},
       .targets = {0, 1, 1, 0, 1, 0},
       .conflict = {1, 2, 3, 4}},
      {.what = "AND", .inputs = {{0, 0}, {0, 1}, {1, 0}, {1, 1}}, .targets = {0, 0, 0, 1}},
      {.what = "no patterns", .inputs = {}, .targets = {}},
      {.what = "every target 0", .inputs = {{3, -4}, {0, 0}}, .targets = {0, 0}},
      {.what = "only uncounted targets", .inputs = {{1}, {1}}, .targets = {2, 3}},
      // A threshold between 29999 and 30000 is beyond the perceptron's quick
      // tries; the linear program finds it.
      {.what = "a narrow gap", .inputs = {{30000}, {29999}, {0}, {32767}}, .targets = {1, 0, 0, 1}},
      // Weights up to 32767^3 * w1: the floating solver's answers are not
      // to be trusted here.
      {.what = "weights growing 32767-fold, separable",
       .inputs = open_rows,
       .targets = open_targets},
      {.what = "weights growing 32767-fold, then bounded",
       .inputs = closed_rows,
       .targets = closed_targets,
       .conflict = {1, 2, 3, 4, 5, 6}},
  };
  for (const auto& c : cases) {
    const PatternMatrix patterns = with_bias(c.inputs);
    const separability::SeparabilityVerdict verdict =
        separability::decide_separability(patterns, c.targets);
    EXPECT_EQ(verdict.conflict, c.conflict) << c.what;
    expect_verdict_holds(patterns, c.targets, verdict, c.what);
  }
}

// Separation that needs a last weight above 2^64 has no 64-bit witness: the
// weights are held in decimal, solved exactly from a floating basis with no
// rational simplex, and separate exactly.
TEST(Separability, WeightsBeyond64BitsAreHeldInDecimal) {
  const auto [rows, targets] = chain(6, false);
  const PatternMatrix patterns = with_bias(rows);
  const separability::SeparabilityVerdict verdict =
      separability::decide_separability(patterns, targets);
  ASSERT_TRUE(verdict.separable());
  EXPECT_TRUE(verdict.weights.empty());
  ASSERT_EQ(verdict.wide_weights.size(), static_cast<std::size_t>(patterns.n));
  // The last input's weight is above 32767^5, about 3.8 * 10^22.
  EXPECT_GT(verdict.wide_weights[5].size(), 19u) << verdict.wide_weights[5];
  EXPECT_TRUE(separability::separates(patterns, targets, verdict.wide_weights));
  EXPECT_GT(verdict.work.basis_weights, 0);
  EXPECT_EQ(verdict.work.last_resorts, 0);
  const auto [closed_rows, closed_targets] = chain(6, true);
  EXPECT_EQ(separability::decide_separability(with_bias(closed_rows), closed_targets).conflict,
            (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// A separable set beyond a rule's reach is told only where the bound proves
// it. Chain(k): w1 >= 1 and w[i+1] >= 32767 * w[i] + 1 with the bias at 0,
// so the least largest weight is about 32768^(k-1): 2^30 for 3 inputs,
// 2^75 for 6 (times 10 for the delta rule's weights, 2^78), each correction
// moving a weight by at most 32767.
TEST(Separability, SetsBeyondARulesReach) {
  constexpr separability::WeightReach PERCEPTRON = {.unit = 1, .limit = 32768};
  constexpr separability::WeightReach DELTA = {.unit = 10, .limit = std::int64_t{1} << 53};
  const struct {
    const char* what;
    std::pair<std::vector<std::vector<int>>, std::vector<PatternValue>> set;
    separability::WeightReach reach;
    std::optional<std::pair<int, int>> beyond;  // log2 of the weights and corrections
  } cases[] = {
      {"AND", {{{0, 0}, {0, 1}, {1, 0}, {1, 1}}, {0, 0, 0, 1}}, PERCEPTRON, std::nullopt},
      {"two links, 16 bits", chain(3, false), PERCEPTRON, std::pair{29, 15}},
      {"two links, doubles", chain(3, false), DELTA, std::nullopt},
      {"five links, doubles", chain(6, false), DELTA, std::pair{78, 59}},
      {"five links, then bounded", chain(6, true), DELTA, std::nullopt},
  };
  for (const auto& c : cases) {
    const PatternMatrix patterns = with_bias(c.set.first);
    const separability::SeparabilityVerdict verdict =
        separability::decide_separability(patterns, c.set.second);
    const std::optional<separability::BeyondReach> beyond =
        separability::beyond_reach(patterns, c.set.second, verdict, c.reach);
    ASSERT_EQ(beyond.has_value(), c.beyond.has_value()) << c.what;
    if (beyond) {
      EXPECT_EQ(std::pair(beyond->log2_weights, beyond->log2_corrections), *c.beyond) << c.what;
    }
  }
  // Weights found beyond 16 bits that, scaled down, still separate: 3 on
  // the positive side and 2 on the other of (16384, -32768).
  const PatternMatrix patterns = with_bias({{3}, {2}});
  const std::vector<PatternValue> targets = {1, 0};
  separability::SeparabilityVerdict wide;
  wide.weights = {100000, -200000};
  EXPECT_FALSE(separability::beyond_reach(patterns, targets, wide, PERCEPTRON).has_value());
}

// The chain of chain(links + 1) on the first links + 1 of `inputs` inputs,
// the others 0, among `others` patterns of random 16-bit inputs with random
// targets, shuffled: separable where there are fewer patterns than inputs,
// and a program of dense rows whose whole set GLPK's rational simplex
// bounds only slowly.
std::pair<PatternMatrix, std::vector<PatternValue>> chain_among_dense(unsigned seed, int links,
                                                                      int inputs, int others) {
  auto [rows, targets] = chain(links + 1, false);
  for (std::vector<int>& row : rows) {
    row.resize(static_cast<std::size_t>(inputs), 0);
  }
  std::mt19937 random(seed);
  for (const testing_support::Pattern& p : testing_support::random_patterns(
           random, inputs, others, 32767, testing_support::Targets::random)) {
    rows.push_back(p.inputs);
    targets.push_back(static_cast<PatternValue>(p.target));
  }
  std::vector<std::size_t> order(rows.size());
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), random);
  std::vector<std::vector<int>> shuffled_rows;
  std::vector<PatternValue> shuffled_targets;
  for (const std::size_t k : order) {
    shuffled_rows.push_back(rows[k]);
    shuffled_targets.push_back(targets[k]);
  }
  return {with_bias(shuffled_rows), shuffled_targets};
}

// Chains beyond the delta rule's doubles whose whole program GLPK's rational
// simplex cannot bound: with over 71 links its values fall below a double's
// range (it stopped with an internal error, which ended the run as out of
// memory), and among dense patterns it takes longer than its budget. A few
// of their first links, bounded on their own, prove enough; the bound never
// exceeds what the check's own weights show to be enough.
TEST(Separability, ChainsBeyondTheDeltaRuleWhoseWholeProgramIsOutOfReach) {
  constexpr long UNIT = 10;
  constexpr long LIMIT = long{1} << 53;
  const struct {
    const char* what;
    std::pair<PatternMatrix, std::vector<PatternValue>> set;
    separability::BoundBudget budget;
  } cases[] = {
      {"120 links", {with_bias(chain(121, false).first), chain(121, false).second}, {}},
      {"253 links, as many as a line holds",
       {with_bias(chain(254, false).first), chain(254, false).second},
       {}},
      {"10 links among 40 dense patterns, 100 ms",
       chain_among_dense(7, 10, 100, 40),
       {.float_milliseconds = 1000, .exact_milliseconds = 100}},
  };
  for (const auto& c : cases) {
    const auto& [patterns, targets] = c.set;
    const separability::SeparabilityVerdict verdict =
        separability::decide_separability(patterns, targets);
    ASSERT_TRUE(verdict.separable()) << c.what;
    std::vector<long double> found;
    for (const std::int64_t v : verdict.weights) {
      found.push_back(std::fabs(static_cast<long double>(v)));
    }
    for (const std::string& v : verdict.wide_weights) {
      found.push_back(std::fabs(std::strtold(v.c_str(), nullptr)));
    }
    ASSERT_EQ(found.size(), static_cast<std::size_t>(patterns.n)) << c.what;
    std::optional<separability::WeightBound> bound;
    std::thread([&] {
      separability::prepare_solver_libraries();
      bound = separability::smallest_weights_bound(patterns, targets, UNIT, LIMIT, UNIT * 32767,
                                                   found, c.budget);
      separability::release_solver_libraries();
    }).join();
    ASSERT_TRUE(bound.has_value()) << c.what;
    EXPECT_TRUE(bound->beyond) << c.what;
    EXPECT_GE(bound->log2_bound, 53) << c.what;
    // floor(log2(10 * bound)) <= log2(10 * the largest weight found).
    const long double largest = *std::max_element(found.begin(), found.end());
    EXPECT_LE(bound->log2_bound, std::log2(UNIT * largest)) << c.what;
  }
}

// Random inputs from -bound ... bound (0 or 1 for bound 1) with random
// targets, from a fixed seed.
std::pair<PatternMatrix, std::vector<PatternValue>> random_set(unsigned seed, int inputs,
                                                               int bound) {
  std::mt19937 random(seed);
  std::vector<std::vector<int>> rows;
  std::vector<PatternValue> targets;
  for (const testing_support::Pattern& p : testing_support::random_patterns(
           random, inputs, 255, bound, testing_support::Targets::random)) {
    std::vector<int> row = p.inputs;
    if (bound == 1) {
      for (int& v : row) {
        v = v > 0 ? 1 : 0;
      }
    }
    rows.push_back(row);
    targets.push_back(static_cast<PatternValue>(p.target));
  }
  return {with_bias(rows), targets};
}

TEST(Separability, RandomZeroOneSet) {
  const auto [patterns, targets] = random_set(30, 30, 1);
  const separability::SeparabilityVerdict verdict =
      separability::decide_separability(patterns, targets);
  ASSERT_FALSE(verdict.separable());
  expect_verdict_holds(patterns, targets, verdict, "255 x 30 of 0 or 1");
}

// 255 patterns of 120 random 16-bit inputs with random targets: a conflict
// of about 120 patterns, each decision on the way a linear program of that
// size, and the caller hears of the work while it goes on.
TEST(Separability, RandomSixteenBitSet) {
  const auto [patterns, targets] = random_set(120, 120, 32767);
  int calls = 0;
  const auto start = std::chrono::steady_clock::now();
  const separability::SeparabilityVerdict verdict =
      separability::decide_separability(patterns, targets, [&] { ++calls; });
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(verdict.separable());
  EXPECT_GT(verdict.conflict.size(), 100u);
  EXPECT_GE(calls, took / std::chrono::milliseconds(100) - 1);
  expect_verdict_holds(patterns, targets, verdict, "255 x 120 of 16 bits");
}

// decide_separability on a thread of its own, given `limit` to answer; a
// check that never returns fails the test and ends the test program, since
// nothing can stop the thread.
separability::SeparabilityVerdict decided_within(std::chrono::seconds limit,
                                                 const PatternMatrix& patterns,
                                                 const std::vector<PatternValue>& targets,
                                                 const char* what) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<separability::SeparabilityVerdict> verdict;
  };
  auto shared = std::make_shared<Shared>();
  std::thread([shared, patterns, targets] {
    separability::SeparabilityVerdict verdict =
        separability::decide_separability(patterns, targets);
    const std::lock_guard lock(shared->mutex);
    shared->verdict = std::move(verdict);
    shared->done.notify_one();
  }).detach();
  std::unique_lock lock(shared->mutex);
  if (!shared->done.wait_for(lock, limit, [&] { return shared->verdict.has_value(); })) {
    ADD_FAILURE() << what << ": no verdict after " << limit.count() << " s";
    std::fprintf(stderr, "%s: the separability check does not return\n", what);
    std::_Exit(1);
  }
  return *shared->verdict;
}

// Sets on which the floating-point simplex cycles in a degenerate vertex
// from the basis the search leaves it: every such solve is cut off and the
// subset decided another way.
TEST(Separability, FloatingSolvesThatCycleAreCutOff) {
  const testing_support::PatternRows cycling_a = testing_support::cycling_inseparable_set();
  const testing_support::PatternRows cycling_b = testing_support::cycling_separable_set();
  const struct {
    const char* what;
    std::vector<std::vector<int>> inputs;
    std::vector<PatternValue> targets;
    std::vector<int> conflict;  // empty: separable
  } cases[] = {
      {.what = "a conflict of six among eight",
       .inputs = cycling_a.inputs,
       .targets = cycling_a.targets,
       .conflict = {1, 2, 3, 5, 6, 7}},
      {.what = "separable, after cycling on the whole set",
       .inputs = cycling_b.inputs,
       .targets = cycling_b.targets,
       .conflict = {}},
  };
  for (const auto& c : cases) {
    const PatternMatrix patterns = with_bias(c.inputs);
    const separability::SeparabilityVerdict verdict =
        decided_within(std::chrono::seconds(20), patterns, c.targets, c.what);
    EXPECT_EQ(verdict.conflict, c.conflict) << c.what;
    EXPECT_GT(verdict.work.float_limits, 0) << c.what << ": no solve was cut off";
    expect_verdict_holds(patterns, c.targets, verdict, c.what);
  }
}

// Where the rational simplex does not end within its bound, the exact simplex
// that always ends decides: with every solve cut off after one iteration,
// each answer is still the unbounded one's, and a proof still proves.
TEST(FarkasProgram, SolvesCutOffAreDecidedByTheLastResort) {
  const auto [chain_rows, chain_targets] = chain(4, true);
  const struct {
    const char* what;
    std::vector<std::vector<int>> inputs;
    std::vector<PatternValue> targets;
  } cases[] = {
      {.what = "XOR", .inputs = {{0, 0}, {0, 1}, {1, 0}, {1, 1}}, .targets = {0, 1, 1, 0}},
      {.what = "AND", .inputs = {{0, 0}, {0, 1}, {1, 0}, {1, 1}}, .targets = {0, 0, 0, 1}},
      {.what = "a narrow gap", .inputs = {{30000}, {29999}, {0}, {32767}}, .targets = {1, 0, 0, 1}},
      {.what = "weights growing 32767-fold, then bounded",
       .inputs = chain_rows,
       .targets = chain_targets},
  };
  const separability::SolveBounds one_iteration{
      .float_per_line = 0, .base = 1, .float_milliseconds = 1};
  for (const auto& c : cases) {
    const PatternMatrix patterns = with_bias(c.inputs);
    std::vector<int> counted(static_cast<std::size_t>(patterns.count));
    std::iota(counted.begin(), counted.end(), 1);
    separability::SeparabilityVerdict::Work work;
    separability::FarkasProgram program(patterns, c.targets, counted, one_iteration);
    const separability::FarkasProgram::Answer answer =
        program.decide(separability::FarkasProgram::Weights::wanted, work);
    EXPECT_GT(work.last_resorts, 0) << c.what;
    const bool separable = separability::decide_separability(patterns, c.targets).separable();
    ASSERT_EQ(answer.separable, separable) << c.what;
    if (separable) {
      if (!answer.weights.empty()) {
        EXPECT_TRUE(separability::separates(patterns, c.targets, answer.weights)) << c.what;
      }
      continue;
    }
    std::vector<int> proof;
    for (const int j : answer.proof) {
      proof.push_back(program.pattern_of_column(j));
    }
    const auto [part, part_targets] = only(patterns, c.targets, proof);
    EXPECT_FALSE(separability::decide_separability(part, part_targets).separable()) << c.what;
  }
}

TEST(ReadPatterns, ReadsEveryPatternAsAnEpochDoes) {
  TempDir dir;
  trainset::TrainingSet set;
  trainset::PatternStore store(trainset::LimitPolicy::strict);
  testing_support::prepare_training(dir, "A 1 -2 0\r\nB 3 4 1\r\n", trainset::LimitPolicy::strict,
                                    set, store);
  const PatternMatrix patterns = training::read_patterns(store, set);
  EXPECT_EQ(patterns.n, 3);
  EXPECT_EQ(patterns.count, 2);
  EXPECT_EQ(patterns.values, (std::vector<PatternValue>{1, -2, 1, 3, 4, 1}));
}

// Under the strict policy pattern 130 of 255 values starts at record
// 129 * 255 = 32895: the check stops there exactly as the first epoch does.
TEST(ReadPatterns, StopsWhereTheFirstEpochStops) {
  const std::string text = testing_support::text_of_size(255, 131);
  std::optional<system::RuntimeError> by_epoch;
  std::optional<system::RuntimeError> by_check;
  {
    TempDir dir;
    trainset::TrainingSet set;
    trainset::PatternStore store(trainset::LimitPolicy::strict);
    testing_support::prepare_training(dir, text, trainset::LimitPolicy::strict, set, store);
    std::vector<double> w(static_cast<std::size_t>(set.n), 0.0);
    by_epoch =
        testing_support::expect_runtime_error(215, [&] { delta::delta_epoch(store, set, w); });
  }
  {
    TempDir dir;
    trainset::TrainingSet set;
    trainset::PatternStore store(trainset::LimitPolicy::strict);
    testing_support::prepare_training(dir, text, trainset::LimitPolicy::strict, set, store);
    by_check =
        testing_support::expect_runtime_error(215, [&] { training::read_patterns(store, set); });
  }
  ASSERT_TRUE(by_epoch && by_check);
  EXPECT_EQ(by_check->location, by_epoch->location);
  EXPECT_NE(by_check->explanation.find("pattern 130 "), std::string::npos) << by_check->explanation;
}

}  // namespace

}  // namespace trainers
