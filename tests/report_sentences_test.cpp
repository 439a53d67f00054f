/*
 * Checks the joining of pattern numbers into text with the conjunction passed in: an empty list
 * gives an empty string, and a single number stands without the conjunction.
 */
#include "training/report_sentences.h"

#include <gtest/gtest.h>

#include <vector>

namespace trainers {

namespace {

TEST(ListPatterns, CommasAndTheConjunctionBeforeTheLast) {
  const struct {
    std::vector<int> numbers;
    const char* text;
  } cases[] = {
      {.numbers = {}, .text = ""},
      {.numbers = {5}, .text = "5"},
      {.numbers = {3, 7}, .text = "3 a 7"},
      {.numbers = {1, 2, 3, 4}, .text = "1, 2, 3 a 4"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(training::list_patterns(c.numbers, "a"), c.text);
  }
}

}  // namespace

}  // namespace trainers
