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
      {.what = "s = 0 does not fire",
       .x = {1, 1},
       .w = {0, 0},
       .target = 1,
       .corrected = true,
       .w_after = {1, 1}},
      {.what = "s = 0 with target 0",
       .x = {1, 1},
       .w = {0, 0},
       .target = 0,
       .corrected = false,
       .w_after = {0, 0}},
      {.what = "fires but should not",
       .x = {2, 1},
       .w = {1, 0},
       .target = 0,
       .corrected = true,
       .w_after = {-1, -1}},
      {.what = "already right",
       .x = {1, 1},
       .w = {1, 0},
       .target = 1,
       .corrected = false,
       .w_after = {1, 0}},
      {.what = "a target of 2 is never corrected",
       .x = {1, 1},
       .w = {0, 0},
       .target = 2,
       .corrected = false,
       .w_after = {0, 0}},
      {.what = "a target of -1 is never corrected",
       .x = {1, 1},
       .w = {1, 0},
       .target = -1,
       .corrected = false,
       .w_after = {1, 0}},
      // 200 * 200 + 1 = 40001 reads as -25535 in 16 bits.
      {.what = "the net input wraps negative",
       .x = {200, 1},
       .w = {200, 1},
       .target = 1,
       .corrected = true,
       .w_after = {400, 2}},
      // -200 * 200 - 1 = -40001 reads as 25535 in 16 bits: fires.
      {.what = "the net input wraps positive",
       .x = {200, 1},
       .w = {-200, -1},
       .target = 0,
       .corrected = true,
       .w_after = {-400, -2}},
      {.what = "a correction wraps the weight",
       .x = {1, 1},
       .w = {32767, -32768},
       .target = 1,
       .corrected = true,
       .w_after = {-32768, -32767}},
  };
  for (const auto& c : cases) {
    const TrainingSet set = testing_support::single_pattern(c.x, c.target);
    std::vector<Weight> w = c.w;
    EXPECT_EQ(perceptron::perceptron_step(1, set, w), c.corrected) << c.what;
    EXPECT_EQ(w, c.w_after) << c.what;
  }
}

TEST(TrainPerceptron, LearnsAndEpochByEpoch) {
  const auto and_set =
      testing_support::train_perceptron_on("A 0 0 0\r\nB 0 1 0\r\nC 1 0 0\r\nD 1 1 1\r\n");
  EXPECT_EQ(and_set.outcome.epochs, 6);
  EXPECT_EQ(and_set.outcome.corrections, 10);
  EXPECT_FALSE(and_set.outcome.period);
  EXPECT_EQ(and_set.after_epoch,
            (std::vector<std::vector<Weight>>{
                {1, 1, 1}, {2, 1, 0}, {2, 1, -1}, {2, 2, -1}, {2, 1, -2}, {2, 1, -2}}));
}

TEST(TrainPerceptron, EdgeSets) {
  const struct {
    const char* what;
    std::string text;
    int epochs, corrections;
    std::vector<Weight> w;
  } cases[] = {
      {.what = "all targets 0",
       .text = "A 1 1 0\r\nB 0 1 0\r\n",
       .epochs = 1,
       .corrections = 0,
       .w = {0, 0, 0}},
      {.what = "no patterns", .text = "\x1a 5\r\n", .epochs = 1, .corrections = 0, .w = {0}},
      {.what = "a target of 2 never keeps the loop going",
       .text = "A 1 1 2\r\nB 1 0 1\r\n",
       .epochs = 2,
       .corrections = 1,
       .w = {1, 0, 1}},
      // Epoch 2 sees 40001 as -25535 and corrects once more; without the
      // wrap the run would end after epoch 2 with (200, 1).
      {.what = "a wrapping net input",
       .text = "A 200 1\r\n",
       .epochs = 3,
       .corrections = 2,
       .w = {400, 2}},
  };
  for (const auto& c : cases) {
    const auto trained = testing_support::train_perceptron_on(c.text);
    EXPECT_EQ(trained.outcome.epochs, c.epochs) << c.what;
    EXPECT_EQ(trained.outcome.corrections, c.corrections) << c.what;
    EXPECT_EQ(trained.w, c.w) << c.what;
  }
}

