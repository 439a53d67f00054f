#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "delta/delta_training.h"
#include "perceptron/lane_epoch.h"
#include "perceptron/perceptron_report.h"
#include "perceptron/perceptron_training.h"
#include "tests/test_support.h"

namespace trainers {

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
    EXPECT_EQ(perceptron::perceptron_step(1, set, set.x.data(), w), c.corrected) << c.what;
    EXPECT_EQ(w, c.w_after) << c.what;
  }
}

// The checked step learns exactly as the plain one and tells the first
// parting from the rule in whole numbers, with either width of exact sum.
TEST(PerceptronStep, TheCheckedStepTellsWhere16BitsPartFromTheRule) {
  using What = perceptron::Wrap::What;
  struct Told {
    What what;
    int weight;
    std::int64_t exact;
    std::int16_t reads_as;
  };
  const struct {
    const char* what;
    std::vector<trainset::PatternValue> x;
    std::vector<Weight> w;
    trainset::PatternValue target;
    std::optional<Told> told;
  } cases[] = {
      {.what = "40001 reads as -25535: corrected although it fires",
       .x = {200, 1},
       .w = {200, 1},
       .target = 1,
       .told = Told{What::net_input, 0, 40001, -25535}},
      {.what = "-40001 reads as 25535: corrected although it does not fire",
       .x = {200, 1},
       .w = {-200, -1},
       .target = 0,
       .told = Told{What::net_input, 0, -40001, 25535}},
      {.what = "90000 reads as 24464: wraps but fires all the same",
       .x = {300, 1},
       .w = {300, 0},
       .target = 1,
       .told = std::nullopt},
      {.what = "a wrapped net input with a target of 2 decides nothing",
       .x = {200, 1},
       .w = {200, 1},
       .target = 2,
       .told = std::nullopt},
      {.what = "the correction takes w1 to 32768",
       .x = {1, 1},
       .w = {32767, -32768},
       .target = 1,
       .told = Told{What::weight, 1, 32768, -32768}},
      {.what = "the correction takes w2 to 32768, not w1",
       .x = {1, 1},
       .w = {-32767, 32767},
       .target = 1,
       .told = Told{What::weight, 2, 32768, -32768}},
      {.what = "a subtraction takes w2 to -32769",
       .x = {2, 1},
       .w = {16385, -32768},
       .target = 0,
       .told = Told{What::weight, 2, -32769, 32767}},
      {.what = "products of 32761 that cancel, and a correction to 362",
       .x = {181, -181, 1},
       .w = {181, 181, -5},
       .target = 1,
       .told = std::nullopt},
      {.what = "partial sums beyond 16 bits that end at 0",
       .x = {200, 200, 1},
       .w = {200, -200, 0},
       .target = 1,
       .told = std::nullopt},
  };
  for (const auto& c : cases) {
    const TrainingSet set = testing_support::single_pattern(c.x, c.target);
    std::vector<Weight> plain = c.w;
    const bool corrected = perceptron::perceptron_step(1, set, set.x.data(), plain);
    const auto check = [&]<typename Sum>(const char* width) {
      std::vector<Weight> w = c.w;
      perceptron::Wrap wrap;
      bool wrapped = false;
      EXPECT_EQ(perceptron::perceptron_step_checked<Sum>(1, set, set.x.data(), w, wrap, wrapped),
                corrected)
          << c.what << width;
      EXPECT_EQ(w, plain) << c.what << width;
      ASSERT_EQ(wrapped, c.told.has_value()) << c.what << width;
      if (c.told) {
        EXPECT_EQ(wrap.what, c.told->what) << c.what << width;
        EXPECT_EQ(wrap.weight, c.told->weight) << c.what << width;
        EXPECT_EQ(wrap.exact, c.told->exact) << c.what << width;
        EXPECT_EQ(wrap.reads_as, c.told->reads_as) << c.what << width;
      }
    };
    check.template operator()<std::int64_t>(", 64-bit sums");
    check.template operator()<std::int32_t>(", 32-bit sums");
#if defined(__SSE2__)
    // The same step in lanes: the pattern alone, copied into whole vectors.
    std::vector<Weight> w = c.w;
    perceptron::Wrap wrap;
    bool wrapped = false;
    EXPECT_EQ(perceptron::lane_epoch<perceptron::LaneCheck::net_input_and_weights>(
                  std::span(set.x).first(c.x.size()), set, w, wrap, wrapped),
              corrected ? 1 : 0)
        << c.what << ", in lanes";
    EXPECT_EQ(w, plain) << c.what << ", in lanes";
    ASSERT_EQ(wrapped, c.told.has_value()) << c.what << ", in lanes";
    if (c.told) {
      EXPECT_EQ(wrap.pattern, 1) << c.what << ", in lanes";
      EXPECT_EQ(wrap.what, c.told->what) << c.what << ", in lanes";
      EXPECT_EQ(wrap.weight, c.told->weight) << c.what << ", in lanes";
      EXPECT_EQ(wrap.exact, c.told->exact) << c.what << ", in lanes";
      EXPECT_EQ(wrap.reads_as, c.told->reads_as) << c.what << ", in lanes";
    }
#endif
  }
}

