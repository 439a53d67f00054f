#include "plot/plot_training.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "delta/delta_training.h"
#include "plot/picture_text.h"
#include "system/signals.h"
#include "tests/test_support.h"
#include "trainset/pattern_store.h"
#include "trainset/training_text.h"

namespace trainers {

namespace {

using plot::Ending;
using plot::PlotSet;
using plot::Rule;
using plot::TrainingRecord;
using system::RuntimeError;
using testing_support::TempDir;

// What one reading of a text gave: the error, or the converted set.
struct Reading {
  std::optional<RuntimeError> error;
  int n = 0;
  std::vector<trainset::PatternValue> targets;
  std::vector<trainset::PatternValue> values;  // every pattern's n values in turn
};

// Compares error with error or set with set. A failing ASSERT_EQ returns from this function alone,
// so the calling test goes on with its next text; it also requires the function to return void.
void expect_same(const Reading& memory, const Reading& store, const std::string& what) {
  ASSERT_EQ(memory.error.has_value(), store.error.has_value()) << what;
  // An error can leave the other members partly filled, in through_store even with n and targets
  // set, so they are not compared.
  if (store.error) {
    EXPECT_EQ(memory.error->code, store.error->code) << what;
    EXPECT_EQ(memory.error->location, store.error->location) << what;
    EXPECT_EQ(memory.error->explanation, store.error->explanation) << what;
    return;
  }
  EXPECT_EQ(memory.n, store.n) << what;
  EXPECT_EQ(memory.targets, store.targets) << what;
  EXPECT_EQ(memory.values, store.values) << what;
}

// Reads the text with read_plot_set. A RuntimeError is put into the result rather than passed on,
// so that expected errors can be compared too. If kept is given it receives the whole set, and it
// is left as it was when the reading fails.
Reading through_memory(const std::string& text_name, Rule rule, PlotSet* kept = nullptr) {
  Reading reading;
  try {
    PlotSet plot_set = plot::read_plot_set(text_name, rule);
    reading.n = plot_set.set.n;
    reading.targets.assign(plot_set.set.targets.begin(),
                           plot_set.set.targets.begin() + plot_set.set.pattern_count);
    reading.values = plot_set.patterns.values;
    // The move has to come last, since the targets and values above are copied out of plot_set.
    if (kept) {
      *kept = std::move(plot_set);
    }
  } catch (const RuntimeError& error) {
    reading.error = error;
  }
  return reading;
}

// Takes the route over the disk: converts t.txt, which the caller must have written in dir, into
// the store t1.dat, then opens the store and loads the patterns one by one. The rule's limits
// apply both to the conversion and to the store.
Reading through_store(const TempDir& dir, Rule rule) {
  Reading reading;
  trainset::TrainingSet set;
  try {
    trainset::convert_training_text({dir.file("t.txt"), dir.file("t1.dat")}, set,
                                    plot::rule_limits(rule));
    reading.n = set.n;
    reading.targets.assign(set.targets.begin(), set.targets.begin() + set.pattern_count);
    trainset::PatternStore store(plot::rule_limits(rule));
    store.open_store(dir.file("t1.dat"));
    // Patterns are numbered from 1. Each load puts one pattern's values into set.x, so they are
    // copied before the next load replaces them.
    for (int k = 1; k <= set.pattern_count; ++k) {
      store.load_pattern(k, set);
      reading.values.insert(reading.values.end(), set.x.begin(), set.x.begin() + set.n);
    }
  } catch (const RuntimeError& error) {
    reading.error = error;
  }
  return reading;
}

// The reading into memory is the trainers' conversion with another sink:
// the same values, the same limits of each rule, the same errors.
TEST(ReadPlotSet, ReadsEveryTextAsTheTrainersConversionDoes) {
  const std::string texts[] = {
      "A 0 0 0\r\nB 0 1 0\r\nC 1 0 0\r\nD 1 1 1\r\n",
      "X0 $0 0\r\n\r\nX4 $4 0\r\n   \r\nXF +$F 1\r\n\x1a"
      "junk",
      "LONGLABEL 1 2 1\r\nB 3 4 0\r\n",  // a label too long for the delta rule
      "A 40000 1\r\nB -1 0\r\n",         // a value beyond 16 bits
      "A 1 2 3\nB 4 5 6\r\n",            // a bare line feed: "B" is a value
      "A 1 x 0\r\n",                     // not a number
      "A\r\n",                           // no value on the first line
      "A 1 1\r\nB 2",                    // values missing at the end read as 0
      "A 1 1\r\nBBB",                    // a label running into the end
  };
  for (const std::string& text : texts) {
    for (const Rule rule : {Rule::delta, Rule::perceptron}) {
      TempDir dir;
      testing_support::write_file(dir.file("t.txt"), text);
      expect_same(through_memory(dir.file("t.txt"), rule), through_store(dir, rule),
                  std::string(plot::rule_name(rule)) + " on \"" + text + "\"");
    }
  }
  TempDir dir;
  expect_same(
      through_memory(dir.file("none.txt"), Rule::perceptron),
      [&] {
        Reading missing;
        try {
          trainset::TrainingSet set;
          trainset::convert_training_text({dir.file("none.txt"), dir.file("n1.dat")}, set,
                                          trainset::LimitPolicy::lenient);
        } catch (const RuntimeError& error) {
          missing.error = error;
        }
        return missing;
      }(),
      "a missing text");
}

TEST(ReadPlotSet, KeepsTheStartOfEveryLabel) {
  TempDir dir;
  testing_support::write_file(dir.file("t.txt"),
                              "A 1 0\r\nM011 2 1\r\n\tC 3 0\r\nABCDEFGHIJKLMNOPQRSTU 4 1\r\n");
  PlotSet plot_set;
  through_memory(dir.file("t.txt"), Rule::perceptron, &plot_set);
  // The tab before C is not part of its label, and of the last label's 21 letters only the first
  // 16, A to P, are kept.
  EXPECT_EQ(plot_set.labels, (std::vector<std::string>{"A", "M011", "C", "ABCDEFGHIJKLMNOP"}));
}

// Writes the patterns as a text and reads it back, so that the tests train on a set made by the
// real reader under the rule's limits. The directory is local to the call; what comes back is the
// set in memory.
PlotSet plot_set_of(const std::vector<testing_support::Pattern>& patterns, Rule rule) {
  TempDir dir;
  testing_support::write_file(dir.file("t.txt"), testing_support::training_text(patterns));
  return plot::read_plot_set(dir.file("t.txt"), rule);
}

TEST(TrainForPlot, RecordsEveryEpochAndTellsTheTrace) {
  const PlotSet and_set =
      plot_set_of({{{0, 0}, 0}, {{0, 1}, 0}, {{1, 0}, 0}, {{1, 1}, 1}}, Rule::perceptron);
  std::vector<std::int64_t> epochs;
  std::vector<std::int64_t> mistakes;
  std::vector<double> last;
  const TrainingRecord record =
      plot::train_for_plot(and_set, Rule::perceptron,
                           [&](std::int64_t epoch, std::int64_t count, std::span<const double> w) {
                             epochs.push_back(epoch);
                             mistakes.push_back(count);
                             last.assign(w.begin(), w.end());
                           });
  EXPECT_EQ(record.ending, Ending::stable);
  EXPECT_EQ(record.epochs, 6);
  EXPECT_EQ(record.corrections, 10);
  EXPECT_EQ(record.weights, (std::vector<double>{2, 1, -2}));
  EXPECT_EQ(epochs, (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(mistakes, (std::vector<std::int64_t>{1, 3, 3, 2, 1, 0}));
  EXPECT_EQ(last, record.weights);
  ASSERT_EQ(record.history.columns().size(), 6u);
  // Column 1 is the second epoch. It starts from the weights 1, 1, 1: pattern 0 0 lowers the last
  // one to 0, pattern 0 1 then gives 1, 0, -1, and pattern 1 1, whose sum is 0, is corrected to 2,
  // 1, 0.
  EXPECT_EQ(record.history.columns()[1].weights, (std::vector<double>{2, 1, 0}));
}

// The first wrap of the perceptron rule's 16-bit sums is told as it
// happens, between the epochs' traces, and kept for the picture's line.
TEST(TrainForPlot, KeepsAndTellsTheFirstWrap) {
  const PlotSet set = plot_set_of({{{200}, 1}}, Rule::perceptron);
  std::vector<std::string> told;
  const TrainingRecord record = plot::train_for_plot(
      set, Rule::perceptron,
      [&](std::int64_t epoch, std::int64_t, std::span<const double>) {
        told.push_back("epoch " + std::to_string(epoch));
      },
      {}, [&](const training::Departure& departure) { told.push_back(departure.note); });
  EXPECT_EQ(told, (std::vector<std::string>{"epoch 1", "16-bit sums wrapped since epoch 2",
                                            "epoch 2", "epoch 3"}));
  ASSERT_TRUE(record.departure);
  EXPECT_EQ(record.departure->epoch, 2);
  EXPECT_EQ(record.departure->pattern, 1);
  EXPECT_EQ(plot::departure_sentence(set, record),
            "the 16-bit sums wrapped in epoch 2 at P1 (1): from there on the run no longer "
            "follows the perceptron rule");

  // The delta rule has no 16-bit sums; AND never wraps.
  EXPECT_FALSE(plot::train_for_plot(set, Rule::delta).departure);
  const TrainingRecord and_record = plot::train_for_plot(
      plot_set_of({{{0, 0}, 0}, {{0, 1}, 0}, {{1, 0}, 0}, {{1, 1}, 1}}, Rule::perceptron),
      Rule::perceptron);
  EXPECT_FALSE(and_record.departure);
  EXPECT_EQ(plot::departure_sentence(set, and_record), "");
}

// Weights that end a run after a wrap but part the patterns only in 16-bit
// arithmetic: the record keeps the patterns they get wrong in whole
// numbers, and the picture says so under its title. A wrap after which the
// weights hold says nothing more.
TEST(TrainForPlot, TellsWeightsThatHoldOnlyIn16Bits) {
  const PlotSet wrong = plot_set_of(
      {{{200, 200}, 1}, {{300, 100}, 1}, {{100, 300}, 0}, {{50, 60}, 0}}, Rule::perceptron);
  const TrainingRecord record = plot::train_for_plot(wrong, Rule::perceptron);
  EXPECT_EQ(record.ending, Ending::stable);
  EXPECT_EQ(record.wrong_in_whole_numbers, (std::vector<int>{3, 4}));
  EXPECT_EQ(plot::consequence_text(record),
            "but in whole numbers these weights give patterns 3 and 4 the wrong output (ringed): "
            "they hold only in 16-bit arithmetic");

  const PlotSet holds = plot_set_of({{{200}, 1}, {{-200}, 0}}, Rule::perceptron);
  const TrainingRecord held = plot::train_for_plot(holds, Rule::perceptron);
  EXPECT_TRUE(held.departure);
  EXPECT_TRUE(held.wrong_in_whole_numbers.empty());
  EXPECT_EQ(plot::consequence_text(held), "");
}

TEST(TrainForPlot, RefusesWhatTheDeltaRuleCanNeverLearnBeforeTheFirstEpoch) {
  const PlotSet set = plot_set_of({{{1}, 0}, {{2}, 2}, {{3}, 5}}, Rule::delta);
  bool traced = false;
  const TrainingRecord record =
      plot::train_for_plot(set, Rule::delta, [&](auto...) { traced = true; });
  EXPECT_EQ(record.ending, Ending::unreachable_target);
  EXPECT_EQ(record.unreachable, 2);
  EXPECT_EQ(record.epochs, 0);
  EXPECT_FALSE(traced);
  EXPECT_EQ(plot::outcome_sentence(set, record),
            "pattern 2 has target 2, which is neither 0 nor 1");
  // The perceptron rule trains it: it never corrects those targets.
  const TrainingRecord perceptron = plot::train_for_plot(set, Rule::perceptron);
  EXPECT_EQ(perceptron.ending, Ending::stable);
}

// The delta rule's record bound holds in memory as in the store: pattern 130
// of n = 255 starts beyond record 32767.
TEST(TrainForPlot, StopsAtTheDeltaRulesRecordBound) {
  std::vector<testing_support::Pattern> patterns(
      130, testing_support::Pattern{std::vector<int>(254, 1), 0});
  const PlotSet set = plot_set_of(patterns, Rule::delta);
  const auto error = testing_support::expect_runtime_error(
      system::ARITHMETIC_OVERFLOW, [&] { plot::train_for_plot(set, Rule::delta); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->location, system::where::store_record_bound);
  EXPECT_EQ(plot::train_for_plot(plot_set_of(patterns, Rule::perceptron), Rule::perceptron).epochs,
            1);
}

// A run that takes many epochs, one correction of A and one of B in each.
const std::vector<testing_support::Pattern> SLOW = {{{21, 1}, 1}, {{22, 1}, 0}, {{0, 0}, 0}};

// A run stopped at --max-epochs or by an interrupt holds the epochs so far
// and the weights after the last of them, as the trace told them; a limit
// beyond the run's end changes nothing.
TEST(TrainForPlot, StopsWhereAskedWithTheEpochsSoFar) {
  const PlotSet set = plot_set_of(SLOW, Rule::perceptron);
  const TrainingRecord whole = plot::train_for_plot(set, Rule::perceptron);
  ASSERT_EQ(whole.ending, Ending::stable);
  // The stops at 10 and at 7 epochs below prove something only if the whole run is much longer.
  ASSERT_GT(whole.epochs, 100);
  struct Row {
    plot::TrainingStops stops;
    Ending ending;
    std::int64_t epochs;
    plot::Stop stop;
  };
  // Counts the questions asked by the interrupt row. A yes to the seventh must give 7 epochs, so
  // the run has to ask once after each epoch. The row's lambda refers to this counter, and as no
  // other row uses it, it is not reset.
  int asked = 0;
  // A limit equal to the run's length still ends as stable: the run's own end takes precedence
  // over the limit.
  const Row rows[] = {
      {{.max_epochs = 10}, Ending::stopped, 10, plot::Stop::max_epochs},
      {{.max_epochs = 1}, Ending::stopped, 1, plot::Stop::max_epochs},
      {{.max_epochs = whole.epochs}, Ending::stable, whole.epochs, plot::Stop::max_epochs},
      {{.max_epochs = whole.epochs + 1}, Ending::stable, whole.epochs, plot::Stop::max_epochs},
      {{.interrupted = [&asked] { return ++asked == 7; }},
       Ending::stopped,
       7,
       plot::Stop::interrupt},
  };
  for (const Row& row : rows) {
    std::vector<double> traced;
    std::int64_t mistakes = 0;
    const TrainingRecord record = plot::train_for_plot(
        set, Rule::perceptron,
        [&](std::int64_t, std::int64_t count, std::span<const double> w) {
          traced.assign(w.begin(), w.end());
          mistakes += count;
        },
        {}, {}, row.stops);
    EXPECT_EQ(record.ending, row.ending) << row.epochs;
    EXPECT_EQ(record.epochs, row.epochs);
    EXPECT_EQ(record.weights, traced) << row.epochs;
    EXPECT_EQ(record.mistakes, mistakes) << row.epochs;
    EXPECT_EQ(record.corrections, mistakes) << row.epochs;
    EXPECT_EQ(record.never_ends(), false);
    if (row.ending == Ending::stopped) {
      EXPECT_EQ(record.stop, row.stop);
    }
  }
}

// training_plot's own stops: a keyboard interrupt during training, held by
// the signal handler, stops the run after the epoch it came in.
TEST(TrainForPlot, AnInterruptStopsTrainingAfterItsEpoch) {
  system::install_signal_handling();
  const PlotSet set = plot_set_of(SLOW, Rule::perceptron);
  const TrainingRecord record = plot::train_for_plot(
      set, Rule::delta,
      [](std::int64_t epoch, std::int64_t, std::span<const double>) {
        if (epoch == 5) {
          ASSERT_EQ(::raise(SIGINT), 0);
        }
      },
      {}, {}, plot::program_stops(1000));
  EXPECT_TRUE(system::interrupt_noted());
  EXPECT_EQ(record.ending, Ending::stopped);
  EXPECT_EQ(record.stop, plot::Stop::interrupt);
  EXPECT_EQ(record.epochs, 5);
}

TEST(OutcomeSentence, SaysHowTheRunEnded) {
  const PlotSet set = plot_set_of({{{0, 0}, 0}, {{1, 1}, 1}}, Rule::perceptron);
  struct Row {
    TrainingRecord record;
    const char* sentence;
  };
  // Fields a row leaves out keep the record's defaults: the row stopped after 100 epochs names no
  // stop, yet is told as stopped by --max-epochs. Runs that ended or were stopped are told by
  // corrections for the perceptron rule and by mistakes, worded as errors, for the delta rule. A
  // count of 1 takes the singular.
  const Row rows[] = {
      {.record = {.rule = Rule::perceptron, .epochs = 6, .corrections = 10},
       .sentence = "ended after 6 epochs, 10 corrections"},
      {.record = {.rule = Rule::perceptron, .epochs = 1, .corrections = 1},
       .sentence = "ended after 1 epoch, 1 correction"},
      {.record = {.rule = Rule::delta, .epochs = 6, .mistakes = 12},
       .sentence = "ended after 6 epochs, 12 errors"},
      {.record = {.rule = Rule::perceptron,
                  .ending = Ending::stopped,
                  .epochs = 100,
                  .corrections = 150,
                  .mistakes = 150},
       .sentence = "stopped after 100 epochs as --max-epochs asked, before training ended: 150 "
                   "corrections so far"},
      {.record = {.rule = Rule::delta,
                  .ending = Ending::stopped,
                  .epochs = 1,
                  .mistakes = 1,
                  .stop = plot::Stop::interrupt},
       .sentence = "stopped after 1 epoch by an interrupt (Ctrl-C), before training ended: 1 error "
                   "so far"},
      {.record = {.rule = Rule::delta, .ending = Ending::repeating, .epochs = 4, .period = 1},
       .sentence = "weights repeat after 4 epochs with period 1"},
      {.record = {.ending = Ending::not_separable, .conflict = {1, 2, 3, 4}},
       .sentence = "no weight vector separates patterns 1, 2, 3 and 4"},
      {.record = {.ending = Ending::not_separable, .conflict = {2, 4}},
       .sentence = "no weight vector separates patterns 2 and 4"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(plot::outcome_sentence(set, row.record), row.sentence);
  }
}

TEST(WeightText, WholeNumbersInDecimalOthersInTheShortestForm) {
  EXPECT_EQ(plot::weight_text(0), "0");
  EXPECT_EQ(plot::weight_text(-20), "-20");
  EXPECT_EQ(plot::weight_text(327670), "327670");
  EXPECT_EQ(plot::weight_text(0.1), "0.1");
  // 1e300 is a whole number too, but so large a value is told with an exponent rather than in some
  // 300 digits.
  EXPECT_EQ(plot::weight_text(1e300), "1e+300");
}

}  // namespace

}  // namespace trainers