TEST(PerceptronReport, FourLinesWithCrLf) {
  const std::vector<Weight> w = {2, 0, -2};
  EXPECT_EQ(perceptron::perceptron_report_text({.epochs = 6, .corrections = 10}, w),
            "V 6. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
            "Vektor vah byl zmenen 10 krat.\r\n"
            "Vektor vah je = (2 0 -2 )\r\n"
            "\r\n");
  EXPECT_EQ(perceptron::perceptron_report_text({.epochs = 3, .corrections = 4, .period = 2}, w),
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
  perceptron::write_perceptron_report(name, {.epochs = 1, .corrections = 0}, w);
  EXPECT_EQ(testing_support::read_file(name),
            perceptron::perceptron_report_text({.epochs = 1, .corrections = 0}, w));

  std::filesystem::create_directory(dir.path() / "taken");
  const auto error = testing_support::expect_runtime_error(5, [&] {
    perceptron::write_perceptron_report(dir.file("taken"), {.epochs = 1, .corrections = 0}, w);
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
    std::int64_t epochs, corrections;
    std::optional<std::int64_t> period;
    std::string report;
  } cases[] = {
      {.what = "AND: six epochs, ten corrections",
       .patterns = {{{0, 0}, 0}, {{0, 1}, 0}, {{1, 0}, 0}, {{1, 1}, 1}},
       .epochs = TWO_31 + 4,
       .corrections = TWO_31 + 5,
       .period = std::nullopt,
       .report = "V 2147483652. pruchodu trenovaci davkou se vahy jiz nezmenily.\r\n"
                 "Vektor vah byl zmenen 2147483653 krat.\r\n"
                 "Vektor vah je = (2 1 -2 )\r\n\r\n"},
      {.what = "XOR: repeats after four epochs and 13 corrections",
       .patterns = {{{0, 0}, 0}, {{0, 1}, 1}, {{1, 0}, 1}, {{1, 1}, 0}},
       .epochs = TWO_31 + 2,
       .corrections = TWO_31 + 8,
       .period = 1,
       .report = "Po 2147483650. pruchodu trenovaci davkou se vahy opakuji (perioda 1 pruchodu), "
                 "trenovani by nikdy neskoncilo.\r\n"
                 "Vektor vah byl zmenen 2147483656 krat.\r\n"
                 "Vektor vah je = (-1 0 1 )\r\n\r\n"},
  };
  for (const auto& c : cases) {
    auto memory = testing_support::memory_set(c.patterns, LimitPolicy::lenient);
    trainset::TrainingSet& set = memory.set;
    trainset::MemoryPatterns patterns = memory.patterns();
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
    EXPECT_EQ(outcome.corrections, c.corrections) << c.what;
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
    const std::vector<Pattern> set = testing_support::random_patterns(
        random, inputs, patterns, 4, testing_support::Targets::random);
    const std::string text = testing_support::training_text(set);
    const auto perceptron_run = testing_support::train_perceptron_on(text);

    const auto delta_run = testing_support::train_delta_on(text);
    EXPECT_EQ(delta_run.outcome.epochs, perceptron_run.outcome.epochs) << text;
    EXPECT_EQ(delta_run.outcome.period, perceptron_run.outcome.period) << text;
    ASSERT_EQ(delta_run.after_epoch.size(), perceptron_run.after_epoch.size()) << text;
    for (std::size_t e = 0; e < delta_run.after_epoch.size(); ++e) {
      for (std::size_t i = 0; i < delta_run.w.size(); ++i) {
        ASSERT_EQ(delta_run.after_epoch[e][i], 10.0 * perceptron_run.after_epoch[e][i])
            << text << " epoch " << e + 1;
      }
    }
  }
}

}  // namespace