// The first wrap of a whole run: its epoch and pattern, told once as it
// happens and kept in the outcome; the run itself is the same as without
// the watch.
TEST(TrainPerceptron, TellsTheFirstWrapOnce) {
  using perceptron::Wrap;
  const struct {
    const char* what;
    std::vector<Pattern> patterns;
    std::optional<Wrap> wrap;
  } cases[] = {
      {.what = "AND never wraps",
       .patterns = {{{0, 0}, 0}, {{0, 1}, 0}, {{1, 0}, 0}, {{1, 1}, 1}},
       .wrap = std::nullopt},
      {.what = "epoch 2 reads 40001 as -25535",
       .patterns = {{{200}, 1}},
       .wrap = Wrap{2, 1, Wrap::What::net_input, 0, 40001, -25535}},
      {.what = "9728 * 9728 = 1444 * 65536 reads as 0, in epoch 2",
       .patterns = {{{9728}, 1}, {{0}, 0}},
       .wrap = Wrap{2, 1, Wrap::What::net_input, 0, 94633984, 0}},
      // Epoch 1 sets w = x, whose squares add up to 2^32 - 6: no 32-bit sum
      // can tell that the net input 2^32 - 5 of epoch 2 is positive.
      {.what = "epoch 2 reads 2^32 - 5 as -5",
       .patterns = {{{-32768, -32768, -32768, 32767, 255, 22, 4, 2}, 1}},
       .wrap = Wrap{2, 1, Wrap::What::net_input, 0, 4294967291, -5}},
      // Epoch 7 starts from w = (-92, -138, 5), whose products with the
      // largest magnitudes (119, 157, 1) add up to 32619: only the
      // corrections the epoch may still make let the bound see the wrap.
      {.what = "epoch 7 reads -37567 as 27969",
       .patterns =
           {{{-114, 78}, 1}, {{119, -110}, 0}, {{-52, 144}, 0}, {{36, 157}, 0}, {{7, 34}, 1}},
       .wrap = Wrap{7, 4, Wrap::What::net_input, 0, -37567, 27969}},
      {.what = "pattern 2 takes w2 to 32768 in epoch 1",
       .patterns = {{{0, 0}, 1}, {{0, -32768}, 0}},
       .wrap = Wrap{1, 2, Wrap::What::weight, 2, 32768, -32768}},
  };
  for (const auto& c : cases) {
    auto memory = testing_support::memory_set(c.patterns, LimitPolicy::lenient);
    trainset::MemoryPatterns patterns = memory.patterns();
    const auto n = static_cast<std::size_t>(memory.set.n);
    std::vector<Weight> w(n, 0);
    std::vector<Wrap> told;
    const perceptron::PerceptronOutcome outcome = perceptron::train_perceptron(
        patterns, memory.set, w, {}, [&](const Wrap& wrap) { told.push_back(wrap); });
    EXPECT_EQ(outcome.wrap, c.wrap) << c.what;
    EXPECT_EQ(told, c.wrap ? std::vector<Wrap>{*c.wrap} : std::vector<Wrap>{}) << c.what;

    std::vector<Weight> unwatched(n, 0);
    const perceptron::PerceptronOutcome plain =
        perceptron::train_perceptron(patterns, memory.set, unwatched);
    EXPECT_EQ(outcome.epochs, plain.epochs) << c.what;
    EXPECT_EQ(outcome.corrections, plain.corrections) << c.what;
    EXPECT_EQ(w, unwatched) << c.what;
  }
}

