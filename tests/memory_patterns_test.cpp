/*
 * Shows that patterns held in memory can stand in for the file-backed store. A matrix of values is
 * wrapped with a limit policy, and each load copies one pattern, counted from 1, into the x of the
 * caller's training set, whose n and pattern_count are set beforehand. The tests cover which
 * values arrive, which pattern numbers are refused and with what error, and whether training ends
 * the same from either source.
 */
#include "trainset/memory_patterns.h"

#include <gtest/gtest.h>

#include <vector>

#include "perceptron/perceptron_training.h"
#include "tests/test_support.h"

namespace trainers {

namespace {

using testing_support::expect_runtime_error;
using trainset::LimitPolicy;
using trainset::MemoryPatterns;
using trainset::PatternValue;
using trainset::TrainingSet;

TEST(MemoryPatterns, LoadsAnyPatternByPositionInAnyOrder) {
  // Four patterns of n = 3 whose values are all different.
  const trainset::PatternMatrix matrix{3, 4, {10, 11, 1, 20, 21, 1, -30, -31, 1, 40, 41, 1}};
  const MemoryPatterns patterns(matrix, LimitPolicy::strict);
  TrainingSet set;
  set.n = 3;
  set.pattern_count = 4;
  // Jumping back, forward and to 3 twice in a row would expose a source that just steps to the
  // next pattern.
  for (const int k : {4, 1, 3, 3, 2, 4}) {
    patterns.load_pattern(k, set);
    // Only pattern 3 is negative: its values are -30 and -31, while the closing 1 keeps its sign.
    const PatternValue sign = k == 3 ? -1 : 1;
    EXPECT_EQ(std::vector(set.x.begin(), set.x.begin() + 3),
              (std::vector<PatternValue>{static_cast<PatternValue>(sign * 10 * k),
                                         static_cast<PatternValue>(sign * (10 * k + 1)), 1}))
        << "pattern " << k;
    EXPECT_TRUE(std::equal(patterns.pattern(k).begin(), patterns.pattern(k).end(), set.x.begin()));
  }
}

// The same bound as the store's: pattern 130 of n = 255 starts at record
// 32895.
TEST(MemoryPatterns, RefusesRecordNumbersBeyond32767OnlyUnderTheStrictPolicy) {
  std::vector<PatternValue> values;
  for (int k = 1; k <= 255; ++k) {
    // Every value is its pattern's number, so a single element tells which pattern was loaded.
    values.insert(values.end(), 255, static_cast<PatternValue>(k));
  }
  TrainingSet set;
  set.n = 255;
  set.pattern_count = 255;
  const trainset::PatternMatrix matrix{255, 255, values};
  const MemoryPatterns strict(matrix, LimitPolicy::strict);
  // Pattern 129 starts at record 128 * 255 = 32640 and ends at 32894: the bound applies to the
  // start, not the end.
  strict.load_pattern(129, set);
  EXPECT_EQ(set.x[254], 129);
  const auto error = expect_runtime_error(215, [&] { strict.load_pattern(130, set); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->location, system::where::store_record_bound);
  EXPECT_EQ(error->explanation,
            "patterns in memory: pattern 130 starts at record 32895, beyond the last numbered "
            "record 32767");

  const MemoryPatterns lenient(matrix, LimitPolicy::lenient);
  lenient.load_pattern(255, set);
  EXPECT_EQ(set.x[0], 255);
  // Without the record bound, a pattern number past the matrix's 255 still stops, with 100 instead
  // of 215.
  expect_runtime_error(100, [&] { lenient.load_pattern(256, set); });
}

// The epoch loops give the same result from memory as from the store.
TEST(MemoryPatterns, TrainLikeTheStore) {
  const std::vector<testing_support::Pattern> patterns = {
      {{3, -1, 2}, 1}, {{-2, 4, 0}, 0}, {{1, 1, 1}, 1}, {{0, -3, 5}, 0}, {{200, 7, -9}, 1}};
  testing_support::TempDir dir;
  TrainingSet stored;
  trainset::PatternStore store(LimitPolicy::lenient);
  testing_support::prepare_training(dir, testing_support::training_text(patterns),
                                    LimitPolicy::lenient, stored, store);
  // Three inputs and the constant last input of 1 make four weights.
  std::vector<perceptron::Weight> w_store(4, 0);
  const auto from_store = perceptron::train_perceptron(store, stored, w_store);

  auto memory = testing_support::memory_set(patterns, LimitPolicy::lenient);
  trainset::TrainingSet& set = memory.set;
  trainset::MemoryPatterns in_memory = memory.patterns();
  std::vector<perceptron::Weight> w_memory(4, 0);
  const auto from_memory = perceptron::train_perceptron(in_memory, set, w_memory);

  // Worked by hand, both runs make two corrections in epoch 1, two in epoch 2 and none in epoch 3,
  // ending with weights (6, -1, -2, 0).
  EXPECT_EQ(from_memory.epochs, from_store.epochs);
  EXPECT_EQ(from_memory.corrections, from_store.corrections);
  EXPECT_EQ(from_memory.period, from_store.period);
  EXPECT_EQ(w_memory, w_store);
  EXPECT_EQ(set.targets, stored.targets);
}

}  // namespace

}  // namespace trainers
