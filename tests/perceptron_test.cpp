#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <vector>

#include "delta/delta_training.h"
#include "perceptron/perceptron_report.h"
#include "perceptron/perceptron_training.h"
#include "tests/test_support.h"

namespace {

using perceptron::Weight;
using testing_support::Pattern;
using testing_support::TempDir;
using trainset::LimitPolicy;
using trainset::PatternStore;
using trainset::TrainingSet;

TEST(PerceptronStep, CorrectsOnlyWrongZeroOneTargetsIn16Bits) {
  const struct {
    const char* what;
    std::vector<trainset::PatternValue> x;
    std::vector<Weight> w;
    trainset::PatternValue target;
    bool corrected;
    std::vector<Weight> w_after;
  } cases[] = {
      {"s = 0 does not fire", {1, 1}, {0, 0}, 1, true, {1, 1}},
      {"s = 0 with target 0", {1, 1}, {0, 0}, 0, false, {0, 0}},
      {"fires but should not", {2, 1}, {1, 0}, 0, true, {-1, -1}},
      {"already right", {1, 1}, {1, 0}, 1, false, {1, 0}},
      {"a target of 2 is never corrected", {1, 1}, {0, 0}, 2, false, {0, 0}},
      {"a target of -1 is never corrected", {1, 1}, {1, 0}, -1, false, {1, 0}},
      // 200 * 200 + 1 = 40001 reads as -25535 in 16 bits.
      {"the net input wraps negative", {200, 1}, {200, 1}, 1, true, {400, 2}},
      // -200 * 200 - 1 = -40001 reads as 25535 in 16 bits: fires.
      {"the net input wraps positive", {200, 1}, {-200, -1}, 0, true, {-400, -2}},
      {"a correction wraps the weight", {1, 1}, {32767, -32768}, 1, true, {-32768, -32767}},
  };
  for (const auto& c : cases) {
    const TrainingSet set = testing_support::single_pattern(c.x, c.target);
    std::vector<Weight> w = c.w;
    EXPECT_EQ(perceptron::perceptron_step(1, set, w), c.corrected) << c.what;
    EXPECT_EQ(w, c.w_after) << c.what;
  }
}

struct Trained {
  perceptron::PerceptronOutcome outcome;
  std::vector<Weight> w;
  std::vector<std::vector<Weight>> after_epoch;
};

Trained train(const std::string& text) {
  TempDir dir;
  TrainingSet set;
  PatternStore store(LimitPolicy::lenient);
  testing_support::prepare_training(dir, text, LimitPolicy::lenient, set, store);
  Trained result;
  result.w.assign(static_cast<std::size_t>(set.n), 0);
  result.outcome = perceptron::train_perceptron(
      store, set, result.w, [&](std::int64_t, std::int64_t, std::span<const Weight> w) {
        result.after_epoch.emplace_back(w.begin(), w.end());
      });
  return result;
}

TEST(TrainPerceptron, LearnsAndEpochByEpoch) {
  const Trained and_set = train("A 0 0 0\r\nB 0 1 0\r\nC 1 0 0\r\nD 1 1 1\r\n");
  EXPECT_EQ(and_set.outcome.epochs, 6);
  EXPECT_EQ(and_set.outcome.changes, 10);
  EXPECT_FALSE(and_set.outcome.period);
  EXPECT_EQ(and_set.after_epoch,
            (std::vector<std::vector<Weight>>{
                {1, 1, 1}, {2, 1, 0}, {2, 1, -1}, {2, 2, -1}, {2, 1, -2}, {2, 1, -2}}));
}

TEST(TrainPerceptron, EdgeSets) {
  const struct {
    const char* what;
    std::string text;
    int epochs, changes;
    std::vector<Weight> w;
  } cases[] = {
      {"all targets 0", "A 1 1 0\r\nB 0 1 0\r\n", 1, 0, {0, 0, 0}},
      {"no patterns", "\x1a 5\r\n", 1, 0, {0}},
      {"a target of 2 never keeps the loop going", "A 1 1 2\r\nB 1 0 1\r\n", 2, 1, {1, 0, 1}},
      // Epoch 2 sees 40001 as -25535 and corrects once more; without the
      // wrap the run would end after epoch 2 with (200, 1).
      {"a wrapping net input", "A 200 1\r\n", 3, 2, {400, 2}},
  };
  for (const auto& c : cases) {
    const Trained trained = train(c.text);
    EXPECT_EQ(trained.outcome.epochs, c.epochs) << c.what;
    EXPECT_EQ(trained.outcome.changes, c.changes) << c.what;
    EXPECT_EQ(trained.w, c.w) << c.what;
  }
}

TEST(PerceptronReport, FourLinesWithCrLf) {
  const std::vector<Weight> w = {2, 0, -2};
  EXPECT_EQ(perceptron::perceptron_report_text({6, 10, std::nullopt}, w),
            "V 6. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
            "Vektor vah byl zmenen 10 krat.\r\n"
            "Vektor vah je = (2 0 -2 )\r\n"
            "\r\n");
  EXPECT_EQ(perceptron::perceptron_report_text({3, 4, 2}, w),
            "Po 3. pruchodu trenovaci davkou se vahy opakuji (perioda 2 pruchodu), trenovani by "
            "nikdy neskoncilo.\r\n"
            "Vektor vah byl zmenen 4 krat.\r\n"
            "Vektor vah je = (2 0 -2 )\r\n"
            "\r\n");
}

TEST(PerceptronReport, ReplacesAnEarlierFileAndFailsOnADirectory) {
  TempDir dir;
  const std::string name = dir.file("vystup.txt");
  testing_support::write_file(name, std::string(500, 'x'));
  const std::vector<Weight> w = {-1};
  perceptron::write_perceptron_report(name, {1, 0, std::nullopt}, w);
  EXPECT_EQ(testing_support::read_file(name),
            perceptron::perceptron_report_text({1, 0, std::nullopt}, w));

  std::filesystem::create_directory(dir.path() / "taken");
  const auto error = testing_support::expect_runtime_error(5, [&] {
    perceptron::write_perceptron_report(dir.file("taken"), {1, 0, std::nullopt}, w);
  });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->location, trainset::where::result_create);
}