// The first parting from the rule in whole numbers, found the slow way: the
// run in 16 bits beside the exact sums of every step.
std::optional<perceptron::Wrap> first_wrap_slowly(const std::vector<Pattern>& patterns,
                                                  std::int64_t epochs) {
  using perceptron::Wrap;
  const std::size_t n = patterns[0].inputs.size() + 1;
  // The weights are 64 bits wide but always hold 16-bit values here, because the search returns as
  // soon as one leaves that range. Up to that point they therefore equal the weights of the real
  // run.
  std::vector<std::int64_t> w(n, 0);
  const auto low16 = [](std::int64_t v) { return static_cast<std::int16_t>(v); };
  for (std::int64_t epoch = 1; epoch <= epochs; ++epoch) {
    for (std::size_t k = 0; k < patterns.size(); ++k) {
      std::vector<std::int64_t> x(patterns[k].inputs.begin(), patterns[k].inputs.end());
      x.push_back(1);
      std::int64_t exact = 0;
      for (std::size_t i = 0; i < n; ++i) {
        exact += x[i] * w[i];
      }
      const int target = patterns[k].target;
      const int pattern = static_cast<int>(k) + 1;
      // Other targets never lead to a correction, so a misread net input matters only for 0 and 1.
      // The signs are compared, not the values: 40001 reads as -25535 and parts from the rule,
      // 90000 reads as 24464 and does not.
      if ((target == 0 || target == 1) && (low16(exact) > 0) != (exact > 0)) {
        return Wrap{epoch, pattern, Wrap::What::net_input, 0, exact, low16(exact)};
      }
      // The correction follows the 16-bit reading, as the real step does: 1 adds x, -1 subtracts
      // it, 0 leaves the weights alone.
      const int sign = low16(exact) <= 0 && target == 1  ? 1
                       : low16(exact) > 0 && target == 0 ? -1
                                                         : 0;
      for (std::size_t i = 0; i < n && sign != 0; ++i) {
        w[i] += sign * x[i];
        // Weights are tried in order, so if one correction wraps several, the lowest number is the
        // one returned.
        if (w[i] != low16(w[i])) {
          return Wrap{epoch, pattern,    Wrap::What::weight, static_cast<int>(i) + 1,
                      w[i],  low16(w[i])};
        }
      }
    }
  }
  return std::nullopt;
}

// The bound that lets most epochs skip the check never lets a wrap pass:
// random sets of small and large values, their first wrap as the slow way
// finds it within the epochs run. Few patterns of middling values wrap only
// after some epochs, which the bound may have let run unchecked.
TEST(TrainPerceptron, TheFirstWrapIsFoundWhateverTheBoundSkips) {
  // Thrown from the epoch callback to end a run after EPOCHS epochs, as many trials could go on
  // for long.
  struct Stop {};
  constexpr std::int64_t EPOCHS = 200;
  std::mt19937 random(2020);
  const int bounds[] = {1, 3, 30, 100, 181, 255, 1000, 32767};
  // These two counts guard the test itself: without late wraps and runs free of wraps among the
  // random sets, agreement would prove little.
  int late_wraps = 0;
  int unwrapped = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const int inputs = std::uniform_int_distribution(1, 8)(random);
    const int count = std::uniform_int_distribution(1, trial % 2 == 0 ? 4 : 30)(random);
    // The trial number mixes the kinds of set. Trial 6, for example, takes bound 1000, at most 4
    // patterns and random targets; trial 7 takes 32767, up to 30 patterns and separable targets.
    const int bound = bounds[trial % std::size(bounds)];
    const std::vector<Pattern> set = testing_support::random_patterns(
        random, inputs, count, bound,
        trial % 3 == 0 ? testing_support::Targets::random : testing_support::Targets::separable);
    auto memory = testing_support::memory_set(set, LimitPolicy::lenient);
    trainset::MemoryPatterns patterns = memory.patterns();
    std::vector<Weight> w(static_cast<std::size_t>(memory.set.n), 0);
    std::optional<perceptron::Wrap> told;
    std::int64_t epochs = 0;
    try {
      epochs = perceptron::train_perceptron(
                   patterns, memory.set, w,
                   [&](std::int64_t e, std::int64_t, std::span<const Weight>) {
                     if (e == EPOCHS) {
                       throw Stop{};
                     }
                   },
                   [&](const perceptron::Wrap& wrap) { told = wrap; })
                   .epochs;
    } catch (const Stop&) {
      // A stopped run returns no outcome, so the epoch count is set here and the wrap comes from
      // the callback, which has already stored it. The slow search then covers exactly the epochs
      // that were run.
      epochs = EPOCHS;
    }
    late_wraps += told && told->epoch > 2;
    unwrapped += !told;
    EXPECT_EQ(told, first_wrap_slowly(set, epochs)) << "trial " << trial << "\n"
                                                    << testing_support::training_text(set);
  }
  // Both kinds of run were met, and wraps after the epochs that check all.
  EXPECT_GT(late_wraps, 5);
  EXPECT_GT(unwrapped, 50);
}

