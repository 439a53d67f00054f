#include "training/weight_cycle.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace trainers {

namespace {

struct CycleCase {
  const char* what;
  std::vector<int> end_of_epoch;  // one-component weights after epochs 1, 2, ...
  int detected_after;             // epoch of detection, 0 for none
  int period;
};

TEST(WeightCycle, FindsTheFirstRepeatAndItsPeriod) {
  const CycleCase cases[] = {
      {.what = "tail of two, then a cycle of three",
       .end_of_epoch = {1, 2, 3, 4, 5, 3, 4, 5, 3, 4, 5},
       .detected_after = 6,
       .period = 3},
      {.what = "back to the zero weights at once",
       .end_of_epoch = {0},
       .detected_after = 1,
       .period = 1},
      {.what = "a fixed point", .end_of_epoch = {7, 7}, .detected_after = 2, .period = 1},
      {.what = "a cycle of two", .end_of_epoch = {1, 2, 1, 2}, .detected_after = 3, .period = 2},
      // The checkpoint sits in the tail until it moves to epoch 15.
      {.what = "a long tail before a cycle of two",
       .end_of_epoch = {1, 2, 3, 4, 5, 6, 7, 8, 9, 8, 9, 8, 9, 8, 9, 8, 9, 8, 9, 8, 9},
       .detected_after = 17,
       .period = 2},
      {.what = "weights that never repeat",
       .end_of_epoch = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
       .detected_after = 0,
       .period = 0},
  };
  for (const CycleCase& c : cases) {
    training::WeightCycle<int> cycle(1);
    int detected_after = 0;
    int period = 0;
    for (std::size_t epoch = 0; epoch < c.end_of_epoch.size() && detected_after == 0; ++epoch) {
      const int w = c.end_of_epoch[epoch];
      if (const std::optional<std::int64_t> found = cycle.after_epoch(std::span(&w, 1))) {
        detected_after = static_cast<int>(epoch) + 1;
        period = *found;
      }
    }
    EXPECT_EQ(detected_after, c.detected_after) << c.what;
    EXPECT_EQ(period, c.period) << c.what;
  }
}

TEST(WeightCycle, ComparesWholeVectors) {
  training::WeightCycle<double> cycle(2);
  // The second epoch differs from the first only in its last component.
  const std::vector<std::vector<double>> epochs = {{10, 0}, {10, 10}, {10, 0}};
  std::vector<std::optional<std::int64_t>> found;
  for (const auto& w : epochs) {
    found.push_back(cycle.after_epoch(w));
  }
  EXPECT_EQ(found, (std::vector<std::optional<std::int64_t>>{std::nullopt, std::nullopt,
                                                             std::optional<std::int64_t>{2}}));
}

// The state of the check after about 2^31 epochs, resumed directly.
TEST(WeightCycle, KeepsCheckingPast2To31Epochs) {
  constexpr std::int64_t TWO_31 = std::int64_t{1} << 31;
  const std::vector<int> one = {1}, two = {2}, five = {5};
  // The checkpoint was taken 2^31 - 2 epochs ago; the next is due at 2^31.
  training::WeightCycle<int> cycle(five, TWO_31, TWO_31 - 2);
  EXPECT_EQ(cycle.after_epoch(one), std::nullopt);
  EXPECT_EQ(cycle.after_epoch(two), std::nullopt) << "2 becomes the checkpoint";
  EXPECT_EQ(cycle.after_epoch(two), 1);

  // A period longer than 2^31 epochs is told as it is.
  training::WeightCycle<int> slow(five, 2 * TWO_31, TWO_31);
  EXPECT_EQ(slow.after_epoch(five), TWO_31 + 1);
}

}  // namespace

}  // namespace trainers
