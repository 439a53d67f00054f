/*
 * Checks delta-rule training from its parts up to whole runs: how numbers are printed, the
 * correction for one pattern, the choice of a summation from the weights, and runs that end,
 * repeat or resume at a large epoch count. The epoch that sums in component order is the
 * reference: faster epochs and the guarded run must give the same E and weights, compared exactly
 * and without a tolerance. Training changes the weight vector in place and calls back after each
 * epoch, which the tests use to record, compare or stop a run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <stdexcept>
#include <vector>

#include "delta/delta_report.h"
#include "delta/delta_training.h"
#include "tests/test_support.h"

namespace trainers {

namespace {

using delta::format_real;
using testing_support::Pattern;
using trainset::LimitPolicy;
using trainset::TrainingSet;

// Two limits act together. A request for 20 decimals prints 11, and at most 11 significant digits
// are kept: 3.14159265358979 is first rounded to 3.1415926536, and the eleventh decimal is then
// filled with 0. A value that rounds to zero keeps its sign, so -0.001 with two decimals is -0.00.
TEST(FormatReal, FixedPointWithElevenSignificantDigitsRoundedHalfUp) {
  const struct {
    double value;
    // The width is a minimum, filled with blanks on the left: 7 with width 10 and two decimals is
    // six blanks and 7.00. With 0 decimals the point goes too.
    int width, decimals;
    const char* text;
  } cases[] = {
      {.value = 0, .width = 10, .decimals = 20, .text = "0.00000000000"},
      {.value = 10, .width = 10, .decimals = 20, .text = "10.00000000000"},
      {.value = -20, .width = 10, .decimals = 20, .text = "-20.00000000000"},
      {.value = 0.5, .width = 10, .decimals = 20, .text = "0.50000000000"},
      {.value = -0.001, .width = 0, .decimals = 2, .text = "-0.00"},
      {.value = -1e-20, .width = 10, .decimals = 20, .text = "-0.00000000000"},
      {.value = 1e-20, .width = 10, .decimals = 20, .text = "0.00000000000"},
      // Carries through every digit.
      {.value = 9.999999999995, .width = 10, .decimals = 20, .text = "10.00000000000"},
      {.value = 9.996, .width = 0, .decimals = 2, .text = "10.00"},
      {.value = 0.0996, .width = 0, .decimals = 2, .text = "0.10"},
      {.value = 99999999999.5, .width = 10, .decimals = 20, .text = "100000000000.00000000000"},
      // Rounding on the first dropped digit, half up.
      {.value = 0.005, .width = 0, .decimals = 2, .text = "0.01"},
      {.value = 0.004, .width = 0, .decimals = 2, .text = "0.00"},
      {.value = 0.5, .width = 0, .decimals = 0, .text = "1"},
      {.value = 0.4, .width = 0, .decimals = 0, .text = "0"},
      {.value = 2.5, .width = 0, .decimals = 0, .text = "3"},
      {.value = -2.5, .width = 0, .decimals = 0, .text = "-3"},
      {.value = 0.000123456, .width = 0, .decimals = 5, .text = "0.00012"},
      {.value = 3.14159265358979, .width = 10, .decimals = 20, .text = "3.14159265360"},
      // At most 11 significant digits; positions beyond them show 0.
      {.value = 123456789012345.0,
       .width = 10,
       .decimals = 20,
       .text = "123456789010000.00000000000"},
      {.value = 1234567, .width = 0, .decimals = 20, .text = "1234567.00000000000"},
      {.value = -99999999990.0, .width = 10, .decimals = 20, .text = "-99999999990.00000000000"},
      // Padding to the width, never cutting.
      {.value = 7, .width = 10, .decimals = 2, .text = "      7.00"},
      {.value = -7, .width = 6, .decimals = 0, .text = "    -7"},
      {.value = 123.456, .width = 3, .decimals = 1, .text = "123.5"},
  };
  for (const auto& c : cases) {
    // The ties matter here: printf rounds 2.5 to the even digit and gives 2, while format_real
    // must give 3, and -3 for -2.5.
    EXPECT_EQ(format_real(c.value, c.width, c.decimals), c.text)
        << "format_real(" << c.value << ", " << c.width << ", " << c.decimals << ")";
  }
}

TEST(WeightLine, EveryWeightIsFollowedByASpace) {
  // A single weight is the bias alone, the vector of a set whose lines hold only a target.
  const std::vector<double> one = {0};
  EXPECT_EQ(delta::weight_line(one), "Vektor vah je = (0.00000000000 )\r\n");
  const std::vector<double> and_weights = {20, 10, -20};
  EXPECT_EQ(delta::weight_line(and_weights),
            "Vektor vah je = (20.00000000000 10.00000000000 -20.00000000000 )\r\n");
}

// The output is 1 only for s > 0, and each weight moves by 10 * (target - out) * x. For x = (2,
// 1), w = (10, 0) and target 0, s = 20 gives out 1, so w moves by (-20, -10) to (-10, -10).
TEST(DeltaStep, MovesTheWeightsByTheErrorOnly) {
  const struct {
    const char* what;
    // The last component is the bias input, 1 in each case, so its weight moves by the plain step
    // of 10.
    std::vector<trainset::PatternValue> x;
    std::vector<double> w;
    trainset::PatternValue target;
    // The error has no sign: firing wrongly against target 0 gives 1, just as staying off against
    // target 1 does.
    double error;
    std::vector<double> w_after;
  } cases[] = {
      {.what = "s = 0 gives out 0: a target of 1 is an error",
       .x = {1, 1},
       .w = {0, 0},
       .target = 1,
       .error = 1,
       .w_after = {10, 10}},
      {.what = "s = 0 with target 0",
       .x = {1, 1},
       .w = {0, 0},
       .target = 0,
       .error = 0,
       .w_after = {0, 0}},
      {.what = "fires as it should",
       .x = {1, 1},
       .w = {10, -5},
       .target = 1,
       .error = 0,
       .w_after = {10, -5}},
      {.what = "stays off as it should",
       .x = {0, 1},
       .w = {10, -5},
       .target = 0,
       .error = 0,
       .w_after = {10, -5}},
      {.what = "fires but should not",
       .x = {2, 1},
       .w = {10, 0},
       .target = 0,
       .error = 1,
       .w_after = {-10, -10}},
      {.what = "a target of 2 against out 1",
       .x = {1, 1},
       .w = {10, 0},
       .target = 2,
       .error = 1,
       .w_after = {20, 10}},
  };
  for (const auto& c : cases) {
    const TrainingSet set = testing_support::single_pattern(c.x, c.target);
    // The step writes the new weights into the vector it gets, so it works on a copy of the
    // table's row.
    std::vector<double> w = c.w;
    // Patterns are counted from 1, so 1 names the only pattern of the set. Exact comparison is
    // right because all values here are small whole numbers.
    EXPECT_EQ(delta::delta_step(1, set, set.x.data(), w), c.error) << c.what;
    EXPECT_EQ(w, c.w_after) << c.what;
  }
}

// Each epoch sums as fast as SumGuard proves exact: in 16-bit whole numbers,
// in eight partial sums, or in component order.
TEST(SumGuard, ChoosesTheFastestSumThatIsExact) {
  using Sum = delta::SumGuard::Sum;
  // Up to 2^53 a double holds every whole number, so a bound below 2^52 leaves a factor of 2 to
  // spare.
  constexpr double TWO_52 = 4503599627370496.0;
  // Two patterns of n = 3; the largest magnitudes are 3, 2 and 1, and a
  // weight moves by at most 10 · 1 · 2 = 20 times its component's in an
  // epoch (an error of 1 at most, two patterns): the real bound from zero
  // weights is 3·60 + 2·40 + 1·20 = 280; the whole one, in tenths, 28.
  const auto memory =
      testing_support::memory_set({{{3, -1}, 1}, {{-2, 2}, 0}}, LimitPolicy::strict);
  const auto patterns = memory.patterns();
  // The guard gets the patterns here and only the weights in sum_for, so one guard serves all the
  // rows below.
  const delta::SumGuard guard(patterns, memory.set);
  const struct {
    const char* what;
    // In tenths a weight must stay within 32767 for the whole epoch, not just at its start. The
    // bias weight can move by 2 tenths in two patterns: 327650 gives 32765 + 2 = 32767, which
    // fits, and 327660 gives 32768, which does not.
    std::vector<double> w;
    Sum sum;
  } cases[] = {
      {.what = "zero weights", .w = {0, 0, 0}, .sum = Sum::whole},
      {.what = "tens, negative too", .w = {-1000, 70, 50}, .sum = Sum::whole},
      {.what = "a tenth that reaches 32768", .w = {0, 0, 327660}, .sum = Sum::any_order},
      {.what = "a tenth that stays at 32767", .w = {0, 0, 327650}, .sum = Sum::whole},
      {.what = "whole, not all tens", .w = {-1000, 70, 5}, .sum = Sum::any_order},
      {.what = "a weight not whole", .w = {0, 0.5, 0}, .sum = Sum::in_order},
      {.what = "the bound just below 2^52",
       .w = {std::floor((TWO_52 - 281) / 3), 0, 0},
       .sum = Sum::any_order},
      {.what = "the bound at 2^52", .w = {0, 0, TWO_52 - 280}, .sum = Sum::in_order},
      {.what = "a weight of 2^53", .w = {0, 2 * TWO_52, 0}, .sum = Sum::in_order},
  };
  for (const auto& c : cases) {
    // The bound near 2^52 is the weights' own part plus the 280 an epoch can add. A bias weight of
    // 2^52 - 280 reaches 2^52 exactly and already needs the sum in order.
    EXPECT_EQ(guard.sum_for(c.w), c.sum) << c.what;
  }
}

// Each fast epoch learns exactly what the epoch in component order learns,
// on random sets and from random weights that the guard lets it take: the
// whole-number epoch from tens, the epoch in eight partial sums from whole
// weights too large for 16-bit tenths.
TEST(TrainDelta, EachFastEpochIsTheEpochInOrder) {
  using Sum = delta::SumGuard::Sum;
  using Epoch = std::function<double(const trainset::MemoryPatterns&, trainset::TrainingSet&,
                                     std::span<double>)>;
  const struct {
    // The choice the guard must make for a trial to count.
    Sum sum;
    Epoch epoch;
    std::uint32_t seed;
    // Largest input magnitudes, taken in turn by the trials, so that 300 trials give 100 to each.
    int bounds[3];
    int tens;   // the weights are tens times -tens ... tens when not 0
    int whole;  // else whole numbers in -whole ... whole
  } cases[] = {
      {.sum = Sum::whole,
       .epoch =
           [](const trainset::MemoryPatterns& patterns, trainset::TrainingSet& set,
              std::span<double> w) {
             // Working room of one 16-bit number for each weight, made anew per call because the
             // number of weights changes from trial to trial.
             std::vector<std::int16_t> room(w.size());
             return delta::delta_epoch_whole(patterns, set, w, std::span(room));
           },
       .seed = 2112,
       .bounds = {1, 30, 300},
       .tens = 400,
       .whole = 0},
      {.sum = Sum::any_order,
       .epoch = [](const trainset::MemoryPatterns& patterns, trainset::TrainingSet& set,
                   std::span<double> w) { return delta::delta_epoch_any_order(patterns, set, w); },
       .seed = 2113,
       .bounds = {1, 300, 32767},
       .tens = 0,
       .whole = 4'000'000},
  };
  for (const auto& c : cases) {
    std::mt19937 random(c.seed);
    // Counts the trials in which the guard chose the epoch under test.
    int taken = 0;
    for (int trial = 0; trial < 300; ++trial) {
      const int inputs = std::uniform_int_distribution(1, 40)(random);
      const int count = std::uniform_int_distribution(1, 60)(random);
      const auto memory = testing_support::memory_set(
          testing_support::random_patterns(random, inputs, count, c.bounds[trial % 3],
                                           testing_support::Targets::random),
          LimitPolicy::strict);
      const auto patterns = memory.patterns();
      // The epochs take the set by non-const reference while memory is const, so they work on a
      // copy.
      trainset::TrainingSet set = memory.set;
      const delta::SumGuard guard(patterns, set);
      std::vector<double> w(static_cast<std::size_t>(set.n));
      for (double& weight : w) {
        // Tens up to 4000 are at most 400 in tenths, far inside 16 bits. Whole weights up to
        // 4,000,000 are up to 400,000 in tenths, too large for them, yet their sums stay far below
        // 2^52, so partial sums remain exact.
        weight = c.tens != 0 ? 10.0 * std::uniform_int_distribution(-c.tens, c.tens)(random)
                             : std::uniform_int_distribution(-c.whole, c.whole)(random);
      }
      // The fast epoch promises equality only for weights the guard admits to it, so other trials
      // say nothing about it.
      if (guard.sum_for(w) != c.sum) {
        continue;
      }
      ++taken;
      // Copied before either epoch runs, since both change their weights in place.
      std::vector<double> in_order = w;
      const double expected = delta::delta_epoch(patterns, set, std::span(in_order));
      EXPECT_EQ(c.epoch(patterns, set, std::span(w)), expected) << "trial " << trial;
      EXPECT_EQ(w, in_order) << "trial " << trial;
    }
    // Without this the test could pass with every trial skipped. As each bound has just 100
    // trials, more than 100 taken also means that at least two bounds took part.
    EXPECT_GT(taken, 100) << "seed " << c.seed;
  }
}

// A whole run, each epoch summed as the guard chooses, learns exactly what
// epochs in component order learn: the same E and weights after every
// epoch, on random sets of small and large values.
TEST(TrainDelta, TheGuardedRunIsTheRunInComponentOrder) {
  // Thrown from the callback to leave a run early: with random targets a run need not end within a
  // useful number of epochs.
  struct Stop {};
  constexpr std::int64_t EPOCHS = 40;
  std::mt19937 random(2114);
  // Inputs up to 32767 make the weights grow quickly, while inputs of 1 keep them small, so runs
  // meet the guard with very different bounds.
  const int bounds[] = {1, 3, 300, 32767};
  for (int trial = 0; trial < 200; ++trial) {
    const int inputs = std::uniform_int_distribution(1, 30)(random);
    const int count = std::uniform_int_distribution(1, 40)(random);
    const auto memory = testing_support::memory_set(
        testing_support::random_patterns(random, inputs, count, bounds[trial % std::size(bounds)],
                                         testing_support::Targets::random),
        LimitPolicy::strict);
    const auto patterns = memory.patterns();
    trainset::TrainingSet set = memory.set;
    std::vector<double> w(static_cast<std::size_t>(set.n), 0.0);
    // Both runs start from zero weights, and only the reference is stepped by hand.
    std::vector<double> reference = w;
    try {
      delta::train_delta(patterns, set, w,
                         [&](std::int64_t e, std::int64_t errors, std::span<const double> after) {
                           // The callback runs once after each epoch, so one epoch here keeps the
                           // reference level with the run. A difference therefore shows in the
                           // epoch where it arises, not only at the end.
                           const double expected = delta::delta_epoch(patterns, set, reference);
                           ASSERT_EQ(static_cast<double>(errors), expected)
                               << "trial " << trial << ", epoch " << e;
                           ASSERT_TRUE(std::equal(after.begin(), after.end(), reference.begin()))
                               << "trial " << trial << ", epoch " << e;
                           // Sets that are learned, or whose weights repeat, may end the run
                           // before this.
                           if (e == EPOCHS) {
                             throw Stop{};
                           }
                         });
    } catch (const Stop&) {
    }
  }
}

TEST(TrainDelta, SumsInComponentOrderWhereOtherOrdersRoundOtherwise) {
  // Eight inputs of 1 and the bias: from w = (2^53, 1, ..., 1, -2^53) the sum
  // in component order loses every 1 to rounding and is 0, while eight
  // partial sums keep them and give 6, which fires.
  constexpr double TWO_53 = 9007199254740992.0;
  std::vector<double> w = {TWO_53, 1, 1, 1, 1, 1, 1, 1, -TWO_53};
  const auto memory =
      testing_support::memory_set({{std::vector<int>(8, 1), 1}}, LimitPolicy::strict);
  const auto patterns = memory.patterns();
  const trainset::PatternValue* const x = patterns.pattern(1, memory.set).data();
  // Component order adds 1 to 2^53 seven times. Each sum 2^53 + 1 is a tie that rounds back to the
  // even 2^53, so adding -2^53 at the end leaves 0, which does not fire.
  ASSERT_EQ(delta::net_input_in_order(9, x, w.data()), 0.0);
  ASSERT_GT(delta::net_input_any_order(9, x, w.data()), 0.0);
  EXPECT_EQ(delta::SumGuard(patterns, memory.set).sum_for(w), delta::SumGuard::Sum::in_order);

  // The run learns as the sum in order does: an error in epoch 1.
  std::vector<double> reference = w;
  trainset::TrainingSet set = memory.set;
  // With one pattern in the set, this single step is the whole first epoch. It adds 10 to every
  // weight, as all nine components are 1.
  const double first_error = delta::delta_step(1, set, x, reference);
  ASSERT_EQ(first_error, 1.0);
  std::vector<std::int64_t> errors;
  const auto outcome =
      delta::train_delta_from(delta::DeltaRun(w.size()), patterns, set, w,
                              [&errors](std::int64_t, std::int64_t mistakes,
                                        std::span<const double>) { errors.push_back(mistakes); });
  // Checked before front(), which is undefined for an empty vector.
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.front(), 1);
  // After the correction the sum is about 97 and fires, so epoch 2 has no error and ends the run.
  EXPECT_EQ(outcome.epochs, 2);
  EXPECT_EQ(w, reference);
}

// The weights after each epoch are (10, 10, 10), (20, 10, 0), (20, 10, -10), (20, 20, -10) and
// (20, 10, -20). Epoch 6 changes nothing, and it is counted as well.
TEST(TrainDelta, LearnsAndInSixEpochs) {
  const auto and_set =
      testing_support::train_delta_on("A 0 0 0\r\nB 0 1 0\r\nC 1 0 0\r\nD 1 1 1\r\n");
  EXPECT_EQ(and_set.outcome.epochs, 6);
  EXPECT_FALSE(and_set.outcome.period);
  // C gives 20 - 20 = 0 with these weights, which is right only because an output of 1 needs s >
  // 0.
  EXPECT_EQ(and_set.w, (std::vector<double>{20, 10, -20}));
  EXPECT_EQ(and_set.after_epoch.size(), 6u);
}

TEST(TrainDelta, EdgeSets) {
  const struct {
    const char* what;
    std::string text;
    // The closing epoch without errors is counted, so even a set without patterns takes 1.
    int epochs;
    std::vector<double> w;
  } cases[] = {
      {.what = "all targets 0", .text = "A 1 1 0\r\nB 0 1 0\r\n", .epochs = 1, .w = {0, 0, 0}},
      {.what = "no patterns", .text = "\x1a 5\r\n", .epochs = 1, .w = {0}},
      {.what = "n = 1, target 1", .text = "A 1\r\n", .epochs = 2, .w = {10}},
  };
  for (const auto& c : cases) {
    const auto trained = testing_support::train_delta_on(c.text);
    EXPECT_EQ(trained.outcome.epochs, c.epochs) << c.what;
    EXPECT_EQ(trained.w, c.w) << c.what;
  }
}

TEST(TrainDelta, RecognisesRepeatingWeights) {
  // XOR reaches (-10, 0, 10) after epoch 2 and returns to it after epochs 3 and 4, a period of 1.
  const auto xor_set =
      testing_support::train_delta_on("A 0 0 0\r\nB 0 1 1\r\nC 1 0 1\r\nD 1 1 0\r\n");
  // The period is dereferenced below, so the test must stop here if there is none.
  ASSERT_TRUE(xor_set.outcome.period);
  const auto& seen = xor_set.after_epoch;
  const std::size_t last = seen.size() - 1;
  const std::size_t period = static_cast<std::size_t>(*xor_set.outcome.period);
  // The weights at the end equal those one period earlier (the zero weights
  // before epoch 1 when the period reaches back that far).
  const std::vector<double> earlier =
      last >= period ? seen[last - period] : std::vector<double>(3, 0.0);
  EXPECT_EQ(seen[last], earlier);
  EXPECT_EQ(xor_set.w, seen[last]);
}

TEST(TrainDelta, FindsSeparatingWeightsForSeparableSets) {
  std::mt19937 random(20261222);
  for (int trial = 0; trial < 200; ++trial) {
    const int inputs = std::uniform_int_distribution(1, 6)(random);
    const int patterns = std::uniform_int_distribution(1, 25)(random);
    const std::vector<Pattern> set = testing_support::random_patterns(
        random, inputs, patterns, 3, testing_support::Targets::separable);
    const auto trained = testing_support::train_delta_on(testing_support::training_text(set));
    // On a separable set this rule needs finitely many corrections, so a reported repetition would
    // be false.
    ASSERT_FALSE(trained.outcome.period) << "trial " << trial;
    for (const Pattern& p : set) {
      // Recomputes the net input apart from the trainer: the bias weight comes last and has no
      // entry in p.inputs, so it starts the sum.
      double s = trained.w.back();
      for (int i = 0; i < inputs; ++i) {
        s += p.inputs[static_cast<std::size_t>(i)] * trained.w[static_cast<std::size_t>(i)];
      }
      EXPECT_EQ(s > 0, p.target == 1) << "trial " << trial;
    }
  }
}

// A run resumed just below 2^31 epochs, with the weight-cycle check in the
// state a run from the start has then: its next checkpoint is due after the
// third epoch of the resumed run, as it is after epoch 3 of a fresh one.
TEST(TrainDelta, CountsEpochsPast2To31) {
  // The shift is done in 64 bits, as 2^31 does not fit a 32-bit int.
  constexpr std::int64_t TWO_31 = std::int64_t{1} << 31;
  const struct {
    const char* what;
    std::vector<Pattern> patterns;
    std::int64_t epochs;
    std::optional<std::int64_t> period;
    std::string report;
  } cases[] = {
      {.what = "AND ends after six epochs",
       .patterns = {{{0, 0}, 0}, {{0, 1}, 0}, {{1, 0}, 0}, {{1, 1}, 1}},
       .epochs = TWO_31 + 4,
       .period = std::nullopt,
       .report = "V 2147483652. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
                 "Vektor vah je = (20.00000000000 10.00000000000 -20.00000000000 )\r\n\r\n"},
      {.what = "XOR repeats after four epochs",
       .patterns = {{{0, 0}, 0}, {{0, 1}, 1}, {{1, 0}, 1}, {{1, 1}, 0}},
       .epochs = TWO_31 + 2,
       .period = 1,
       .report = "Po 2147483650. pruchodu trenovaci davkou se vahy opakuji (perioda 1 pruchodu), "
                 "trenovani by nikdy neskoncilo.\r\n"
                 "Vektor vah je = (-10.00000000000 0.00000000000 10.00000000000 )\r\n\r\n"},
  };
  for (const auto& c : cases) {
    auto memory = testing_support::memory_set(c.patterns, LimitPolicy::strict);
    trainset::TrainingSet& set = memory.set;
    trainset::MemoryPatterns patterns = memory.patterns();
    std::vector<double> w(3, 0.0);
    // The run counts 2^31 - 2 epochs as done, so AND's six epochs end at 2^31 + 4 and XOR's four
    // at 2^31 + 2. The cycle's two counts lie 3 apart, one for each epoch left until its
    // checkpoint.
    const delta::DeltaRun run(
        TWO_31 - 2, training::WeightCycle<double>(std::vector<double>(3, 0.0), TWO_31, TWO_31 - 3));
    std::vector<std::int64_t> seen;
    const delta::DeltaOutcome outcome = delta::train_delta_from(
        run, patterns, set, w, [&](std::int64_t epochs, std::int64_t, auto) {
          seen.push_back(epochs);
          // The expected runs take six and four epochs; this turns a run that fails to end into a
          // test failure.
          if (seen.size() > 10) {
            throw std::runtime_error("the run went on past its end");
          }
        });
    EXPECT_EQ(outcome.epochs, c.epochs) << c.what;
    EXPECT_EQ(outcome.period, c.period) << c.what;
    // The first epoch reported must carry on from the given count, not start again at 1.
    EXPECT_EQ(seen.front(), TWO_31 - 1) << c.what;
    EXPECT_EQ(seen.back(), c.epochs) << c.what;
    // The report must print the count beyond 2^31 in full, 2147483652 for AND, not as a negative
    // 32-bit number.
    EXPECT_EQ(delta::delta_report_text(outcome, w), c.report) << c.what;
  }
}

}  // namespace

}  // namespace trainers