// The watched epochs (the first checked, later ones bounded or checked on
// their 32-bit sums, plain after a wrap) learn exactly what the rule's own
// epoch learns: the same corrections and weights after every epoch, on
// random sets of small and large values, wrapping ones included.
TEST(TrainPerceptron, TheWatchedEpochsAreTheRulesEpochs) {
  struct Stop {};
  constexpr std::int64_t EPOCHS = 60;
  std::mt19937 random(3030);
  const int bounds[] = {1, 3, 30, 100, 181, 255, 1000, 32767};
  int late_wraps = 0;  // found after the first epoch, which checks every step
  for (int trial = 0; trial < 400; ++trial) {
    const int inputs = std::uniform_int_distribution(1, 8)(random);
    const int count = std::uniform_int_distribution(1, trial % 2 == 0 ? 4 : 30)(random);
    const std::vector<Pattern> set = testing_support::random_patterns(
        random, inputs, count, bounds[trial % std::size(bounds)],
        trial % 3 == 0 ? testing_support::Targets::random : testing_support::Targets::separable);
    auto memory = testing_support::memory_set(set, LimitPolicy::lenient);
    trainset::MemoryPatterns patterns = memory.patterns();
    const auto n = static_cast<std::size_t>(memory.set.n);
    std::vector<Weight> w(n, 0);
    std::vector<Weight> reference(n, 0);
    std::int64_t told = 0;  // the epoch of the first wrap
    try {
      perceptron::train_perceptron(
          patterns, memory.set, w,
          [&](std::int64_t e, std::int64_t corrections, std::span<const Weight> after) {
            // The first difference ends the run, which might not end else.
            const bool same =
                corrections == perceptron::perceptron_epoch(patterns, memory.set, reference) &&
                std::equal(after.begin(), after.end(), reference.begin());
            EXPECT_TRUE(same) << "trial " << trial << ", epoch " << e;
            if (!same || e == EPOCHS) {
              throw Stop{};
            }
          },
          [&](const perceptron::Wrap& wrap) { told = wrap.epoch; });
    } catch (const Stop&) {
    }
    late_wraps += told > 1;
  }
  EXPECT_GT(late_wraps, 5);
}

#if defined(__SSE2__)
// Values that end exactly where a page that cannot be read begins, as the
// last pattern of a store may end at the end of its mapping: a read past the
// last value stops the test.
class GuardedValues {
 public:
  explicit GuardedValues(std::span<const trainset::PatternValue> values) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t bytes = values.size_bytes();
    pages_ = (bytes + page - 1) / page * page + page;
    void* const mapped =
        ::mmap(nullptr, pages_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(mapped, MAP_FAILED);
    base_ = static_cast<std::byte*>(mapped);
    EXPECT_EQ(::mprotect(base_ + pages_ - page, page, PROT_NONE), 0);
    auto* const first = reinterpret_cast<trainset::PatternValue*>(base_ + pages_ - page - bytes);
    std::copy(values.begin(), values.end(), first);
    values_ = {first, values.size()};
  }
  GuardedValues(const GuardedValues&) = delete;
  GuardedValues& operator=(const GuardedValues&) = delete;
  ~GuardedValues() { ::munmap(base_, pages_); }

