#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <vector>

#include "delta/delta_report.h"
#include "delta/delta_training.h"
#include "tests/test_support.h"

namespace {

using delta::format_real;
using testing_support::Pattern;
using testing_support::TempDir;
using trainset::LimitPolicy;
using trainset::PatternStore;
using trainset::TrainingSet;

TEST(FormatReal, FixedPointWithElevenSignificantDigitsRoundedHalfUp) {
  const struct {
    double value;
    int width, decimals;
    const char* text;
  } cases[] = {
      {0, 10, 20, "0.00000000000"},
      {10, 10, 20, "10.00000000000"},
      {-20, 10, 20, "-20.00000000000"},
      {0.5, 10, 20, "0.50000000000"},
      {-0.001, 0, 2, "-0.00"},
      {-1e-20, 10, 20, "-0.00000000000"},
      {1e-20, 10, 20, "0.00000000000"},
      // Carries through every digit.
      {9.999999999995, 10, 20, "10.00000000000"},
      {9.996, 0, 2, "10.00"},
      {0.0996, 0, 2, "0.10"},
      {99999999999.5, 10, 20, "100000000000.00000000000"},
      // Rounding on the first dropped digit, half up.
      {0.005, 0, 2, "0.01"},
      {0.004, 0, 2, "0.00"},
      {0.5, 0, 0, "1"},
      {0.4, 0, 0, "0"},
      {2.5, 0, 0, "3"},
      {-2.5, 0, 0, "-3"},
      {0.000123456, 0, 5, "0.00012"},
      {3.14159265358979, 10, 20, "3.14159265360"},
      // At most 11 significant digits; positions beyond them show 0.
      {123456789012345.0, 10, 20, "123456789010000.00000000000"},
      {1234567, 0, 20, "1234567.00000000000"},
      {-99999999990.0, 10, 20, "-99999999990.00000000000"},
      // Padding to the width, never cutting.
      {7, 10, 2, "      7.00"},
      {-7, 6, 0, "    -7"},
      {123.456, 3, 1, "123.5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_real(c.value, c.width, c.decimals), c.text)
        << "format_real(" << c.value << ", " << c.width << ", " << c.decimals << ")";
  }
}

TEST(WeightLine, EveryWeightIsFollowedByASpace) {
  const std::vector<double> one = {0};
  EXPECT_EQ(delta::weight_line(one), "Vektor vah je = (0.00000000000 )\r\n");
  const std::vector<double> and_weights = {20, 10, -20};
  EXPECT_EQ(delta::weight_line(and_weights),
            "Vektor vah je = (20.00000000000 10.00000000000 -20.00000000000 )\r\n");
}

TEST(DeltaStep, MovesTheWeightsByTheErrorOnly) {
  const struct {
    std::vector<trainset::PatternValue> x;
    std::vector<double> w;
    trainset::PatternValue target;
    double error;
    std::vector<double> w_after;
  } cases[] = {
      // s = 0 gives out 0: a target of 1 is an error.
      {{1, 1}, {0, 0}, 1, 1, {10, 10}},
      {{1, 1}, {0, 0}, 0, 0, {0, 0}},
      // Already classified correctly: nothing changes.
      {{1, 1}, {10, -5}, 1, 0, {10, -5}},
      {{0, 1}, {10, -5}, 0, 0, {10, -5}},
      // Fires but should not.
      {{2, 1}, {10, 0}, 0, 1, {-10, -10}},
      // A target of 2 against out 1.
      {{1, 1}, {10, 0}, 2, 1, {20, 10}},
  };
  for (const auto& c : cases) {
    const TrainingSet set = testing_support::single_pattern(c.x, c.target);
    std::vector<double> w = c.w;
    EXPECT_EQ(delta::delta_step(1, set, w), c.error);
    EXPECT_EQ(w, c.w_after);
  }
}

struct Trained {
  delta::DeltaOutcome outcome;
  std::vector<double> w;
  std::vector<std::vector<double>> after_epoch;
};

Trained train(const std::string& text) {
  TempDir dir;
  TrainingSet set;
  PatternStore store(LimitPolicy::strict);
  testing_support::prepare_training(dir, text, LimitPolicy::strict, set, store);
  Trained result;
  result.w.assign(static_cast<std::size_t>(set.n), 0.0);
  result.outcome =
      delta::train_delta(store, set, result.w, [&](std::int64_t, std::int64_t, auto w) {
        result.after_epoch.emplace_back(w.begin(), w.end());
      });
  return result;
}

TEST(TrainDelta, LearnsAndInSixEpochs) {
  const Trained and_set = train("A 0 0 0\r\nB 0 1 0\r\nC 1 0 0\r\nD 1 1 1\r\n");
  EXPECT_EQ(and_set.outcome.epochs, 6);
  EXPECT_FALSE(and_set.outcome.period);
  EXPECT_EQ(and_set.w, (std::vector<double>{20, 10, -20}));
  EXPECT_EQ(and_set.after_epoch.size(), 6u);
}

TEST(TrainDelta, EdgeSets) {
  const struct {
    const char* what;
    std::string text;
    int epochs;
    std::vector<double> w;
  } cases[] = {
      {"all targets 0", "A 1 1 0\r\nB 0 1 0\r\n", 1, {0, 0, 0}},
      {"no patterns", "\x1a 5\r\n", 1, {0}},
      {"n = 1, target 1", "A 1\r\n", 2, {10}},
  };
  for (const auto& c : cases) {
    const Trained trained = train(c.text);
    EXPECT_EQ(trained.outcome.epochs, c.epochs) << c.what;
    EXPECT_EQ(trained.w, c.w) << c.what;
  }
}

TEST(TrainDelta, RecognisesRepeatingWeights) {
  const Trained xor_set = train("A 0 0 0\r\nB 0 1 1\r\nC 1 0 1\r\nD 1 1 0\r\n");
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
    std::uniform_int_distribution<int> coefficient(-5, 5);
    std::uniform_int_distribution<int> input(-3, 3);
    std::vector<int> v(static_cast<std::size_t>(inputs + 1));
    for (int& c : v)
      c = coefficient(random);
    std::vector<Pattern> set;
    for (int k = 0; k < patterns; ++k) {
      Pattern p;
      int s = v.back();
      for (int i = 0; i < inputs; ++i) {
        p.inputs.push_back(input(random));
        s += p.inputs.back() * v[static_cast<std::size_t>(i)];
      }
      p.target = s > 0 ? 1 : 0;
      set.push_back(p);
    }
    const Trained trained = train(testing_support::training_text(set));
    ASSERT_FALSE(trained.outcome.period) << "trial " << trial;
    for (const Pattern& p : set) {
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
    auto [set, patterns] = testing_support::memory_set(c.patterns, LimitPolicy::strict);
    std::vector<double> w(3, 0.0);
    const delta::DeltaRun run(
        TWO_31 - 2, trainset::WeightCycle<double>(std::vector<double>(3, 0.0), TWO_31, TWO_31 - 3));
    std::vector<std::int64_t> seen;
    const delta::DeltaOutcome outcome = delta::train_delta_from(
        run, patterns, set, w, [&](std::int64_t epochs, std::int64_t, auto) {
          seen.push_back(epochs);
          if (seen.size() > 10) {
            throw std::runtime_error("the run went on past its end");
          }
        });
    EXPECT_EQ(outcome.epochs, c.epochs) << c.what;
    EXPECT_EQ(outcome.period, c.period) << c.what;
    EXPECT_EQ(seen.front(), TWO_31 - 1) << c.what;
    EXPECT_EQ(seen.back(), c.epochs) << c.what;
    EXPECT_EQ(delta::delta_report_text(outcome, w), c.report) << c.what;
  }
}

}  // namespace