// A run resumed just below 2^31 epochs and 2^31 corrections, with the
// weight-cycle check in the state a run from the start has then (its next
// checkpoint due after the third epoch).
TEST(TrainPerceptron, CountsEpochsAndCorrectionsPast2To31) {
  constexpr std::int64_t TWO_31 = std::int64_t{1} << 31;
  const struct {
    const char* what;
    std::vector<Pattern> patterns;
    std::int64_t epochs, changes;
    std::optional<std::int64_t> period;
    std::string report;
  } cases[] = {
      {.what = "AND: six epochs, ten corrections",
       .patterns = {{{0, 0}, 0}, {{0, 1}, 0}, {{1, 0}, 0}, {{1, 1}, 1}},
       .epochs = TWO_31 + 4,
       .changes = TWO_31 + 5,
       .period = std::nullopt,
       .report = "V 2147483652. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
                 "Vektor vah byl zmenen 2147483653 krat.\r\n"
                 "Vektor vah je = (2 1 -2 )\r\n\r\n"},
      {.what = "XOR: repeats after four epochs and 13 corrections",
       .patterns = {{{0, 0}, 0}, {{0, 1}, 1}, {{1, 0}, 1}, {{1, 1}, 0}},
       .epochs = TWO_31 + 2,
       .changes = TWO_31 + 8,
       .period = 1,
       .report = "Po 2147483650. pruchodu trenovaci davkou se vahy opakuji (perioda 1 pruchodu), "
                 "trenovani by nikdy neskoncilo.\r\n"
                 "Vektor vah byl zmenen 2147483656 krat.\r\n"
                 "Vektor vah je = (-1 0 1 )\r\n\r\n"},
  };
  for (const auto& c : cases) {
    auto [set, patterns] = testing_support::memory_set(c.patterns, LimitPolicy::lenient);
    std::vector<Weight> w(3, 0);
    const perceptron::PerceptronRun run(
        TWO_31 - 2, TWO_31 - 5,
        trainset::WeightCycle<Weight>(std::vector<Weight>(3, 0), TWO_31, TWO_31 - 3));
    std::int64_t last_seen = 0;
    const perceptron::PerceptronOutcome outcome = perceptron::train_perceptron_from(
        run, patterns, set, w, [&](std::int64_t epochs, std::int64_t, auto) {
          last_seen = epochs;
          if (epochs > TWO_31 + 10) {
            throw std::runtime_error("the run went on past its end");
          }
        });
    EXPECT_EQ(outcome.epochs, c.epochs) << c.what;
    EXPECT_EQ(outcome.changes, c.changes) << c.what;
    EXPECT_EQ(outcome.period, c.period) << c.what;
    EXPECT_EQ(last_seen, c.epochs) << c.what;
    EXPECT_EQ(perceptron::perceptron_report_text(outcome, w), c.report) << c.what;
  }
}

// On 0/1 sets whose sums stay inside 16 bits, the delta rule's weights are
// exactly ten times the perceptron rule's, epoch for epoch.
TEST(BothRules, DeltaWeightsAreTenTimesThePerceptronsWithoutWrap) {
  std::mt19937 random(4242);
  for (int trial = 0; trial < 200; ++trial) {
    const int inputs = std::uniform_int_distribution(1, 5)(random);
    const int patterns = std::uniform_int_distribution(1, 12)(random);
    std::uniform_int_distribution<int> input(-4, 4);
    std::bernoulli_distribution one(0.5);
    std::vector<Pattern> set;
    for (int k = 0; k < patterns; ++k) {
      Pattern p;
      for (int i = 0; i < inputs; ++i)
        p.inputs.push_back(input(random));
      p.target = one(random) ? 1 : 0;
      set.push_back(p);
    }
    const std::string text = testing_support::training_text(set);
    const Trained perceptron_run = train(text);

    TempDir dir;
    TrainingSet delta_set;
    PatternStore store(LimitPolicy::strict);
    testing_support::prepare_training(dir, text, LimitPolicy::strict, delta_set, store);
    std::vector<double> w(static_cast<std::size_t>(delta_set.n), 0.0);
    std::vector<std::vector<double>> delta_after;
    const delta::DeltaOutcome delta_run =
        delta::train_delta(store, delta_set, w, [&](std::int64_t, std::int64_t, auto weights) {
          delta_after.emplace_back(weights.begin(), weights.end());
        });

    EXPECT_EQ(delta_run.epochs, perceptron_run.outcome.epochs) << text;
    EXPECT_EQ(delta_run.period, perceptron_run.outcome.period) << text;
    ASSERT_EQ(delta_after.size(), perceptron_run.after_epoch.size()) << text;
    for (std::size_t e = 0; e < delta_after.size(); ++e) {
      for (std::size_t i = 0; i < w.size(); ++i) {
        ASSERT_EQ(delta_after[e][i], 10.0 * perceptron_run.after_epoch[e][i])
            << text << " epoch " << e + 1;
      }
    }
  }
}

}  // namespace