  std::span<const trainset::PatternValue> values() const { return values_; }

 private:
  std::byte* base_ = nullptr;
  std::size_t pages_ = 0;
  std::span<const trainset::PatternValue> values_;
};

// The epoch in lanes against the rule's own epoch, epoch after epoch, for
// widths on both sides of whole vectors and counts of patterns down to one,
// whose last patterns are read into vectors of their own: the same
// corrections and weights, and with the checks the first wrap that the
// checked step in 64 bits finds, in the same pattern. The values stay small
// enough for every net input to fit in 32 bits, which the watch proves
// before it checks in lanes: at most 1000, or values of at most 30 and a last
// input of -32768 or 0, whose weight wraps soon; targets of 2 are never
// corrected.
TEST(TrainPerceptron, TheEpochsInLanesAreTheRulesEpochs) {
  using perceptron::LaneCheck;
  using perceptron::Wrap;
  constexpr std::int64_t EPOCHS = 40;
  std::mt19937 random(4040);
  const int widths[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 33, 40};
  const int counts[] = {1, 2, 3, 5, 30};
  // The bound of the values, and whether the last input is often -32768.
  const struct {
    int bound;
    bool last_large;
  } kinds[] = {{1, false}, {3, false}, {1000, false}, {30, true}};
  int wraps[2] = {0, 0};  // of net inputs, of weights
  for (const int n : widths) {
    for (const int count : counts) {
      for (const auto [bound, last_large] : kinds) {
        std::vector<Pattern> set = testing_support::random_patterns(
            random, n - 1, count, bound, testing_support::Targets::random);
        for (Pattern& pattern : set) {
          if (last_large && n > 1) {
            // -32768 in a quarter of them, else 0: its weight stays 0 until
            // the first correction by -32768, which wraps it when it
            // subtracts.
            pattern.inputs.back() = std::uniform_int_distribution(0, 3)(random) == 0 ? -32768 : 0;
          }
        }
        auto memory = testing_support::memory_set(set, LimitPolicy::lenient);
        memory.set.targets[0] = count > 2 ? 2 : memory.set.targets[0];
        trainset::MemoryPatterns patterns = memory.patterns();
        const GuardedValues guarded(memory.matrix.values);
        const std::string where = "n " + std::to_string(n) + ", " + std::to_string(count) +
                                  " patterns of values up to " + std::to_string(bound) +
                                  (last_large ? ", the last input often -32768" : "");
        std::vector<Weight> reference(static_cast<std::size_t>(n), 0);
        std::vector<Weight> plain = reference;
        std::vector<Weight> summed = reference;
        std::vector<Weight> watched = reference;
        Wrap expected;
        Wrap wrap;
        bool expected_wrapped = false;
        bool wrapped = false;
        bool sum_wrapped = false;
        // The epoch and pattern of the first wrap each check finds.
        std::optional<std::pair<std::int64_t, int>> first;
        std::optional<std::pair<std::int64_t, int>> sum_first;
        for (std::int64_t epoch = 1; epoch <= EPOCHS; ++epoch) {
          // The watch's check in 64 bits, step after step, until the first wrap.
          std::int64_t expected_corrections = 0;
          std::vector<Weight> checked = reference;
          for (int k = 1; k <= count; ++k) {
            const trainset::PatternValue* const x = memory.matrix.pattern(k).data();
            const bool before = expected_wrapped;
            expected_corrections +=
                before ? perceptron::perceptron_step(k, memory.set, x, checked)
                       : perceptron::perceptron_step_checked<std::int64_t>(
                             k, memory.set, x, checked, expected, expected_wrapped);
            if (expected_wrapped && !before) {
              expected.pattern = k;
            }
          }
          const std::int64_t corrections =
              perceptron::perceptron_epoch(patterns, memory.set, reference);
          ASSERT_EQ(checked, reference) << where << ", epoch " << epoch;
          ASSERT_EQ(expected_corrections, corrections) << where << ", epoch " << epoch;

          Wrap unused;
          bool unused_wrapped = false;
          ASSERT_EQ(perceptron::lane_epoch<LaneCheck::none>(guarded.values(), memory.set, plain,
                                                            unused, unused_wrapped),
                    corrections)
              << where << ", epoch " << epoch;
          ASSERT_EQ(plain, reference) << where << ", epoch " << epoch;

          // With the check of the net input alone.
          Wrap sum_wrap;
          const bool sum_was_wrapped = sum_wrapped;
          ASSERT_EQ(sum_was_wrapped
                        ? perceptron::lane_epoch<LaneCheck::none>(guarded.values(), memory.set,
                                                                  summed, sum_wrap, sum_wrapped)
                        : perceptron::lane_epoch<LaneCheck::net_input>(
                              guarded.values(), memory.set, summed, sum_wrap, sum_wrapped),
                    corrections)
              << where << ", epoch " << epoch;
          ASSERT_EQ(summed, reference) << where << ", epoch " << epoch;
          if (sum_wrapped && !sum_was_wrapped) {
            EXPECT_EQ(sum_wrap.what, Wrap::What::net_input) << where << ", epoch " << epoch;
            sum_first = {epoch, sum_wrap.pattern};
          }

          const bool was_wrapped = wrapped;
          ASSERT_EQ(was_wrapped ? perceptron::lane_epoch<LaneCheck::none>(
                                      guarded.values(), memory.set, watched, wrap, wrapped)
                                : perceptron::lane_epoch<LaneCheck::net_input_and_weights>(
                                      guarded.values(), memory.set, watched, wrap, wrapped),
                    corrections)
              << where << ", epoch " << epoch;
          ASSERT_EQ(watched, reference) << where << ", epoch " << epoch;
          ASSERT_EQ(wrapped, expected_wrapped) << where << ", epoch " << epoch;
          if (wrapped && !was_wrapped) {
            expected.epoch = wrap.epoch;  // the caller's to set
            EXPECT_EQ(wrap, expected) << where << ", epoch " << epoch;
            ++wraps[wrap.what == Wrap::What::net_input ? 0 : 1];
            first = {epoch, wrap.pattern};
          }
          if (corrections == 0) {
            break;
          }
        }
        // The check of the net input alone finds the same first wrap of a
        // net input, or one after the first wrap of a weight.
        if (!wrapped || expected.what == Wrap::What::net_input) {
          EXPECT_EQ(sum_first, first) << where;
        } else {
          EXPECT_TRUE(!sum_first || *sum_first > *first) << where;
        }
      }
    }
  }
  // Both kinds of wrap were met.
  EXPECT_GT(wraps[0], 5);
  EXPECT_GT(wraps[1], 5);
}
#endif

// In epoch 1 only D is wrong and gives (1, 1, 1). In epoch 2, A and B fire wrongly and take the
// weights to (1, 0, -1), then D adds its x for (2, 1, 0). Epoch 6 corrects nothing, which ends the
// run, and it is counted too; hence the last two rows are equal.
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

// A run ends after the first epoch without a correction, so even a set with nothing to learn
// counts one epoch. In the wrapping case epoch 3 has the net input 400 * 200 + 2 = 80002, which
// reads as 14466: it fires, and the run ends with (400, 2).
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

// The period decides the first line: without one the weights settled, with one they repeat. Each
// weight is followed by a space, the last one too, and the fourth line is empty.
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
  EXPECT_EQ(error->location, system::where::result_create);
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
        training::WeightCycle<Weight>(std::vector<Weight>(3, 0), TWO_31, TWO_31 - 3));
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
  // A factor of ten leaves the sign of a net input as it is, so both rules correct at the same
  // patterns. The targets are random and some sets cannot be learned, which is why the periods are
  // compared as well as the epochs.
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
    // Both histories are indexed together below, so a difference in length has to stop the test
    // first.
    ASSERT_EQ(delta_run.after_epoch.size(), perceptron_run.after_epoch.size()) << text;
    for (std::size_t e = 0; e < delta_run.after_epoch.size(); ++e) {
      for (std::size_t i = 0; i < delta_run.w.size(); ++i) {
        // The comparison is exact, with no tolerance, and covers the weights after every epoch, so
        // a difference shows in the epoch where it begins.
        ASSERT_EQ(delta_run.after_epoch[e][i], 10.0 * perceptron_run.after_epoch[e][i])
            << text << " epoch " << e + 1;
      }
    }
  }
}

}  // namespace

}  // namespace trainers
